#include "plugins/hihat-cymbal/NevadaTamer.h"
#include "tests/engine/dsp/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    std::vector<float> noise (size_t length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
        std::vector<float> x (length);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    std::vector<float> sines (size_t length, double fs, std::initializer_list<std::pair<double, float>> parts)
    {
        std::vector<float> x (length, 0.0f);
        for (size_t n = 0; n < length; ++n)
            for (const auto& [f, a] : parts)
                x[n] += a * (float) std::sin (2.0 * pi * f * (double) n / fs);
        return x;
    }

    // Runs one or two channels through the tamer in place, one sample frame at a time.
    void run (NevadaTamer& tamer, std::vector<float>& left, std::vector<float>* right = nullptr)
    {
        for (size_t n = 0; n < left.size(); ++n)
        {
            float* ch[] = { &left[n], right != nullptr ? &(*right)[n] : nullptr };
            tamer.processSample (ch, right != nullptr ? 2 : 1, 0);
        }
    }

    std::vector<float> delayed (const std::vector<float>& x, int by)
    {
        std::vector<float> d (x.size(), 0.0f);
        for (size_t n = (size_t) by; n < x.size(); ++n)
            d[n] = x[n - (size_t) by];
        return d;
    }
} // namespace

//==============================================================================
// At amount 0 the tamer is a delay of exactly one frame, per channel, with the frame length
// following the rate; a reset starts it from silence again.
struct FrameCase
{
    double fs;
    int frameSize;
};

class TamerFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P (TamerFrame, AmountZeroIsAFrameOfDelay)
{
    const auto p = GetParam();
    NevadaTamer tamer;
    tamer.prepare (p.fs);
    ASSERT_EQ (tamer.getLatencySamples(), p.frameSize);
    EXPECT_EQ (tamer.hop, p.frameSize / 4);
    EXPECT_EQ (tamer.bins, p.frameSize / 2 + 1);
    EXPECT_EQ (tamer.meter.load(), 0.0f);

