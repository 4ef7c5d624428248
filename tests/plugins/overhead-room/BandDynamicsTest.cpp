/*
 * Tests the overhead-room band dynamics: setBandPass clamping its corner frequency, DynamicBand
 * cutting its band by up to depthDb, and BandCompressor applying lift and depth relative to the
 * band's own average. Each test prepares a module, sets its public depth, lift or ratio fields
 * directly, streams synthetic stereo through drive::run, then reads the atomic meters (cutDb,
 * reductionDb) or fits the output tone. Steady gains are measured only after a settle period, so
 * that period must outlast the modules' envelope times.
 */
#include "plugins/overhead-room/BandDynamics.h"
#include "tests/engine/dsp/ToneMeasure.h"
#include "tests/plugins/overhead-room/ModuleDrive.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
constexpr double fs = 48000.0;

// Uniform noise in [-level, level] from a seeded mt19937, so a given seed always gives the same
// samples, and distinct seeds give uncorrelated left and right channels.
std::vector<float> noise (size_t length, float level, uint32_t seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-level, level);
    std::vector<float> x (length);
    for (auto& v : x)
        v = d (rng);
    return x;
}

// Steady gain in dB of a stereo module at one frequency, both channels fed the same sine.
template <typename Module>
double steadyGainDb (Module& module, double frequency, double amplitude, double settleSeconds = 1.0)
{
    // The sine runs 0.2 s past the settle point so amplitudeAt has that tail to fit. The gain is
    // read on the left channel only and is taken relative to the input amplitude.
    const auto settle = (size_t) (settleSeconds * fs);
    const auto in = drive::both (drive::sine (frequency, amplitude, settle + (size_t) (0.2 * fs), fs));
    const auto out = drive::run (module, in);
    return tone::toDb (tone::amplitudeAt (out.left, settle, frequency, fs) / amplitude);
}
} // namespace

//==============================================================================
TEST (SetBandPass, KeepsTheCornerBetween20HzAnd045FsAndTheFilterState)
{
    struct Case { double rate; float asked; float designed; };
    // The cases trace the clamp: 10 Hz rises to the 20 Hz floor, 1000 Hz passes unchanged, 30000
    // Hz at 48 kHz falls to 0.45 × 48000 = 21600, and 20000 Hz at 32 kHz falls to 0.45 × 32000 =
    // 14400.
    for (const auto& c : { Case { 48000.0, 10.0f, 20.0f }, Case { 48000.0, 1000.0f, 1000.0f },
                           Case { 48000.0, 30000.0f, 21600.0f }, Case { 32000.0, 20000.0f, 14400.0f } })
    {
        StereoBiquad pair;
        // A marker in the right channel's filter state checks that setBandPass replaces only the
        // coefficients and leaves the running state alone.
        pair.state[1].s1 = 0.25f;
        setBandPass (pair, c.asked, 0.7f, c.rate);

        const auto expected = BiquadCoefficients::bandPass (c.rate, c.designed, 0.7f);
        EXPECT_EQ (pair.coeffs.b0, expected.b0) << c.asked;
        EXPECT_EQ (pair.coeffs.a1, expected.a1) << c.asked;
        EXPECT_EQ (pair.coeffs.a2, expected.a2) << c.asked;
        EXPECT_EQ (pair.state[1].s1, 0.25f);
    }
}

