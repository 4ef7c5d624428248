/*
 * Checks the drum bus's Squash compressor, Loud limiter and level keeper by driving each one
 * directly and comparing with reference filters or tone measurements. splitSum and the hand-built
 * band sums give the exact output a module must produce while it does no gain work. pinDetector
 * fixes the Squash's detector state so its knee alone sets the reduction. runLoud feeds the Loud
 * limiter one sample per call and keeps the deepest reading it reports. Several checks need
 * bit-exact equality, so a reference must start from the same state as the module it is compared
 * with.
 */
#include "plugins/drum-bus/BusDynamics.h"
#include "tests/engine/dsp/ToneMeasure.h"
#include "tests/plugins/overhead-room/ModuleDrive.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
constexpr double fs = 48000.0;

// The 80 Hz split on its own: what the squash must give while it does not compress.
std::vector<float> splitSum (const std::vector<float>& x)
{
    // A new filter each call starts at rest, so the Squash under test must reset its own split
    // before the comparison. Only channel 0 is used.
    juce::dsp::LinkwitzRileyFilter<float> split;
    prepareCrossover (split, fs, 512, 2, 80.0f);
    std::vector<float> y (x.size());
    for (size_t k = 0; k < x.size(); ++k)
    {
        float low = 0.0f, high = 0.0f;
        split.processSample (0, x[k], low, high);
        // Low plus high from the Linkwitz-Riley split is its all-pass sum, not the input itself,
        // so an idle Squash is compared against this.
        y[k] = high + low;
    }
    return y;
}

// +a, -a, ...: a tone at Nyquist, which the upper band passes at its full level.
std::vector<float> nyquist (float a, size_t length)
{
    std::vector<float> x (length);
    for (size_t k = 0; k < length; ++k)
        x[k] = (k & 1) != 0 ? -a : a;
    return x;
}

// Instant peak envelope, frozen slow level: the detector sits `over` dB above the riding threshold.
void pinDetector (SquashCompressor& squash, float level, float over)
{
    // m is the slope above the knee. For a ratio of 4, m = 0.75, which is why the knee table's
    // expected values are scaled by 0.75.
    const float m = 1.0f - 1.0f / squash.compressionRatio;
    // Coefficient 0 makes the peak envelope follow the input at once, and coefficient 1 holds the
    // slow level where this helper puts it.
    squash.attackCoeff = squash.releaseCoeff = 0.0f;
    squash.slowAttack = squash.slowRelease = 1.0f;
    // This assumes the threshold rides amountDb / m below the slow level. For example, level 0.5,
    // amount 4, ratio 4 and over 4 give slowDb = -6.02 + 5.33 - 4 = -4.69 dB.
    const double slowDb = 20.0 * std::log10 (level) + squash.amountDb / m - over;
    squash.slowLevel = (float) std::pow (10.0, slowDb / 20.0);
}
} // namespace

//==============================================================================
TEST (SquashCompressor, OffIsTheSplitsAllPassSumWithFrozenEnvelopes)
{
    SquashCompressor squash;
    squash.prepare (fs, 512);
    // A nonzero amount during the warm-up moves the envelopes and the reduction, so the later
    // checks show that amount 0 freezes them rather than finding them idle.
    squash.amountDb = 6.0f;
    const auto warm = drive::both (drive::sine (1000.0, 0.5, 4800, fs));
    drive::run (squash, warm);
    const float envelope = squash.envelope, slow = squash.slowLevel;
    ASSERT_GT (squash.reductionDb.load(), 0.0f);

    // A fresh split for the reference, so both start from rest.
    squash.split.reset();
    // With amount 0 the output must match the split sum bit for bit, the reduction must read 0,
    // and both envelopes must keep their warmed values.
    squash.amountDb = 0.0f;
    const auto x = drive::sine (50.0, 0.7, 9600, fs);
    const auto out = drive::run (squash, drive::both (x));
    EXPECT_EQ (out.left, splitSum (x));
    EXPECT_EQ (squash.reductionDb.load(), 0.0f);
    EXPECT_EQ (squash.envelope, envelope);
    EXPECT_EQ (squash.slowLevel, slow);
}

TEST (SquashCompressor, NothingBelowMinus60DbfsOrWithoutARatio)
{
    const auto quiet = drive::sine (1000.0, 2.0e-4, 96000, fs); // about -74 dBFS
    const auto loud = drive::sine (1000.0, 0.5, 48000, fs);
    // The quiet tone at ratio 4 tests the -60 dBFS floor. The loud tone at ratio 1 gives m = 0, so
    // no level can produce reduction.
    for (const auto& [x, ratio] : { std::pair { quiet, 4.0f }, std::pair { loud, 1.0f } })
    {
        SquashCompressor squash;
        squash.prepare (fs, 512);
        squash.amountDb = 6.0f;
        squash.compressionRatio = ratio;
        float most = 0.0f;
        const auto out = drive::run (squash, drive::both (x), 2, [&] (size_t) { most = std::max (most, squash.reductionDb.load()); });
        EXPECT_EQ (most, 0.0f) << "ratio " << ratio;
        EXPECT_EQ (out.left, splitSum (x)) << "ratio " << ratio;
    }
}

