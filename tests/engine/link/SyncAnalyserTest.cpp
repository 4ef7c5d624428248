#include "engine/link/SyncAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <vector>

using virveli::SyncAnalyser;

namespace
{
constexpr int N = SyncAnalyser::windowSize;

struct Noise
{
    uint32_t state;
    float next() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 8388608.0f - 1.0f; }
};

// One window pair: the hub's window and the own signal, which is the hub's signal delayed by
// `delay` samples and scaled by `sign`. With `hit`, a decaying low drum hit lands in the window.
struct WindowPair
{
    std::vector<float> own, ref;

    WindowPair (bool hit, int delay, float sign, uint32_t seed, bool silentHub = false)
    {
        // The margin must cover the delay on both sides, or the own window reads outside the source.
        const int margin = std::max (64, std::abs (delay));
        std::vector<float> source ((size_t) (N + 2 * margin));
        Noise noise { seed };
        const float start = 1500.0f + (float) (seed % 2000);

        for (size_t i = 0; i < source.size(); ++i)
        {
            float x = 0.002f * noise.next();
            const float t = ((float) i - start) / 48000.0f;

            if (hit && t >= 0.0f)
                x += 0.6f * std::exp (-t / 0.08f)
                     * (std::sin (2.0f * 3.14159265f * 70.0f * t) + 0.7f * std::sin (2.0f * 3.14159265f * 160.0f * t + 1.0f)
                        + 0.4f * std::sin (2.0f * 3.14159265f * 330.0f * t + 2.0f));
            source[i] = x;
        }

        own.resize ((size_t) N);
        ref.resize ((size_t) N);

        for (int i = 0; i < N; ++i)
        {
            ref[(size_t) i] = silentHub ? 0.0f : source[(size_t) (margin + i)];
            own[(size_t) i] = sign * source[(size_t) (margin + i - delay)];
        }
    }
};

struct Analyser : SyncAnalyser
{
    juce::dsp::FFT fft { fftOrder };

    Analyser() { prepare (240, true, 48000.0, { 50.0f, 400.0f }); }
    void analyse (const WindowPair& w) { analyseWindowPair (w.own.data(), w.ref.data(), fft); }
};

// One window of a kit's pair: the hub's microphone hears the snare (its own drum) and a tom 16 dB
// down and 48 samples late; the follower's hears the tom loudest, at once, and the snare 20 dB down
// and 30 samples late. A snare hit, a tom hit, both together or neither land in the window; the
// hub marks where its snare sounds.
struct KitWindow
{
    static constexpr int snareLag = 30, tomLag = -48;
    std::vector<float> own, ref;
    std::vector<uint8_t> marks;

    KitWindow (bool snare, bool tom, uint32_t seed)
    {
        constexpr int margin = 64;
        const int length = N + 2 * margin;
        std::vector<float> s ((size_t) length, 0.0f), t ((size_t) length, 0.0f), bed ((size_t) length);
        Noise noise { seed };
        const int start = 1500 + (int) (seed % 2000);

        for (int i = 0; i < length; ++i)
        {
            bed[(size_t) i] = 0.002f * noise.next();
            const float time = (float) (i - start) / 48000.0f;
            if (time < 0.0f)
                continue;
            if (snare)
                s[(size_t) i] = 0.6f * std::exp (-time / 0.06f) * (noise.next() + std::sin (2.0f * 3.14159265f * 185.0f * time));
            if (tom)
                t[(size_t) i] = 0.6f * std::exp (-time / 0.2f)
                                * (std::sin (2.0f * 3.14159265f * 120.0f * time) + noise.next() * std::exp (-time / 0.005f));
        }

        own.resize ((size_t) N);
        ref.resize ((size_t) N);
        marks.resize ((size_t) N);
        for (int i = 0; i < N; ++i)
        {
            const int k = margin + i;
            ref[(size_t) i] = s[(size_t) k] + 0.16f * t[(size_t) (k - 48)] + bed[(size_t) k];
            own[(size_t) i] = 0.1f * s[(size_t) (k - snareLag)] + t[(size_t) k] + bed[(size_t) (k - 7)];
            marks[(size_t) i] = snare && k >= start && k < start + 12000 ? SyncAnalyser::marked : SyncAnalyser::unmarked;
        }
    }
};

