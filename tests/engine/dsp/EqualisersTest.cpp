#include "engine/dsp/Equalisers.h"
#include "tests/engine/dsp/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (size_t n)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Largest difference between a stereo processor's output and its input on noise.
template <typename Process>
float largestDeviation (Process&& process)
{
    const auto in = noise (4096);
    float worst = 0.0f;
    for (const float x : in)
        for (int c = 0; c < 2; ++c)
            worst = std::max (worst, std::abs (process (c, x) - x));
    return worst;
}
} // namespace

TEST (AmericaEq, FlatAtZeroDbInEveryVoicing)
{
    for (const int voicing : { 1, 2, 3, 4, 0, 9 })
        for (const double fs : { 44100.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << "voicing " << voicing << " at " << fs);
            AmericaEq eq;
            eq.prepare (fs, voicing);
            eq.setGain (0.0f);
            EXPECT_LT (largestDeviation ([&] (int c, float x) { return eq.processSample (c, x); }), 1e-5f);
        }
}

TEST (AmericaEq, EachVoicingShapesItsOwnBands)
{
    // At +10 dB, where one band of the voicing dominates.
    const struct { int voicing; double freq; double expectedDb; } cases[] = {
        { 1, 25.0, 6.0 },       // low shelf 80 Hz, 0.6 x dB
        { 1, 4000.0, 7.0 },     // bell 4 kHz, 0.7 x dB
        { 2, 120.0, 6.0 },      // bells 120 Hz and 3.5 kHz at 0.6 x dB
        { 2, 500.0, -3.5 },     // bell 500 Hz, -0.35 x dB
        { 3, 450.0, -4.0 },     // bell 450 Hz, -0.4 x dB
        { 3, 20000.0, 7.0 },    // high shelf 9 kHz, 0.7 x dB
        { 4, 25.0, 5.0 },       // low shelf 90 Hz, 0.5 x dB
        { 4, 20000.0, 5.0 },    // high shelf 9 kHz, 0.5 x dB
        { 7, 500.0, 10.0 },     // any other voicing: one broad bell at the full value
        { 0, 500.0, 10.0 },
    };

    const double fs = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "voicing " << c.voicing << " at " << c.freq << " Hz");
        AmericaEq eq;
        eq.prepare (fs, c.voicing);
        eq.setGain (10.0f);
        const double g = tone::gainDb ([&] (float x) { return eq.processSample (1, x); }, c.freq, fs, 0.1, 0.5);
        EXPECT_NEAR (g, c.expectedDb, 1.0);
    }
}

