// A NaN or an infinity on the link (another instance may be of an older build) reads as silence,
// and a window holding one leaves the sync analyser as it was: without the guard its noise floors
// would turn NaN and no window would ever pass again.

#include "engine/link/SyncAnalyser.h"
#include "tests/engine/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using virveli::SyncAnalyser;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr int N = SyncAnalyser::windowSize;

// Noise with a NaN, +Inf and -Inf in it, and the same with zeros in their place.
struct Samples
{
    static constexpr int n = 512;
    std::vector<float> bad, zeros;

    Samples() : bad ((size_t) n), zeros ((size_t) n)
    {
        juce::Random random (3);
        for (int i = 0; i < n; ++i)
            bad[(size_t) i] = zeros[(size_t) i] = random.nextFloat() - 0.5f;
        for (const auto& [at, value] : { std::pair { 0, notANumber }, std::pair { 100, infinity }, std::pair { 511, -infinity } })
        {
            bad[(size_t) at] = value;
            zeros[(size_t) at] = 0.0f;
        }
    }
};

// One window pair at 48 kHz: a quiet bed, with a decaying low hit when hit; the own signal is the
// hub's 30 samples later.
struct Window
{
    std::vector<float> own, ref;

    Window (bool hit, int seed) : own ((size_t) N), ref ((size_t) N)
    {
        juce::Random random (seed);
        std::vector<float> source ((size_t) N + 30);
        const int start = 1500 + seed % 2000;
        for (int i = 0; i < (int) source.size(); ++i)
        {
            const float t = (float) (i - start) / 48000.0f;
            source[(size_t) i] = 0.002f * (random.nextFloat() - 0.5f);
            if (hit && t >= 0.0f)
                source[(size_t) i] += 0.6f * std::exp (-t / 0.08f) * (std::sin (440.0f * t) + 0.7f * std::sin (1000.0f * t + 1.0f));
        }
        for (int i = 0; i < N; ++i)
        {
            ref[(size_t) i] = source[(size_t) i + 30];
            own[(size_t) i] = source[(size_t) i];
        }
    }
};
} // namespace

TEST (NonFiniteLink, ChannelAndSatelliteReadsTakeThemAsSilence)
{
    linktest::clearLinkRecords();
    const Samples s;
    const int64_t pos = 70000;
    std::vector<float> read ((size_t) Samples::n);

    ASSERT_TRUE (claimChannel (2, 99));
    writeChannel (2, pos, s.bad.data(), Samples::n, 1.0f);
    ChannelReadState channelState;
    ASSERT_TRUE (readChannel (2, pos, read.data(), Samples::n, channelState, 48000.0));
    EXPECT_EQ (read, s.zeros);

    const float* mono[] = { s.bad.data() };
    transmitSatellite (3, pos, mono, 1, Samples::n, false);
    ChannelReadState slotState;
    ASSERT_TRUE (readSatellite (segmentBase(), 3, pos, read.data(), Samples::n, slotState, 48000.0));
    EXPECT_EQ (read, s.zeros);
}

// Hit windows between bed windows lock an analyser; the same run with a window holding a NaN or
// an infinity (in either signal) after every one of them locks the same way, window for window,
// and its floors never leave the clean run's.
TEST (NonFiniteLink, AWindowWithANonFiniteSampleChangesNothingInTheAnalyser)
{
    SyncAnalyser clean, spoilt;
    juce::dsp::FFT fft (SyncAnalyser::fftOrder);
    for (auto* a : { &clean, &spoilt })
        a->prepare (240, true, 48000.0, { 50.0f, 400.0f });

    const float badValues[] = { notANumber, infinity, -infinity };
    for (int k = 0; k < 20; ++k)
    {
        const Window w (k % 2 == 1, k + 1);
        clean.analyseWindowPair (w.own.data(), w.ref.data(), fft);
        spoilt.analyseWindowPair (w.own.data(), w.ref.data(), fft);

        Window bad (true, 100 + k);
        (k % 2 == 0 ? bad.own : bad.ref)[(size_t) (k * 397 % N)] = badValues[k % 3];
        spoilt.analyseWindowPair (bad.own.data(), bad.ref.data(), fft);

        ASSERT_EQ (spoilt.getOwnFloor(), clean.getOwnFloor()) << k;
        ASSERT_EQ (spoilt.getRefFloor(), clean.getRefFloor()) << k;
        ASSERT_EQ (spoilt.state.load(), clean.state.load()) << k;
        ASSERT_EQ (spoilt.historyLength(), clean.historyLength()) << k;
    }

    EXPECT_EQ (clean.state.load(), SyncAnalyser::locked);
    EXPECT_EQ (spoilt.lag.load(), clean.lag.load());
    EXPECT_EQ (clean.lag.load(), 30);
}