struct SquashKneeCase
{
    int mode;
    float over, expected; // expected in units of m = 1 - 1/ratio, or dB when capped
    bool capped;
};

class SquashKnee : public ::testing::TestWithParam<SquashKneeCase> {};

TEST_P (SquashKnee, ReductionFollowsTheModesKneeAndTheCap)
{
    const auto c = GetParam();
    SquashCompressor squash;
    squash.prepare (fs, 512);
    squash.setMode (c.mode);
    squash.amountDb = 4.0f;
    squash.compressionRatio = 4.0f;
    pinDetector (squash, 0.5f, c.over);

    drive::run (squash, drive::both (nyquist (0.5f, 4800)));
    // The soft rows follow (over + 3)² / 12 for the 6 dB knee: at -1.5 that is 1.5² / 12 = 0.1875,
    // at 0 it is 0.75, and from +3 upward it is over itself. A capped row is already in dB.
    const float expected = c.capped ? c.expected : c.expected * 0.75f;
    EXPECT_NEAR (squash.reductionDb.load(), expected, 2.0e-3f) << "mode " << c.mode << " over " << c.over;
}

INSTANTIATE_TEST_SUITE_P (Table, SquashKnee, ::testing::Values (
    SquashKneeCase { SquashCompressor::soft, -4.0f, 0.0f, false },
    SquashKneeCase { SquashCompressor::soft, -3.0f, 0.0f, false },
    SquashKneeCase { SquashCompressor::soft, -1.5f, 0.1875f, false },
    SquashKneeCase { SquashCompressor::soft, 0.0f, 0.75f, false },
    SquashKneeCase { SquashCompressor::soft, 3.0f, 3.0f, false },
    SquashKneeCase { SquashCompressor::soft, 5.0f, 5.0f, false },
    SquashKneeCase { SquashCompressor::hard, -0.5f, 0.0f, false },
    SquashKneeCase { SquashCompressor::hard, 0.0f, 0.0f, false },
    SquashKneeCase { SquashCompressor::hard, 2.0f, 2.0f, false },
    SquashKneeCase { SquashCompressor::brit, 2.0f, 2.0f, false },
    SquashKneeCase { SquashCompressor::soft, 40.0f, 10.0f, true })); // amount 4 + 6

TEST (SquashCompressor, SteadyBusIsReducedByTheAmountAndPeaksByAtMostSixMore)
{
    SquashCompressor squash;
    squash.prepare (fs, 512);
    squash.amountDb = 5.0f;
    squash.compressionRatio = 6.0f;
    squash.setTiming (0.1f, 150.0f); // fast enough to catch the hit before the average rides up

    // Three seconds at 0.1 let the slow level settle. The reduction is then averaged over the last
    // 0.5 s before the 10x (+20 dB) hit.
    const size_t steady = 144000, hit = 4800;
    auto x = drive::sine (1000.0, 0.1, steady + hit, fs);
    for (size_t k = steady; k < x.size(); ++k)
        x[k] *= 10.0f;
    double sum = 0.0;
    float most = 0.0f;
    drive::run (squash, drive::both (x), 2, [&] (size_t k) {
        const float r = squash.reductionDb.load();
        if (k >= steady - 24000 && k < steady)
            sum += r;
        most = std::max (most, r);
    });
    EXPECT_NEAR (sum / 24000.0, 5.0, 0.5);
    // The hit drives the reduction to the cap of amount 5 plus 6, and the cap must be met exactly.
    EXPECT_EQ (most, 11.0f);
}

// The band below 80 Hz gets subShare of the reduction in dB: none at 0, all of it at 1.
TEST (SquashCompressor, SubBandGetsItsShareOfTheReduction)
{
    const size_t length = 48000, start = 24000;
    // The Nyquist tone drives the detector in the upper band, while the small 20 Hz tone sits
    // below 80 Hz and is only measured. The idle reference is its level through the bare split.
    auto x = nyquist (0.5f, length);
    const auto sub = drive::sine (20.0, 0.01, length, fs);
    for (size_t k = 0; k < length; ++k)
        x[k] += sub[k];
    const double idle = tone::amplitudeAt (splitSum (x), start, 20.0, fs);

    for (float share : { 0.0f, 0.5f, 1.0f })
    {
        SquashCompressor squash;
        squash.prepare (fs, 512);
        squash.setMode (SquashCompressor::hard);
        squash.amountDb = 4.0f;
        squash.compressionRatio = 4.0f;
        squash.subShare = share;
        pinDetector (squash, 0.5f, 4.0f); // 3 dB of reduction

        const auto out = drive::run (squash, drive::both (x));
        // With the hard knee, 4 dB over at ratio 4 gives 4 × 0.75 = 3 dB. The sub band should then
        // drop by 3 × share dB.
        ASSERT_NEAR (squash.reductionDb.load(), 3.0f, 0.01f);
        EXPECT_NEAR (tone::toDb (tone::amplitudeAt (out.left, start, 20.0, fs) / idle), -3.0 * share, 0.05) << share;
    }
}