// An analyser at the kick's settings taking kit windows, each after a window of the bed alone so
// that the floors stay low, with the hub's marks or without.
struct KitAnalyser : SyncAnalyser
{
    RealFft fft { fftOrder };
    uint32_t seed;
    bool withMarks;

    KitAnalyser (uint32_t firstSeed, bool marks) : seed (firstSeed), withMarks (marks) { prepare (240, true, 48000.0, { 50.0f, 400.0f }); }

    void hits (int count, bool snare, bool tom)
    {
        for (int i = 0; i < 2 * count; ++i)
        {
            const bool hit = i % 2 == 1;
            const KitWindow w (hit && snare, hit && tom, seed++);
            analyseWindowPair (w.own.data(), w.ref.data(), fft, withMarks ? w.marks.data() : nullptr);
        }
    }
};
} // namespace

TEST (SyncAnalyser, BandBinsAndTolerance)
{
    struct Case { float low, high; double fs; int lo, hi, tolerance; };
    const Case cases[] = {
        { 150.0f, 2500.0f, 48000.0, 25, 426, 5 },  // 4.8 rounds to 5
        { 50.0f, 400.0f, 48000.0, 8, 68, 30 },
        { 100.0f, 1000.0f, 48000.0, 17, 170, 12 },
        { 200.0f, 3000.0f, 48000.0, 34, 512, 4 },
        { 100.0f, 24000.0f, 48000.0, 17, 4095, 3 }, // the top bin is never used; tolerance at least 3
        { 0.0f, 1.0e30f, 44100.0, 1, 4095, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.high);
        const auto [lo, hi] = SyncAnalyser::bandBins (c.low, c.high, c.fs);
        EXPECT_EQ (lo, c.lo);
        EXPECT_EQ (hi, c.hi);
        EXPECT_EQ (SyncAnalyser::tolerance (c.fs, c.high), c.tolerance);
    }
}

TEST (SyncAnalyser, VoteNeedsEightOfTheLastTwelve)
{
    // Defaults: 48 kHz, band up to 400 Hz, so votes within 30 samples of the median agree.
    {
        SyncAnalyser a;
        const int lags[] = { 200, 200, 200, 200, 200, 10, 10, 10, 10, 10, 10, 10 };
        for (int lag : lags)
        {
            a.addVote (lag, 1.0f);
            EXPECT_NE (a.state.load(), SyncAnalyser::locked) << "7 agreeing out of 12 must not lock";
        }
        a.addVote (40, 1.0f); // the oldest 200 leaves: 8 within 30 of the median 10
        EXPECT_EQ (a.state.load(), SyncAnalyser::locked);
        EXPECT_EQ (a.lag.load(), 10);
        EXPECT_EQ (a.historyLength(), 12);
    }
    {
        SyncAnalyser a;
        for (int lag : { -20, -12, -5, 0, 3, 6, 9, 10 })
            a.addVote (lag, -1.0f);
        EXPECT_EQ (a.state.load(), SyncAnalyser::locked); // exactly 8, all within T: locks
        EXPECT_EQ (a.lag.load(), 3);                      // upper median
        EXPECT_EQ (a.polarity.load(), -1.0f);
    }
    {
        SyncAnalyser a;
        for (int i = 0; i < 9; ++i)
            a.addVote (25, -1.0f);
        ASSERT_EQ (a.polarity.load(), -1.0f);
        a.addVote (25, 1.0f); // 10 agree on the lag, one disagrees on the sign
        EXPECT_EQ (a.state.load(), SyncAnalyser::locked);
        EXPECT_EQ (a.polarity.load(), -1.0f);
        for (int i = 0; i < 11; ++i)
            a.addVote (24, 1.0f); // the dissenting sign wins outright only when all agree
        EXPECT_EQ (a.polarity.load(), 1.0f);
        EXPECT_EQ (a.lag.load(), 24);
    }
}