//==============================================================================
TEST (DynamicBand, DepthZeroPassesBitExactAndFreezesEnvelopesAndMeter)
{
    DynamicBand band;
    band.prepare (fs, 3500.0f, 0.9f);
    band.depthDb = 6.0f;
    // Half a second of in-band tone first moves the envelopes, the meter and the filter state away
    // from their start, so that freezing them under depth 0 can be seen.
    drive::run (band, drive::both (drive::sine (3500.0, 0.5, 24000, fs)));

    const float cut = band.cutDb.load(), fast = band.fastLevel, slow = band.slowLevel;
    const auto filterState = band.band.state[0].s1;
    // Guards the premise: without a real cut, the later equality checks would pass trivially.
    ASSERT_GT (cut, 1.0f);

    band.depthDb = 0.0f;
    const drive::Stereo in { noise (4800, 0.8f, 1), noise (4800, 0.8f, 2) };
    const auto out = drive::run (band, in);
    for (size_t k = 0; k < in.left.size(); ++k)
    {
        ASSERT_EQ (out.left[k], in.left[k]) << k;
        ASSERT_EQ (out.right[k], in.right[k]) << k;
    }
    EXPECT_EQ (band.cutDb.load(), cut);
    EXPECT_EQ (band.fastLevel, fast);
    EXPECT_EQ (band.slowLevel, slow);
    EXPECT_EQ (band.band.state[0].s1, filterState);
}

// The owners' bands: harsh and wash of the overhead, the bus's tame (with its slower fast envelope).
struct SteadyCase
{
    float frequency, q, depth;
    double fastAttackS, fastReleaseS;
};

class DynamicBandSteady : public ::testing::TestWithParam<SteadyCase> {};

TEST_P (DynamicBandSteady, SteadyInBandSineReachesTheFullCut)
{
    const auto c = GetParam();
    DynamicBand band;
    band.prepare (fs, c.frequency, c.q);
    // A zero fast attack marks the case that keeps prepare's default fast times.
    if (c.fastAttackS > 0.0)
        band.setFastTimes (c.fastAttackS, c.fastReleaseS);
    band.depthDb = c.depth;

    const double gain = steadyGainDb (band, c.frequency, 0.5, 1.5);
    // The tolerance scales with depth: 3% of 35 dB allows ±1.05 dB, while 3% of 6 dB allows only
    // ±0.18 dB.
    EXPECT_NEAR (gain, -c.depth, 0.03 * c.depth);
    EXPECT_GT (band.cutDb.load(), 0.97f * c.depth);
    EXPECT_LE (band.cutDb.load(), c.depth);
}

INSTANTIATE_TEST_SUITE_P (Owners, DynamicBandSteady, ::testing::Values (
    SteadyCase { 3500.0f, 0.9f, 6.0f, 0.0, 0.0 },
    SteadyCase { 8000.0f, 0.7f, 9.0f, 0.02, 0.3 },
    SteadyCase { 4000.0f, 0.6f, 35.0f, 0.005, 0.2 }));

TEST (DynamicBand, LetsSilenceAndADecayingBandGo)
{
    DynamicBand band;
    band.prepare (fs, 3500.0f, 0.9f);
    band.depthDb = 6.0f;

    // Silence must leave the cut at exactly zero and the output exactly silent.
    const std::vector<float> silence (4800, 0.0f);
    const auto quiet = drive::run (band, drive::both (silence));
    EXPECT_EQ (band.cutDb.load(), 0.0f);
    EXPECT_EQ (quiet.left, silence);

    // Half a second of steady tone, then a 30 ms decay like a struck cymbal's band.
    const size_t steady = 24000, decay = 9600;
    auto x = drive::sine (3500.0, 0.5, steady + decay, fs);
    for (size_t k = steady; k < x.size(); ++k)
        x[k] *= (float) std::exp (-(double) (k - steady) / (0.03 * fs));

    std::vector<float> cuts;
    // The callback records the meter at each sample index. So cuts[steady - 1] is the cut at the
    // end of the steady tone, and cuts[steady + 7200] is 150 ms into the decay.
    drive::run (band, drive::both (x), 2, [&] (size_t) { cuts.push_back (band.cutDb.load()); });
    EXPECT_GT (cuts[steady - 1], 5.5f);
    // By 150 ms, five 30 ms time constants, the tone is about 43 dB down, and the cut must have
    // let go completely.
    EXPECT_EQ (cuts[steady + (size_t) (0.15 * fs)], 0.0f);
}

