/*
 * Tests the overhead-room glue compressor: its soft knee and reduction cap, settling at amountDb
 * on steady tone, the -60 dB average floor, bypass at amount 0, linked stereo, mono, side-chain
 * voicings and prepare's retiming. prepared() calls prepare with the given ratio and 3.0, then
 * sets the amount. Several tests pin public internals (detector coefficients, slowLevel, the
 * side-chain biquads) to place the detector exactly against the riding threshold before reading
 * reductionDb.
 */
#include "plugins/overhead-room/GlueCompressor.h"
#include "tests/engine/dsp/ToneMeasure.h"
#include "tests/plugins/overhead-room/ModuleDrive.h"

#include <gtest/gtest.h>

namespace
{
constexpr double fs = 48000.0;

GlueCompressor& prepared (GlueCompressor& glue, float ratio, float amount)
{
    glue.prepare (fs, ratio, 3.0f);
    glue.amountDb = amount;
    return glue;
}
} // namespace

//==============================================================================
// A settled DC level with instant detectors and a frozen slow average puts the detector exactly
// `over` dB above the riding threshold.
struct KneeCase
{
    float knee, over, expected; // expected in units of m = 1 - 1/ratio, or dB when capped
    bool capped;
};

class GlueKnee : public ::testing::TestWithParam<KneeCase> {};

TEST_P (GlueKnee, ReductionFollowsTheKneeAndTheCap)
{
    const auto c = GetParam();
    GlueCompressor glue;
    prepared (glue, 4.0f, 4.0f);
    glue.kneeDb = c.knee;
    const float m = 0.75f;

    const float level = 0.5f;
    // DC gain through both side-chain biquads. Squared together with the level, it gives the
    // detector's power in dB for a constant input.
    const double dcGain = glue.sidechainA.coeffs.magnitudeAt (0.0, fs) * glue.sidechainB.coeffs.magnitudeAt (0.0, fs);
    const double detectorDb = 10.0 * std::log10 (dcGain * dcGain * level * level);
    // The threshold rides amount / m above the slow average, here 4 / 0.75 ≈ 5.33 dB. Setting
    // slowDb this way leaves the detector exactly `over` dB above that threshold.
    const double slowDb = detectorDb + 4.0 / m - c.over;

    // A zero detector coefficient follows the input at once, and slow coefficients of 1 hold
    // slowLevel at the planted value. Only detector[0] is set, because the run drives a single
    // channel.
    glue.detector[0].attack = glue.detector[0].release = 0.0f;
    glue.slowAttack = glue.slowRelease = 1.0f;
    glue.slowLevel = (float) std::pow (10.0, slowDb / 10.0);

    drive::run (glue, drive::both (std::vector<float> (2400, level)), 1);
    // Uncapped values scale by m. For example, over 0 with knee 3 gives 0.375 × 0.75 = 0.28125 dB.
    const float expected = c.capped ? c.expected : c.expected * m;
    EXPECT_NEAR (glue.reductionDb.load(), expected, 2.0e-3f) << "knee " << c.knee << " over " << c.over;
}

INSTANTIATE_TEST_SUITE_P (Table, GlueKnee, ::testing::Values (
    KneeCase { 3.0f, -2.0f, 0.0f, false },
    KneeCase { 3.0f, -1.5f, 0.0f, false },
    KneeCase { 3.0f, -0.75f, 0.09375f, false },
    KneeCase { 3.0f, 0.0f, 0.375f, false },
    KneeCase { 3.0f, 0.75f, 0.84375f, false },
    KneeCase { 3.0f, 1.5f, 1.5f, false },
    KneeCase { 3.0f, 4.0f, 4.0f, false },
    KneeCase { 0.0f, -0.5f, 0.0f, false },
    KneeCase { 0.0f, 2.0f, 2.0f, false },
    KneeCase { 3.0f, 30.0f, 10.0f, true })); // amount 4 + 6

//==============================================================================
struct SettleCase
{
    float ratio, amount;
};

class GlueSettles : public ::testing::TestWithParam<SettleCase> {};