TEST (SyncAnalyser, LocksOnHitWindowsAfterEightAccepted)
{
    struct Case { int delay; float sign; int lag; float polarity; };
    const Case cases[] = { { 0, 1.0f, 0, 1.0f }, { 30, 1.0f, 30, 1.0f }, { -17, -1.0f, -17, -1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        Analyser a;
        uint32_t seed = 11;

        for (int hits = 1; hits <= 8; ++hits)
        {
            a.analyse (WindowPair (false, c.delay, c.sign, seed++)); // the floors settle on the bed
            EXPECT_EQ (a.state.load(), SyncAnalyser::listening);
            a.analyse (WindowPair (true, c.delay, c.sign, seed++));
            EXPECT_EQ (a.historyLength(), hits) << "every hit window is accepted";
            EXPECT_EQ (a.state.load(), hits < 8 ? SyncAnalyser::listening : SyncAnalyser::locked);
        }

        EXPECT_EQ (a.lag.load(), c.lag);
        EXPECT_EQ (a.polarity.load(), c.polarity);

        // A silent hub drops the state in every window; history stays, so one hit re-locks.
        a.analyse (WindowPair (true, c.delay, c.sign, seed++, true));
        EXPECT_EQ (a.state.load(), SyncAnalyser::noReference);
        a.analyse (WindowPair (false, c.delay, c.sign, seed++, true));
        EXPECT_EQ (a.state.load(), SyncAnalyser::noReference);
        for (int i = 0; i < 3; ++i)
            a.analyse (WindowPair (false, c.delay, c.sign, seed++));
        EXPECT_EQ (a.state.load(), SyncAnalyser::listening);
        a.analyse (WindowPair (true, c.delay, c.sign, seed++));
        EXPECT_EQ (a.state.load(), SyncAnalyser::locked);
    }
}

TEST (SyncAnalyser, DebugLines)
{
    setenv ("HALVO_SYNC_DEBUG", "", 1);
    Analyser a;
    unsetenv ("HALVO_SYNC_DEBUG");

    testing::internal::CaptureStderr();
    a.analyse (WindowPair (false, 30, 1.0f, 5));
    a.analyse (WindowPair (true, 30, 1.0f, 6));
    RealFft fft (SyncAnalyser::fftOrder);
    const KitWindow marked (true, false, 7); // with the hub's marks: the snare's share of the reference
    a.analyseWindowPair (marked.own.data(), marked.ref.data(), fft, marked.marks.data());
    std::istringstream text (testing::internal::GetCapturedStderr());

    std::vector<std::string> lines;
    for (std::string line; std::getline (text, line);)
        lines.push_back (line);

    const std::string num = "(-?[0-9.]+(e[-+][0-9]+)?)";
    ASSERT_GE (lines.size(), 4u);
    EXPECT_TRUE (std::regex_match (lines[0], std::regex ("sync ikkuna 1 eOma " + num + " lattia " + num + " eRef " + num + " lattia " + num + " ohi")))
        << lines[0];
    EXPECT_TRUE (std::regex_match (lines[1], std::regex ("sync ikkuna 2 eOma " + num + " lattia " + num + " eRef " + num + " lattia " + num + " KELPAA")))
        << lines[1];
    EXPECT_TRUE (std::regex_match (lines[2], std::regex ("   huippu lag 30 merkki \\+ luottamus " + num + " aania 0"))) << lines[2];
    EXPECT_TRUE (std::regex_match (lines[3], std::regex ("sync ikkuna 3 eOma " + num + " lattia " + num + " eRef " + num + " lattia " + num + " virvelia [0-9]+ % (KELPAA|ohi)")))
        << lines[3];
}

TEST (SyncAnalyser, ThreadAnalysesHalfOverlappingWindowsFromTheFifo)
{
    Analyser a;
    std::vector<float> zeros ((size_t) N, 0.0f);

    EXPECT_EQ (a.pushPairs (zeros.data(), zeros.data(), N), N);
    EXPECT_EQ (a.pushPairs (zeros.data(), zeros.data(), N / 2), N / 2);

    // 8192 + 4096 pairs make two windows; 4096 stay for the next one.
    a.wake();
    for (int i = 0; i < 4000 && a.analysedWindows() < 2; ++i)
        juce::Thread::sleep (1);
    EXPECT_EQ (a.analysedWindows(), 2);
    EXPECT_EQ (a.pendingPairs(), N / 2);

    // The FIFO holds 32768 pairs; the rest is dropped.
    std::vector<float> many (40000, 0.0f);
    EXPECT_LE (a.pushPairs (many.data(), many.data(), 40000), 32768 - N / 2);
}

// The thread transforms with the engine's own FFT: every window must come out as with the
// framework's, to rounding, so votes, lags, polarity and states match window by window.
TEST (SyncAnalyser, EngineTransformJudgesWindowsAsTheFrameworksDoes)
{
    struct Case { int delay; float sign; };
    for (const auto& c : { Case { 0, 1.0f }, Case { 30, 1.0f }, Case { -17, -1.0f }, Case { 239, 1.0f } })
    {
        SCOPED_TRACE (c.delay);
        Analyser framework;
        Analyser engine;
        RealFft fft (SyncAnalyser::fftOrder);
        uint32_t seed = 101;

        for (int window = 0; window < 24; ++window)
        {
            const WindowPair w (window % 2 == 1, c.delay, c.sign, seed++, window == 18);
            framework.analyse (w);
            engine.analyseWindowPair (w.own.data(), w.ref.data(), fft);

            ASSERT_EQ (engine.state.load(), framework.state.load()) << window;
            ASSERT_EQ (engine.historyLength(), framework.historyLength()) << window;
            ASSERT_EQ (engine.lag.load(), framework.lag.load()) << window;
            ASSERT_EQ (engine.polarity.load(), framework.polarity.load()) << window;
            ASSERT_NEAR (engine.getOwnFloor(), framework.getOwnFloor(), 1e-5f * framework.getOwnFloor()) << window;
            ASSERT_NEAR (engine.getRefFloor(), framework.getRefFloor(), 1e-5f * framework.getRefFloor()) << window;
        }

        EXPECT_EQ (engine.state.load(), SyncAnalyser::locked);
        EXPECT_EQ (engine.lag.load(), c.delay);
    }
}

// The fault a full kit shows: the vote follows whichever drum the windows held. Without the hub's
// marks, a tom fill's windows move a lock on the snare to the tom's own lag. With them, the tom's
// windows hold no snare and do not count, so the lock stays on the snare's lag; the windows that
// count are the snare's.
TEST (SyncAnalyser, MarkedWindowsHearOnlyTheHubsDrum)
{
    for (const bool withMarks : { false, true })
    {
        SCOPED_TRACE (withMarks ? "with marks" : "without");
        KitAnalyser a (301, withMarks);

        a.hits (8, true, false);
        ASSERT_EQ (a.state.load(), SyncAnalyser::locked);
        EXPECT_EQ (a.lag.load(), KitWindow::snareLag);
        EXPECT_EQ (a.acceptedWindows(), 8);

        a.hits (12, false, true); // a fill: tom hits only
        EXPECT_EQ (a.lag.load(), withMarks ? KitWindow::snareLag : KitWindow::tomLag);
        EXPECT_EQ (a.acceptedWindows(), withMarks ? 8 : 20);
    }
}

// A window in which the follower's own drum sounds together with the snare: the own signal carries
// far more in the marked stretch than its share of the snare, and the window does not count. The
// snare's windows before and after it do.
TEST (SyncAnalyser, AWindowWhoseOwnSignalCarriesMoreThanTheSnareDoesNotCount)
{
    KitAnalyser a (501, true);
    a.hits (4, true, false);
    ASSERT_EQ (a.acceptedWindows(), 4);

    a.hits (1, true, true);
    EXPECT_EQ (a.acceptedWindows(), 4) << "the own drum sounded with the snare";

    a.hits (1, true, false);
    EXPECT_EQ (a.acceptedWindows(), 5);
    EXPECT_EQ (a.historyLength(), 5);
}