TEST (AmericaEq, RebuildsOnlyWhenTheValueChanges)
{
    AmericaEq eq;
    eq.prepare (48000.0, 2);
    EXPECT_TRUE (eq.setGain (6.0f));
    const auto built = eq.band[0].coeffs;
    eq.processSample (0, 0.5f);
    const auto stateAfter = eq.band[0].state[0];

    EXPECT_FALSE (eq.setGain (6.0f));
    EXPECT_EQ (std::memcmp (&built, &eq.band[0].coeffs, sizeof (built)), 0);
    EXPECT_EQ (eq.band[0].state[0].s1, stateAfter.s1);   // a rebuild never clears the state

    EXPECT_TRUE (eq.setGain (3.0f));
    EXPECT_NE (eq.band[0].coeffs.b0, built.b0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (eq.setGain (nan));
    EXPECT_TRUE (eq.setGain (nan));
    EXPECT_TRUE (eq.setGain (6.0f));

    // A new prepare forgets the last value, so the same value rebuilds for the new rate.
    eq.prepare (96000.0, 2);
    EXPECT_EQ (eq.lastDb, -1.0f);
    EXPECT_TRUE (eq.setGain (6.0f));
    EXPECT_NE (eq.band[0].coeffs.b0, built.b0);
}

TEST (AmericaEq, FrequenciesAreLimitedAtLowRates)
{
    // At 8 kHz the 9 kHz shelf moves to 3200 Hz instead of going unstable above Nyquist.
    const double fs = 8000.0;
    AmericaEq eq;
    eq.prepare (fs, 4);
    eq.setGain (10.0f);
    const double g = tone::gainDb ([&] (float x) { return eq.processSample (0, x); }, 3900.0, fs, 0.1, 0.5);
    EXPECT_NEAR (g, 5.0, 1.0);

    float peak = 0.0f;
    eq.reset();
    for (int k = 0; k < 8000; ++k)
        peak = std::max (peak, std::abs (eq.processSample (0, k == 0 ? 1.0f : 0.0f)));
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (std::abs (eq.processSample (0, 0.0f)), 1e-6f);   // the impulse response has died
}

class ChannelLowControlTest : public ::testing::Test
{
protected:
    static constexpr double fs = 48000.0;
    ChannelLowControl low;

    void SetUp() override { low.prepare (fs, 90.0f, 5.0f, 80.0f, 0.55f, 0.0f); }

    // Runs a stereo sine through the stage and returns channel 0's output.
    std::vector<float> run (double freq, double amplitude, size_t n)
    {
        std::vector<float> out (n);
        for (size_t k = 0; k < n; ++k)
        {
            float l = (float) (amplitude * std::sin (2.0 * tone::pi * freq * (double) k / fs));
            float r = l;
            float* ch[2] { &l, &r };
            low.process (ch, 2, 0);
            out[k] = l;
        }
        return out;
    }
};

TEST_F (ChannelLowControlTest, AmountZeroIsBitExactAndLeavesTheCompressorAlone)
{
    low.setAmount (0.0f);
    EXPECT_EQ (low.compressor.amount, 0.0f);
    EXPECT_EQ (low.punchMix, 0.0f);

    const auto in = noise (2048);
    for (const float x : in)
    {
        float l = x, r = -x;
        float* ch[2] { &l, &r };
        low.process (ch, 2, 0);
        ASSERT_EQ (l, x);
        ASSERT_EQ (r, -x);
    }
    EXPECT_EQ (low.compressor.env, 0.0f);
    EXPECT_EQ (low.compressor.slowEnv, 0.0f);
    EXPECT_EQ (low.lowSplit.state[0].s1, 0.0f);
}

TEST_F (ChannelLowControlTest, AmountScalesCompressionAndPunch)
{
    low.setAmount (0.5f);
    EXPECT_FLOAT_EQ (low.compressor.amount, 2.5f);
    EXPECT_FLOAT_EQ (low.punchMix, 0.275f);
    EXPECT_EQ (low.compressor.ratio, 3.0f);
    low.setAmount (4.0f);
    EXPECT_EQ (low.amount, 1.0f);
    EXPECT_FLOAT_EQ (low.compressor.amount, 5.0f);
}

TEST_F (ChannelLowControlTest, AddsPunchHarmonicsAndLeavesHighsAlone)
{
    // A loud 80 Hz tone grows a third harmonic in the punch band (240 Hz) ...
    const auto lowOut = run (80.0, 0.5, (size_t) fs);
    const double third = tone::amplitudeAt (lowOut, (size_t) (0.5 * fs), 240.0, fs);
    EXPECT_GT (third, 0.005);
    for (const float y : lowOut)
        ASSERT_TRUE (std::isfinite (y));

    // ... while a 3 kHz tone goes through at its own level (the split adds back up).
    SetUp();
    const auto highOut = run (3000.0, 0.5, (size_t) (0.5 * fs));
    const double highGain = tone::amplitudeAt (highOut, (size_t) (0.25 * fs), 3000.0, fs) / 0.5;
    EXPECT_NEAR (tone::toDb (highGain), 0.0, 0.2);
}

TEST_F (ChannelLowControlTest, MonoTouchesOnlyChannelZero)
{
    float l = 0.5f, untouched = 0.25f;
    float* ch[2] { &l, &untouched };
    for (int k = 0; k < 100; ++k)
        low.process (ch, 1, 0);
    EXPECT_EQ (untouched, 0.25f);
    EXPECT_EQ (low.lowSplit.state[1].s1, 0.0f);
}

TEST (ChannelEq, AmountZeroIsFlatWhateverTheTable)
{
    for (const double fs : { 8000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        ChannelEq eq;
        eq.rebuild (0.0f, fs);
        EXPECT_LT (largestDeviation ([&] (int c, float x) { return eq.processB (c, eq.processA (c, x)); }), 1e-5f);
    }
}

TEST (ChannelEq, FullAmountCutsTheTomBoxAndStaysStableAtLowRates)
{
    {
        ChannelEq eq;
        eq.rebuild (1.0f, 48000.0);
        // Bank A's -19.87 dB bell at 195.7 Hz dominates there.
        const double g = tone::gainDb ([&] (float x) { return eq.processA (0, x); }, 195.7, 48000.0, 0.1, 0.5);
        EXPECT_LT (g, -12.0);
    }
    {
        // At 8 kHz the 5543.8 Hz bell is limited to 3600 Hz (0.45 fs) and everything stays stable.
        ChannelEq eq;
        eq.rebuild (1.0f, 8000.0);
        const auto expected = BiquadCoefficients::peak (8000.0, 3600.0f, 1.0f, std::pow (10.0f, 2.56f / 20.0f));
        EXPECT_EQ (std::memcmp (&expected, &eq.bankB[1].coeffs, sizeof (expected)), 0);

        float y = 0.0f;
        for (int k = 0; k < 16000; ++k)
            y = eq.processB (1, eq.processA (1, k == 0 ? 1.0f : 0.0f));
        EXPECT_LT (std::abs (y), 1e-6f);
    }
}