    for (unsigned pass = 0; pass < 2; ++pass)
    {
        const auto length = (size_t) (4 * p.frameSize + 123);
        const std::vector<float> in[2] = { noise (length, 1 + pass), noise (length, 7 + pass) };
        std::vector<float> out[2] = { in[0], in[1] };
        run (tamer, out[0], &out[1]);

        for (int c = 0; c < 2; ++c)
        {
            const auto expected = delayed (in[c], p.frameSize);
            float worst = 0.0f;
            for (size_t n = 0; n < length; ++n)
                worst = std::max (worst, std::abs (out[c][n] - expected[n]));
            EXPECT_LT (worst, 1.0e-5f) << "pass " << pass << ", channel " << c;
        }
        EXPECT_EQ (tamer.meter.load(), 0.0f);
        tamer.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, TamerFrame, ::testing::Values (
    FrameCase { 44100.0, 1024 }, FrameCase { 48000.0, 1024 }, FrameCase { 88200.0, 2048 },
    FrameCase { 96000.0, 2048 }, FrameCase { 192000.0, 4096 }));

//==============================================================================
// Steady sines at 48 kHz: the cut settles at the amount's ceiling where the weight is 1, and
// nothing is cut outside the weighted band or below the level gate.
struct SineCase
{
    const char* name;
    double frequency;
    float amplitude;
    float amount;
    double cutDb;
    double tolerance;
    bool onlyCut;   // the meter shows this cut (no other bin is cut more)
};

class TamerSine : public ::testing::TestWithParam<SineCase> {};

TEST_P (TamerSine, SettledCut)
{
    const auto p = GetParam();
    const double fs = 48000.0;
    NevadaTamer tamer;
    tamer.prepare (fs);
    tamer.amount = p.amount;

    const auto in = sines ((size_t) (1.5 * fs), fs, { { p.frequency, p.amplitude } });
    auto out = in;
    run (tamer, out);

    const auto start = (size_t) fs;
    const double gain = tone::amplitudeAt (out, start, p.frequency, fs) / tone::amplitudeAt (in, start, p.frequency, fs);
    EXPECT_NEAR (-tone::toDb (gain), p.cutDb, p.tolerance);
    if (p.onlyCut)
    {
        EXPECT_NEAR (tamer.meter.load(), p.cutDb, p.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, TamerSine, ::testing::Values (
    SineCase { "FullAmountCuts18dB",      3000.0,  0.5f,  1.0f, 18.0, 0.5,  true },
    SineCase { "TenthAmountCuts2p7dB",    3000.0,  0.5f,  0.1f, 2.7,  0.2,  true },
    SineCase { "BelowTheGateNothing",     3000.0,  1e-6f, 1.0f, 0.0,  0.01, true },
    SineCase { "At500HzNothing",          500.0,   0.5f,  1.0f, 0.0,  0.01, true },
    // Its leakage reaches weighted bins below 19.5 kHz, which are cut a little.
    SineCase { "Above19k5Nothing",        20000.0, 0.5f,  1.0f, 0.0,  0.01, false },
    // Half weight at 1050 Hz; the spread takes the larger cut of the bins just above.
    SineCase { "At1050HzPartly",          1050.0,  0.5f,  1.0f, 10.5, 2.0,  false }),
    [] (const auto& info) { return std::string (info.param.name); });

// What is not cut passes the transform untouched: the 500 Hz part of a mix whose 3 kHz part is
// cut keeps its amplitude and phase, a frame late.
TEST (NevadaTamer, UncutPartsPassWithTheirPhase)
{
    const double fs = 48000.0;
    NevadaTamer tamer;
    tamer.prepare (fs);
    tamer.amount = 1.0f;

    const auto in = sines ((size_t) (1.5 * fs), fs, { { 500.0, 0.3f }, { 3000.0, 0.5f } });
    auto out = in;
    run (tamer, out);
    const auto reference = delayed (in, tamer.getLatencySamples());

    const auto start = (size_t) fs;
    const auto got = tone::fitSine (out, start, 500.0, fs);
    const auto want = tone::fitSine (reference, start, 500.0, fs);
    EXPECT_NEAR (got.re, want.re, 1e-4);
    EXPECT_NEAR (got.im, want.im, 1e-4);
    EXPECT_GT (tone::toDb (tone::amplitudeAt (reference, start, 3000.0, fs) / tone::amplitudeAt (out, start, 3000.0, fs)), 17.0);
}

// Broken samples enter as silence: nothing non-finite comes out, and the analysis is not left
// poisoned (the resonance is cut again afterwards).
TEST (NevadaTamer, NonFiniteAndHugeInput)
{
    const double fs = 48000.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (const float bad : { nan, inf, -inf, 1.0e30f })
    {
        NevadaTamer tamer;
        tamer.prepare (fs);
        tamer.amount = 1.0f;

        auto left = sines ((size_t) (3.0 * fs), fs, { { 3000.0, 0.5f }, { 500.0, 0.2f } });
        auto right = left;
        for (size_t n = (size_t) (0.5 * fs); n < (size_t) (0.5 * fs) + 300; ++n)
            left[n] = right[n] = bad;
        const auto clean = sines (left.size(), fs, { { 3000.0, 0.5f } });
        run (tamer, left, &right);

        for (const auto* ch : { &left, &right })
            for (const float y : *ch)
                ASSERT_TRUE (std::isfinite (y)) << "input " << bad;
        EXPECT_TRUE (std::isfinite (tamer.meter.load()));

        const auto start = (size_t) (2.0 * fs);
        EXPECT_GT (tone::toDb (tone::amplitudeAt (clean, start, 3000.0, fs) / tone::amplitudeAt (left, start, 3000.0, fs)), 17.0)
            << "input " << bad;
    }
}