TEST_P (GlueSettles, LoudSteadySignalSettlesAtTheAmount)
{
    const auto c = GetParam();
    GlueCompressor glue;
    prepared (glue, c.ratio, c.amount);

    // Three seconds to settle, then half a second in which the mean of the per-sample meter must
    // equal the amount. The meter's peak across the whole run is held to amount + 6.
    const size_t settle = (size_t) (3.0 * fs), measure = (size_t) (0.5 * fs);
    double sum = 0.0;
    float most = 0.0f;
    const auto in = drive::both (drive::sine (1000.0, 0.5, settle + measure, fs));
    const auto out = drive::run (glue, in, 2, [&] (size_t k) {
        const float r = glue.reductionDb.load();
        most = std::max (most, r);
        if (k >= settle)
            sum += r;
    });

    const double meanReduction = sum / (double) measure;
    EXPECT_NEAR (meanReduction, c.amount, 0.3);
    EXPECT_NEAR (tone::toDb (tone::amplitudeAt (out.left, settle, 1000.0, fs) / 0.5), -c.amount, 0.3);
    EXPECT_LE (most, c.amount + 6.0f);
}

INSTANTIATE_TEST_SUITE_P (Owners, GlueSettles, ::testing::Values (
    SettleCase { 4.0f, 3.0f }, SettleCase { 4.0f, 8.0f }, SettleCase { 6.0f, 5.0f }));

TEST (GlueCompressor, PeaksAreReducedByAtMostTheAmountPlus6)
{
    GlueCompressor glue;
    prepared (glue, 6.0f, 4.0f);
    glue.setTiming (0.1f, 300.0f); // a detector fast enough to see the hit before the average rides up

    const size_t quiet = 96000, loud = 4800;
    // Two seconds at about -30 dB keep the slow average low. The full-scale burst after them must
    // push the reduction exactly to the cap, 4 + 6 = 10 dB.
    auto x = drive::sine (1000.0, 1.0, quiet + loud, fs);
    for (size_t k = 0; k < quiet; ++k)
        x[k] *= 0.0316f;
    float most = 0.0f;
    drive::run (glue, drive::both (x), 2, [&] (size_t) { most = std::max (most, glue.reductionDb.load()); });
    EXPECT_EQ (most, 10.0f);
}