TEST (SquashCompressor, ViolenceAndModeGiveRatioKneeAndTimes)
{
    struct RatioCase { float violence; int mode; float ratio; };
    // Violence is clamped to 0..100 (-5 gives 2, 200 gives 20). Brit at 50 gives 12.545941 rather
    // than the linear 11.
    for (const auto& c : { RatioCase { 0.0f, 0, 2.0f }, RatioCase { 100.0f, 0, 20.0f }, RatioCase { -5.0f, 1, 2.0f },
                           RatioCase { 50.0f, 2, 12.545941f }, RatioCase { 100.0f, 2, 20.0f }, RatioCase { 200.0f, 1, 20.0f } })
        EXPECT_NEAR (SquashCompressor::ratioFor (c.violence, c.mode), c.ratio, 1.0e-4f) << c.violence << " mode " << c.mode;

    SquashCompressor squash;
    squash.prepare (fs, 512);
    EXPECT_EQ (squash.kneeDb, 6.0f);
    squash.setTiming (0.5f, 30.0f);
    EXPECT_FLOAT_EQ (squash.attackCoeff, onePoleCoefficient (0.0005, fs));
    // Switching mode re-derives the coefficients from the stored times. Brit halves the 0.5 ms
    // attack to 0.25 ms and turns the 30 ms release into 18 ms.
    squash.setMode (SquashCompressor::brit);
    EXPECT_EQ (squash.kneeDb, 0.0f);
    EXPECT_FLOAT_EQ (squash.attackCoeff, onePoleCoefficient (0.00025, fs));
    EXPECT_FLOAT_EQ (squash.releaseCoeff, onePoleCoefficient (0.018, fs));
    squash.setTiming (0.1f, 5.0f); // floors after the Brit factors
    // 0.1 ms halved is 0.05 ms, raised to the 0.1 ms floor. 5 ms becomes 3 ms, raised to the 5 ms
    // floor.
    EXPECT_FLOAT_EQ (squash.attackCoeff, onePoleCoefficient (0.0001, fs));
    EXPECT_FLOAT_EQ (squash.releaseCoeff, onePoleCoefficient (0.005, fs));
    // An out-of-range mode lands on Brit.
    squash.setMode (7);
    EXPECT_EQ (squash.squashMode, SquashCompressor::brit);
}

//==============================================================================
namespace
{
struct LoudRun
{
    drive::Stereo in, out;
    int lookahead = 0;
    float deepest = 0.0f;
};

// out starts as a copy of in and is processed in place one sample at a time. deepest starts at 0,
// so it stays 0 unless the limiter reports a negative reduction.
LoudRun runLoud (float amountDb, float ramp, const drive::Stereo& in)
{
    LoudLimiter loud;
    loud.prepare (512, 2, fs);
    loud.setAmount (amountDb);
    LoudRun r { in, in, loud.getLatencySamples(), 0.0f };
    for (size_t k = 0; k < in.left.size(); ++k)
    {
        float* ptrs[2] = { &r.out.left[k], &r.out.right[k] };
        loud.process (ptrs, 2, 0, ramp);
        r.deepest = std::min (r.deepest, loud.reductionDb.load());
    }
    return r;
}

std::vector<float> noisy (size_t length, uint32_t seed)
{
    // Fixed seeds make the noise the same on every run, so exact comparisons stay reproducible.
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, 0.1f);
    auto x = drive::sine (90.0, 0.4, length, fs);
    for (auto& v : x)
        v += d (rng);
    return x;
}
} // namespace

TEST (LoudLimiter, RampZeroIsTheInputOneLookaheadLate)
{
    const drive::Stereo in { noisy (4800, 1), noisy (4800, 2) };
    const auto r = runLoud (6.0f, 0.0f, in);
    // At 48 kHz the lookahead is 96 samples, and a ramp of 0 must give exactly the input that
    // late.
    ASSERT_EQ (r.lookahead, 96);
    for (size_t k = 0; k < in.left.size(); ++k)
    {
        const float l = k >= 96 ? in.left[k - 96] : 0.0f, rt = k >= 96 ? in.right[k - 96] : 0.0f;
        ASSERT_EQ (r.out.left[k], l) << k;
        ASSERT_EQ (r.out.right[k], rt) << k;
    }
}