TEST (DynamicBand, CutOf100DbOrMoreRemovesTheBand)
{
    DynamicBand band;
    band.prepare (fs, 3500.0f, 0.9f);
    // An extreme 140 dB depth: the band must come out more than 60 dB down, with the meter at 100
    // dB or more.
    band.depthDb = 140.0f;
    EXPECT_LT (steadyGainDb (band, 3500.0, 0.5), -60.0);
    EXPECT_GE (band.cutDb.load(), 100.0f);
}

//==============================================================================
TEST (BandCompressor, WithoutLiftOrDepthTheSamplesStayWhileItsEnvelopesRun)
{
    BandCompressor comp;
    comp.prepare (fs);
    setBandPass (comp.band, 200.0f, 0.4f, fs);
    comp.depthDb = 0.0f;
    comp.liftDb = 0.0f;

    const drive::Stereo in { noise (4800, 0.8f, 3), noise (4800, 0.8f, 4) };
    const auto out = drive::run (comp, in);
    // With zero lift and depth the output is bit-exact, yet both envelopes still track the noise
    // and the reduction meter stays at zero.
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_GT (comp.fastLevel, 0.0f);
    EXPECT_GT (comp.slowLevel, 0.0f);
    EXPECT_EQ (comp.reductionDb.load(), 0.0f);
}

// Net gain of a steady band at its own average: lift - depth, or the lift alone without compression.
struct BandCompCase
{
    float lift, depth, ratio;
    double expectedDb, tolerance;
};

class BandCompressorSteady : public ::testing::TestWithParam<BandCompCase> {};

TEST_P (BandCompressorSteady, SteadyBandGetsLiftLessDepth)
{
    const auto c = GetParam();
    BandCompressor comp;
    comp.prepare (fs);
    setBandPass (comp.band, 200.0f, 0.4f, fs);
    comp.liftDb = c.lift;
    comp.depthDb = c.depth;
    comp.compressionRatio = c.ratio;

    EXPECT_NEAR (steadyGainDb (comp, 200.0, 0.5, 2.0), c.expectedDb, c.tolerance);
    // The reduction is bounded by the depth, or by zero when the depth is not positive.
    EXPECT_LE (comp.reductionDb.load(), std::max (c.depth, 0.0f));
}

// Ratio 1 disables compression, so only the 4 dB lift shows. With ratio 4 the steady band nets
// lift minus depth (3 - 6 = -3 dB) within a looser 0.4 dB. The last case has no depth, so its -3
// dB lift alone remains.
INSTANTIATE_TEST_SUITE_P (Table, BandCompressorSteady, ::testing::Values (
    BandCompCase { 4.0f, 6.0f, 1.0f, 4.0, 0.02 },  // ratio 1: lift only
    BandCompCase { 0.0f, 6.0f, 4.0f, -6.0, 0.4 },
    BandCompCase { 3.0f, 6.0f, 4.0f, -3.0, 0.4 },
    BandCompCase { -3.0f, 0.0f, 4.0f, -3.0, 0.02 }));

TEST (BandCompressor, BandWellBelowItsAverageKeepsOnlyItsLift)
{
    BandCompressor comp;
    comp.prepare (fs);
    setBandPass (comp.band, 200.0f, 0.4f, fs);
    comp.liftDb = 3.0f;
    comp.depthDb = 6.0f;
    comp.compressionRatio = 4.0f;

    // Two seconds of loud tone set the average. Half a second at 0.0316 then drops the band about
    // 30 dB below it.
    const size_t loud = 96000, quiet = 24000;
    auto x = drive::sine (200.0, 0.5, loud + quiet, fs);
    for (size_t k = loud; k < x.size(); ++k)
        x[k] *= 0.0316f; // -30 dB
    const auto out = drive::run (comp, drive::both (x));

    // Output over input, fitted midway through the quiet part, must be the 3 dB lift alone, with
    // the meter back at zero.
    const double quietGain = tone::amplitudeAt (out.left, loud + quiet / 2, 200.0, fs)
                             / tone::amplitudeAt (x, loud + quiet / 2, 200.0, fs);
    EXPECT_NEAR (tone::toDb (quietGain), 3.0, 0.05);
    EXPECT_EQ (comp.reductionDb.load(), 0.0f);
}