TEST (GlueCompressor, NothingBelowMinus60DbAverage)
{
    GlueCompressor glue;
    prepared (glue, 4.0f, 6.0f);
    // A 2e-4 sine peaks near -74 dB, below the -60 dB average floor, so the output must be
    // bit-exact and the meter zero.
    const auto in = drive::both (drive::sine (1000.0, 2.0e-4, 96000, fs));
    const auto out = drive::run (glue, in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (glue.reductionDb.load(), 0.0f);
}

TEST (GlueCompressor, AmountZeroPassesAndFreezesTheMeter)
{
    GlueCompressor glue;
    prepared (glue, 4.0f, 6.0f);
    // A second of tone first moves the meter, the slow average and the detector, so the freeze
    // under amount 0 can be seen.
    drive::run (glue, drive::both (drive::sine (1000.0, 0.5, 48000, fs)));
    const float meter = glue.reductionDb.load(), slow = glue.slowLevel, det = glue.detector[1].level;
    ASSERT_GT (meter, 0.0f);

    glue.amountDb = 0.0f;
    // Loud, different tones on each channel must both pass bit-exactly.
    const drive::Stereo in { drive::sine (300.0, 0.9, 4800, fs), drive::sine (5000.0, 0.9, 4800, fs) };
    const auto out = drive::run (glue, in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_EQ (glue.reductionDb.load(), meter);
    EXPECT_EQ (glue.slowLevel, slow);
    EXPECT_EQ (glue.detector[1].level, det);
}

TEST (GlueCompressor, LinkedStereoTakesTheLargerReductionOnBothChannels)
{
    GlueCompressor glue;
    prepared (glue, 4.0f, 6.0f);
    // The left is loud and the right is at 0.01. After half a second both channels must carry the
    // same gain below 0.9, which is the loud channel's reduction.
    const drive::Stereo in { drive::sine (1000.0, 0.8, 48000, fs), drive::sine (700.0, 0.01, 48000, fs) };
    const auto out = drive::run (glue, in);
    for (size_t k = 24000; k < in.left.size(); k += 37)
    {
        const double gl = out.left[k] / in.left[k], gr = out.right[k] / in.right[k];
        ASSERT_NEAR (gl, gr, 1.0e-5 * std::abs (gl)) << k;
        ASSERT_LT (gl, 0.9) << k;
    }
}

TEST (GlueCompressor, MonoAppliesAndShowsItsOwnChannel)
{
    GlueCompressor glue;
    prepared (glue, 4.0f, 6.0f);
    const auto in = drive::both (drive::sine (1000.0, 0.8, 48000, fs));
    size_t reduced = 0;
    std::vector<float> meter;
    // Only the left channel is driven. The gain on each sample must match the meter read after it,
    // and the right buffer must come back untouched.
    const auto out = drive::run (glue, in, 1, [&] (size_t) { meter.push_back (glue.reductionDb.load()); });
    for (size_t k = 0; k < in.left.size(); ++k)
    {
        ASSERT_FLOAT_EQ (out.left[k], in.left[k] * dynamics::fromDb (-meter[k])) << k;
        reduced += meter[k] > 1.0f ? 1 : 0;
    }
    EXPECT_GT (reduced, in.left.size() / 2);
    EXPECT_EQ (out.right, in.right);
}

//==============================================================================
TEST (GlueCompressor, SideChainVoicings)
{
    struct Case { int type; double frequency, expectedDb, tolerance; };
    // Type 0 is flat at both probes. Types 1 and 2 tilt the side chain: type 1 is 9 dB down at 30
    // Hz and 9 dB up at 16 kHz, and type 2 is 24 dB down at 50 Hz and 3 dB up at 16 kHz.
    for (const auto& c : { Case { 1, 30.0, -9.0, 0.2 }, Case { 1, 16000.0, 9.0, 0.3 },
                           Case { 2, 50.0, -24.0, 0.5 }, Case { 2, 16000.0, 3.0, 0.3 },
                           Case { 0, 1000.0, 0.0, 1.0e-4 }, Case { 0, 100.0, 0.0, 1.0e-4 } })
    {
        GlueCompressor glue;
        glue.prepare (fs, 4.0f, 3.0f);
        glue.setSidechainType (c.type);
        const double db = tone::toDb (glue.sidechainA.coeffs.magnitudeAt (c.frequency, fs)
                                      * glue.sidechainB.coeffs.magnitudeAt (c.frequency, fs));
        EXPECT_NEAR (db, c.expectedDb, c.tolerance) << "type " << c.type << " at " << c.frequency;
    }
}

TEST (GlueCompressor, PrepareKeepsTheTimingForTheNewRateAndEndsOnTypeOne)
{
    GlueCompressor glue;
    glue.prepare (fs, 4.0f, 3.0f);
    glue.setSidechainType (2);
    glue.setTiming (10.0f, 100.0f);
    // Re-preparing at 96 kHz must recompute the 10 ms and 100 ms detector coefficients for the new
    // rate, take the new ratio, and reset the side-chain type from 2 to 1.
    glue.prepare (96000.0, 6.0f, 3.0f);
    EXPECT_EQ (glue.sidechainType, 1);
    EXPECT_EQ (glue.compressionRatio, 6.0f);
    EXPECT_FLOAT_EQ (glue.detector[0].attack, onePoleCoefficient (0.010, 96000.0));
    EXPECT_FLOAT_EQ (glue.detector[1].release, onePoleCoefficient (0.100, 96000.0));

    // Floors: 0.03 ms attack, 5 ms release.
    glue.setTiming (0.0f, 1.0f);
    EXPECT_FLOAT_EQ (glue.detector[0].attack, onePoleCoefficient (0.03f * 0.001, 96000.0));
    EXPECT_FLOAT_EQ (glue.detector[0].release, onePoleCoefficient (0.005, 96000.0));
}