// With A = 0 nothing is limited: the bands sum back to the crossovers' all-pass, DC-blocked and one
// lookahead late (a delayed peak can meet a ceiling that has decayed by 0.1 % since).
TEST (LoudLimiter, AmountZeroIsTheAllPassSumOneLookaheadLate)
{
    const drive::Stereo in { noisy (9600, 3), noisy (9600, 4) };
    const auto r = runLoud (0.0f, 1.0f, in);

    juce::dsp::LinkwitzRileyFilter<float> low, high;
    prepareCrossover (low, fs, 512, 2, 150.0f);
    prepareCrossover (high, fs, 512, 2, 3000.0f);
    float dcIn = 0.0f, dcOut = 0.0f;
    const float dc = busDcCoefficient (fs);
    for (size_t k = 0; k + 96 < in.left.size(); ++k)
    {
        float a = 0.0f, rest = 0.0f, b = 0.0f, c = 0.0f;
        // The reference mirrors the three bands: a 150 Hz split, then a 3 kHz split of the rest,
        // summed and DC-blocked. Only the left channel is checked.
        low.processSample (0, in.left[k], a, rest);
        high.processSample (0, rest, b, c);
        const float expected = blockDc (a + b + c, dcIn, dcOut, dc);
        ASSERT_NEAR (r.out.left[k + 96], expected, 1.0e-3f) << k;
    }
    EXPECT_EQ (r.deepest, 0.0f);
}

TEST (LoudLimiter, RaisesQuietMaterialByTheAmountWhilePeaksStay)
{
    const size_t loudPart = 24000, quietPart = 24000;
    // The first half at 0.8 tests that peaks stay put. The second half at 0.08 tests the 6 dB
    // lift.
    auto x = drive::sine (1000.0, 0.8, loudPart + quietPart, fs);
    for (size_t k = loudPart; k < x.size(); ++k)
        x[k] *= 0.1f;
    const auto r = runLoud (6.0f, 1.0f, drive::both (x));
    const auto untouched = runLoud (0.0f, 1.0f, drive::both (x));

    // Against the band sum without Loud: the crossovers' all-pass overshoots on the onset.
    float loudPeak = 0.0f, allPassPeak = 0.0f;
    for (size_t k = 0; k < loudPart; ++k)
    {
        loudPeak = std::max (loudPeak, std::abs (r.out.left[k]));
        allPassPeak = std::max (allPassPeak, std::abs (untouched.out.left[k]));
    }
    EXPECT_LT (loudPeak, allPassPeak * 1.01f);
    EXPECT_GT (loudPeak, allPassPeak * 0.95f);
    EXPECT_NEAR (r.deepest, -6.0f, 0.3f);

    // Measuring starts 4800 samples (100 ms) after the drop so the gain has settled before the
    // tone is fitted.
    const size_t quietStart = loudPart + 4800;
    const double gain = tone::amplitudeAt (r.out.left, quietStart, 1000.0, fs) / tone::amplitudeAt (x, quietStart, 1000.0, fs);
    EXPECT_NEAR (tone::toDb (gain), 6.0, 0.1);
}

//==============================================================================
TEST (BusLevelMatch, BringsTheBusBackWithinMinus20To18Db)
{
    struct Case { float postScale; float gain; };
    // Each case settles for 8 s and expects the inverse of the scale. 0.5 gives 2, while the
    // extreme scales stop at 8 (about +18 dB) and 0.1 (-20 dB).
    for (const auto& c : { Case { 0.0316f, 8.0f }, Case { 0.5f, 2.0f }, Case { 31.6f, 0.1f } })
    {
        LevelKeeper match;
        prepareBusLevelMatch (match, fs);
        float g = 1.0f;
        for (int k = 0; k < (int) (8.0 * fs); ++k)
            g = match.step (0.5f, 0.5f * c.postScale);
        EXPECT_NEAR (g, c.gain, 1.0e-3f * c.gain) << c.postScale;
    }

    LevelKeeper match;
    prepareBusLevelMatch (match, fs);
    for (int k = 0; k < (int) (8.0 * fs); ++k)
        match.step (0.5f, 0.01f);
    // The keeper must first reach its upper limit, so the silent run shows it returning to unity
    // gain.
    ASSERT_GT (match.gain, 7.9f);
    float g = 0.0f;
    for (int k = 0; k < (int) (20.0 * fs); ++k)
        g = match.step (0.5f, 0.0f); // the processing went silent; its 0.9 s average must empty first
    EXPECT_NEAR (g, 1.0f, 1.0e-3f);
}
