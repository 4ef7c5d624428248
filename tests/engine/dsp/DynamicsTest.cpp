/*
 * Drives the gate, ducker, compressor, transient shaper and look-ahead limiter one stereo sample
 * at a time through Frame, the way the chains call them. It checks sample-exact facts (hold
 * lengths, latencies, bit-exact bypass) and measured gains in dB, from single-frequency amplitudes
 * or RMS windows. Parameterised suites supply the sample rates, times and levels, with the
 * expected numbers worked out per case. Two cross-checks compare the limiter's sliding minimum
 * against a plain rescanning window, and its block call against per-sample calls on a twin
 * prepared identically.
 */
#include "engine/dsp/Dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Two channels driven one sample at a time, the way the chains call the modules.
    struct Frame
    {
        float l = 0.0f, r = 0.0f;
        // ptrs holds the addresses of this object's own l and r, so each test builds a fresh Frame
        // where it uses it and passes channels() straight to process.
        float* ptrs[2] = { &l, &r };
        float* const* channels() { return ptrs; }
    };

    // Amplitude of the component at frequency f in x[begin, end) (a whole number of periods).
    double amplitudeAt (const std::vector<float>& x, size_t begin, size_t end, double f, double fs)
    {
        // A single-bin DFT: the sum correlates x with a unit phasor turning at f, and 2|sum|/N is
        // the sine's peak amplitude. It is exact only over whole periods; a 960-sample window at
        // 48 kHz holds 2 periods of 100 Hz and 160 of 8 kHz.
        std::complex<double> sum;
        for (size_t n = begin; n < end; ++n)
            sum += (double) x[n] * std::polar (1.0, -2.0 * pi * f * (double) n / fs);
        return 2.0 * std::abs (sum) / (double) (end - begin);
    }

    // Amplitude ratio to dB: 0.01 gives -40, 0.5 about -6.02.
    double db (double x) { return 20.0 * std::log10 (x); }
} // namespace

//==============================================================================
// Gate: instant key envelopes and gain, a slow envelope that remembers the hit, so every sample
// at which the gain changes is where the hold logic put it.
struct GateHoldCase
{
    double fs;
    double holdS;
    int expectedHold;
};

class GateHold : public ::testing::TestWithParam<GateHoldCase> {};

// With threshold 20, ratio 4 and range 18, a key 40 dB down is fully beyond the threshold, so once
// the hold runs out the gain lands on the whole range, -18 dB.
TEST_P (GateHold, ClosesExactlyAfterHoldAndASingleHitReArmsIt)
{
    const auto param = GetParam();
    ExpanderGate gate;
    // The zero times give the instant envelopes the section comment relies on; the last argument
    // is the hold in seconds.
    gate.prepare (param.fs, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, param.holdS);
    gate.threshold = 20.0f;
    gate.ratio = 4.0f;
    gate.range = 18.0f;
    ASSERT_EQ (gate.holdLength, param.expectedHold);

    // The input is 1.0 on both channels, so the returned left sample is the gate's gain itself;
    // equal channels show one gain serves both.
    auto run = [&] (float key) {
        Frame f;
        f.l = f.r = 1.0f;
        gate.process (f.channels(), 2, 0, key);
        EXPECT_EQ (f.l, f.r);
        return f.l;
    };

    const float loud = 1.0f, quiet = 0.01f; // 40 dB down: beyond the 20 dB threshold
    // A hundred loud samples charge the slow envelope that remembers the hit, before any quiet
    // sample arrives.
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ (run (loud), 1.0f);

    const int hold = param.expectedHold;
    // Exactly hold quiet samples still pass at unity; the next one, checked below, is the first at
    // -18 dB, and the meter reports the same figure.
    for (int n = 0; n < hold; ++n)
        ASSERT_EQ (run (quiet), 1.0f) << "closed early at quiet sample " << n;
    EXPECT_NEAR (db (run (quiet)), -18.0, 1e-3);
    EXPECT_NEAR (gate.meter.load(), -18.0f, 1e-3f);

    // One sample above the threshold opens it again and restarts the whole hold.
    EXPECT_EQ (run (loud), 1.0f);
    for (int n = 0; n < hold; ++n)
        ASSERT_EQ (run (quiet), 1.0f) << "closed early after the re-arm, sample " << n;
    // After the re-arm, only the start of closing is checked: below 0.2, while the full range is
    // about 0.126.
    EXPECT_LT (run (quiet), 0.2f);
}

// Hold lengths follow from seconds times rate: 0 s gives 0, one sample period gives 1, 10 ms at 48
// kHz gives 480, and 5 ms at 44.1 kHz gives 220.5, expected as 220.
INSTANTIATE_TEST_SUITE_P (Dynamics, GateHold,
                          ::testing::Values (GateHoldCase { 48000.0, 0.0, 0 },
                                             GateHoldCase { 48000.0, 1.0 / 48000.0, 1 },
                                             GateHoldCase { 48000.0, 0.010, 480 },
                                             GateHoldCase { 44100.0, 0.005, 220 })); // 220.5: halves to even

// With threshold 0, any key level counts as below it. After a second of random keys the last gain
// must sit at -24 dB within 0.01.
TEST (ExpanderGate, ThresholdZeroTakesTheFullRangeWhateverTheKey)
{
    ExpanderGate gate;
    gate.prepare (48000.0, 0.0005, 0.05, 0.005, 2.0, 0.0002, 0.02, 0.01);
    gate.threshold = 0.0f;
    gate.range = 24.0f;

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);
    float last = 1.0f;
    for (int n = 0; n < 48000; ++n)
    {
        Frame f;
        f.l = f.r = 0.5f;
        gate.process (f.channels(), 2, 0, level (rng));
        // Dividing by the 0.5 input leaves the gain alone.
        last = f.l / 0.5f;
    }
    EXPECT_NEAR (db (last), -24.0, 0.01);
}

// A key of exactly 0 leaves both channels bit-exact, the meter at 0 dB and the hold counter full,
// so the hold still waits to be spent.
TEST (ExpanderGate, SilentKeyKeepsTheGateOpenAndTheHoldArmed)
{
    ExpanderGate gate;
    gate.prepare (48000.0, 0.0005, 0.05, 0.005, 2.0, 0.0002, 0.02, 0.01);
    gate.threshold = 20.0f;

    for (int n = 0; n < 4800; ++n)
    {
        Frame f;
        f.l = 0.25f;
        f.r = -0.75f;
        gate.process (f.channels(), 2, 0, 0.0f);
        ASSERT_EQ (f.l, 0.25f);
        ASSERT_EQ (f.r, -0.75f);
    }
    EXPECT_EQ (gate.meter.load(), 0.0f);
    EXPECT_EQ (gate.holdCount, gate.holdLength);
}

//==============================================================================
// Ducker: a decaying drum at the tune plus steady bleed in the highs. While the drum rings the
// highs pass; once it has died away they are cut by the amount, and the drum's band is left alone.
class DuckerCut : public ::testing::TestWithParam<float> {};

// The drum decays with a 0.15 s time constant. At 0.6 s its envelope is about 0.8·e^-4 ≈ 0.015,
// well under the 0.1 bleed, so the ducker should cut the highs by the full amount there, leave
// them alone at 5 ms and leave the drum's band alone throughout.
TEST_P (DuckerCut, CutsTheHighsOnceTheDrumDecaysAndLeavesTheLows)
{
    const double fs = 48000.0, drumHz = 100.0, bleedHz = 8000.0;
    const float amount = GetParam();

    BleedDucker ducker;
    ducker.prepare (512, 2, fs, drumHz);
    ducker.amount = amount;

    const size_t length = (size_t) (0.7 * fs);
    std::vector<float> in (length), out (length);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = (double) n / fs;
        in[n] = (float) (0.8 * std::exp (-t / 0.15) * std::sin (2 * pi * drumHz * t)
                         + 0.1 * std::sin (2 * pi * bleedHz * t));
        Frame f;
        f.l = f.r = in[n];
        ducker.process (f.channels(), 2, 0);
        EXPECT_EQ (f.l, f.r);
        out[n] = f.l;
    }

    // 20 ms windows: whole periods of both tones.
    const size_t w = (size_t) (0.02 * fs);
    // At 48 kHz the windows start at samples 240 and 28800 and span 960 samples each.
    const size_t ringing = (size_t) (0.005 * fs), decayed = (size_t) (0.6 * fs);

    // Each figure is an output-over-input amplitude ratio at one frequency, in dB, so the tone's
    // own decay cancels out.
    const double highWhileRinging = db (amplitudeAt (out, ringing, ringing + w, bleedHz, fs)
                                        / amplitudeAt (in, ringing, ringing + w, bleedHz, fs));
    const double highDecayed = db (amplitudeAt (out, decayed, decayed + w, bleedHz, fs)
                                   / amplitudeAt (in, decayed, decayed + w, bleedHz, fs));
    const double lowDecayed = db (amplitudeAt (out, decayed, decayed + w, drumHz, fs)
                                  / amplitudeAt (in, decayed, decayed + w, drumHz, fs));

    EXPECT_NEAR (highWhileRinging, 0.0, 0.1);
    EXPECT_NEAR (highDecayed, -amount, 0.2);
    EXPECT_NEAR (lowDecayed, 0.0, 0.2);
    // The meter must report the same cut the measurement found, within 0.05 dB.
    EXPECT_NEAR (ducker.meter.load(), -amount, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Dynamics, DuckerCut, ::testing::Values (6.0f, 12.0f, 20.0f));

// A steady tone at the tuned frequency alone: over one second the meter must never drop below
// -0.01 dB.
TEST (BleedDucker, SteadyToneAtTheTuneIsNeverDucked)
{
    const double fs = 48000.0;
    BleedDucker ducker;
    ducker.prepare (256, 2, fs, 180.0);
    ducker.amount = 20.0f;

    float lowestMeter = 0.0f;
    for (int n = 0; n < (int) fs; ++n)
    {
        Frame f;
        f.l = f.r = (float) (0.5 * std::sin (2 * pi * 180.0 * n / fs));
        ducker.process (f.channels(), 2, 0);
        lowestMeter = std::min (lowestMeter, ducker.meter.load());
    }
    EXPECT_GT (lowestMeter, -0.01f);
}

// Once the amount is zero the ducker must pass audio bit-exact and leave the meter at the last
// value it showed.
TEST (BleedDucker, ZeroAmountIsBitExactAndKeepsTheMeter)
{
    const double fs = 48000.0;
    BleedDucker ducker;
    ducker.prepare (256, 2, fs, 100.0);
    ducker.amount = 12.0f;

    // A decaying hit under steady bleed ducks first, so the meter holds a value to keep.
    for (int n = 0; n < (int) (0.6 * fs); ++n)
    {
        const double t = n / fs;
        Frame f;
        f.l = f.r = (float) (0.8 * std::exp (-t / 0.15) * std::sin (2 * pi * 100.0 * t)
                             + 0.1 * std::sin (2 * pi * 6000.0 * t));
        ducker.process (f.channels(), 2, 0);
    }
    const float meter = ducker.meter.load();
    // Ensures the first phase really ducked, deeper than 6 dB, so that keeping the meter is a
    // meaningful check.
    ASSERT_LT (meter, -6.0f);

    // Random stereo noise with different channels shows no processing reaches either one.
    ducker.amount = 0.0f;
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 4800; ++n)
    {
        Frame f;
        const float a = noise (rng), b = noise (rng);
        f.l = a;
        f.r = b;
        ducker.process (f.channels(), 2, 0);
        ASSERT_EQ (f.l, a);
        ASSERT_EQ (f.r, b);
    }
    EXPECT_EQ (ducker.meter.load(), meter);
}

//==============================================================================
// Compressor: a level held for 1 s, then a second level for 0.3 s; the gain is measured at the end.
struct CompressorCase
{
    // Label printed when a case fails.
    const char* what;
    float ratio;
    // Make-up in dB; the gain-reduction meter is expected to read amount minus the measured gain.
    float amount;
    float firstLevel;
    float secondLevel;
    double expectedGainDb;
};

class CompressorGain : public ::testing::TestWithParam<CompressorCase> {};

TEST_P (CompressorGain, MeasuredGain)
{
    const auto param = GetParam();
    const double fs = 48000.0;
    PeakCompressor comp;
    comp.prepare (fs, 0.001, 0.1, 0.005, 2.0);
    comp.ratio = param.ratio;
    comp.amount = param.amount;

    // in and out keep the last sample's values, so the gain is measured at the very end of the 1.3
    // s.
    float in = 0.0f, out = 0.0f;
    for (int n = 0; n < (int) (1.3 * fs); ++n)
    {
        in = n < (int) fs ? param.firstLevel : param.secondLevel;
        Frame f;
        f.l = in;
        // The right channel is the negated left; the output must keep that exact mirror, so both
        // channels get the same gain.
        f.r = -in;
        comp.process (f.channels(), 2, 0);
        ASSERT_EQ (f.l, -f.r);
        out = f.l;
    }
    EXPECT_NEAR (db (out / in), param.expectedGainDb, 0.01) << param.what;
    // For example, ratio 4 and amount 6 at the steady level give a measured 0 dB and a meter of 6
    // dB.
    EXPECT_NEAR (comp.gainReduction.load(), param.amount - param.expectedGainDb, 0.01) << param.what;
}

// Ratio 1 leaves make-up alone, even across a loud step. A level of 2e-4 sits below -60 dB and
// gets full make-up. At the held level, the amount is cancelled back to unity for both ratios. A
// drop from 0.5 to 0.05, 20 dB under, also gets full make-up.
INSTANTIATE_TEST_SUITE_P (
    Dynamics, CompressorGain,
    ::testing::Values (CompressorCase { "ratio 1: make-up only", 1.0f, 6.0f, 0.5f, 0.5f, 6.0 },
                       CompressorCase { "ratio 1, loud step up", 1.0f, 9.0f, 0.1f, 0.9f, 9.0 },
                       CompressorCase { "slow envelope below -60 dB", 4.0f, 6.0f, 2.0e-4f, 2.0e-4f, 6.0 },
                       CompressorCase { "at the slow level: unity", 4.0f, 6.0f, 0.5f, 0.5f, 0.0 },
                       CompressorCase { "at the slow level, ratio 2", 2.0f, 10.0f, 0.25f, 0.25f, 0.0 },
                       CompressorCase { "decay 20 dB under: full make-up", 4.0f, 6.0f, 0.5f, 0.05f, 6.0 }));

// Half a second at 0.5 and half at 0.9 must leave more than 0.5 dB on the meter, which then
// survives the zero-amount call unchanged.
TEST (PeakCompressor, ZeroAmountDoesNothingAndKeepsTheMeter)
{
    PeakCompressor comp;
    comp.prepare (48000.0, 0.001, 0.1, 0.005, 2.0);
    comp.ratio = 4.0f;
    comp.amount = 6.0f;
    for (int n = 0; n < 48000; ++n)
    {
        Frame f;
        f.l = f.r = n < 24000 ? 0.5f : 0.9f;
        comp.process (f.channels(), 2, 0);
    }
    const float meter = comp.gainReduction.load();
    ASSERT_GT (meter, 0.5f);

    comp.amount = 0.0f;
    Frame f;
    f.l = 0.3f;
    f.r = -0.2f;
    comp.process (f.channels(), 2, 0);
    EXPECT_EQ (f.l, 0.3f);
    EXPECT_EQ (f.r, -0.2f);
    EXPECT_EQ (comp.gainReduction.load(), meter);
}

//==============================================================================
namespace
{
    // A hit: a short rise and an exponential decay of a low sine with some noise on top.
    std::vector<float> makeHit (double fs, double seconds, double decayS, uint32_t seed)
    {
        // Seeded, so each test's hit is the same on every run.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        std::vector<float> x ((size_t) (seconds * fs));
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double t = (double) n / fs;
            // A linear rise over 0.5 ms (22 samples at 44.1 kHz) times an exponential decay.
            const double env = std::min (1.0, t / 0.0005) * std::exp (-t / decayS);
            // A 70 Hz sine plus noise at 0.3 of its amplitude, all scaled by 0.7.
            x[n] = (float) (0.7 * env * (std::sin (2 * pi * 70.0 * t) + 0.3 * noise (rng)));
        }
        return x;
    }

    double rms (const std::vector<float>& x, size_t begin, size_t end)
    {
        double s = 0.0;
        for (size_t n = begin; n < end; ++n)
            s += (double) x[n] * x[n];
        // Root mean square over [begin, end); the range must not be empty.
        return std::sqrt (s / (double) (end - begin));
    }
} // namespace

// Right after prepare, with no shape set, the shaper must be neutral: both channels come back
// bit-exact.
TEST (TransientShaper, NeutralAfterPrepareAndOneChannelTouchesOnlyChannelZero)
{
    const double fs = 44100.0;
    const auto hit = makeHit (fs, 0.3, 0.08, 3);

    TransientShaper shaper;
    shaper.prepare (fs, 22.73736813724629);
    for (size_t n = 0; n < hit.size(); ++n)
    {
        Frame f;
        f.l = hit[n];
        f.r = -0.5f * hit[n];
        shaper.process (f.channels(), 2, 0);
        ASSERT_EQ (f.l, hit[n]);
        ASSERT_EQ (f.r, -0.5f * hit[n]);
    }

    // reset before the second run, so the envelopes left by the neutral run do not carry over.
    shaper.reset();
    shaper.setShape (0.9);
    bool changed = false;
    for (size_t n = 0; n < hit.size(); ++n)
    {
        Frame f;
        f.l = hit[n];
        f.r = 0.123f;
        // With one channel only channel 0 is processed, so the right sample must stay 0.123 while
        // the left changes somewhere in the hit.
        shaper.process (f.channels(), 1, 0);
        changed = changed || f.l != hit[n];
        ASSERT_EQ (f.r, 0.123f);
    }
    EXPECT_TRUE (changed);
}

// Linked, the pair of envelopes follows the larger magnitude, which is 0 when no channel is there:
// a call without channels still moves the bank whose turn it is towards silence.
TEST (TransientShaper, LinkedCallWithoutChannelsDecaysTheEnvelopes)
{
    TransientShaper shaper;
    shaper.prepare (44100.0, 22.73736813724629);
    // Linked mode makes both channels follow one envelope pair built from the larger magnitude.
    shaper.linkChannels = 1;
    shaper.setShape (0.5);

    // Eight loud samples charge the envelopes so that a decay is measurable.
    for (int n = 0; n < 8; ++n)
    {
        Frame f;
        f.l = 0.8f;
        f.r = -0.4f;
        shaper.process (f.channels(), 2, 0);
    }

    for (int n = 0; n < 4; ++n)
    {
        // The bank whose turn it is is bankA when phase is 1 and bankB otherwise; the copy is
        // taken before the call.
        const auto before = shaper.phase == 1 ? shaper.bankA : shaper.bankB;
        const uint8_t phase = shaper.phase;
        // No channels, so the linked magnitude is 0. Each call must flip phase and move that
        // bank's fast and slow envelopes one step towards 0 with their own constants.
        shaper.process (nullptr, 0, 0);
        const auto& after = phase == 1 ? shaper.bankA : shaper.bankB;
        EXPECT_NE (shaper.phase, phase);
        EXPECT_EQ (after.fastEnv[0], TransientShaper::step (before.fastEnv[0], 0.0, shaper.baseConstant));
        EXPECT_EQ (after.slowEnv[0], TransientShaper::step (before.slowEnv[0], 0.0, shaper.followerConstant));
        EXPECT_LT (after.fastEnv[0], before.fastEnv[0]);
    }

    // Unlinked there is no channel to follow: only the turn passes.
    shaper.linkChannels = 0;
    // Unlinked with no channels, no envelope of either bank may move.
    const auto a = shaper.bankA, b = shaper.bankB;
    shaper.process (nullptr, 0, 0);
    EXPECT_EQ (shaper.bankA.fastEnv[0], a.fastEnv[0]);
    EXPECT_EQ (shaper.bankB.fastEnv[0], b.fastEnv[0]);
    EXPECT_EQ (shaper.bankA.fastEnv[1], a.fastEnv[1]);
    EXPECT_EQ (shaper.bankB.slowEnv[0], b.slowEnv[0]);
}

struct ShapeCase
{
    double d;
    bool moreAttack;
};

class ShaperDirection : public ::testing::TestWithParam<ShapeCase> {};

// The attack window is the first 5 ms (220 samples at 44.1 kHz) and the tail runs 100 to 250 ms
// (samples 4410 to 11025). shapeDb is the attack gain minus the tail gain: positive shapes must
// exceed +3 dB, negative ones must fall below -3 dB.
TEST_P (ShaperDirection, PositiveShapeRaisesTheAttackNegativeRaisesTheSustain)
{
    const auto param = GetParam();
    const double fs = 44100.0;
    const auto hit = makeHit (fs, 0.3, 0.08, 4);

    TransientShaper shaper;
    shaper.prepare (fs, 433.7654689026435);
    shaper.setShape (param.d);
    std::vector<float> out (hit.size());
    for (size_t n = 0; n < hit.size(); ++n)
    {
        Frame f;
        f.l = f.r = hit[n];
        shaper.process (f.channels(), 2, 0);
        out[n] = f.l;
    }

    const auto ms = [fs] (double t) { return (size_t) (t * 0.001 * fs); };
    const double attackDb = db (rms (out, 0, ms (5)) / rms (hit, 0, ms (5)));
    const double tailDb = db (rms (out, ms (100), ms (250)) / rms (hit, ms (100), ms (250)));
    const double shapeDb = attackDb - tailDb;
    EXPECT_GT (param.moreAttack ? shapeDb : -shapeDb, 3.0) << "attack " << attackDb << " dB, tail " << tailDb << " dB";
}

INSTANTIATE_TEST_SUITE_P (Dynamics, ShaperDirection,
                          ::testing::Values (ShapeCase { 0.85, true }, ShapeCase { 0.5, true },
                                             ShapeCase { -0.62, false }, ShapeCase { -0.95, false }));

// Linked, both channels must get one gain, even though the right is a quieter copy one sample
// behind.
TEST (TransientShaper, LinkedChannelsShareOneGain)
{
    const double fs = 44100.0;
    const auto hit = makeHit (fs, 0.2, 0.05, 5);
    TransientShaper shaper;
    shaper.prepare (fs, 22.73736813724629);
    shaper.linkChannels = 1;
    shaper.setShape (0.8);

    double largestGain = 0.0;
    for (size_t n = 1; n < hit.size(); ++n)
    {
        Frame f;
        f.l = hit[n];
        f.r = 0.25f * hit[n - 1]; // quieter and out of step: its own envelope would differ
        const float l = f.l, r = f.r;
        shaper.process (f.channels(), 2, 0);
        // Ratios are compared only where both inputs exceed 1e-3, so tiny samples do not blow up
        // the division; the tolerance is relative to the gain.
        if (std::abs (l) > 1e-3f && std::abs (r) > 1e-3f)
        {
            EXPECT_NEAR (f.l / l, f.r / r, 1e-5 * std::abs (f.l / l));
            largestGain = std::max (largestGain, (double) (f.l / l));
        }
    }
    // A largest gain above 1.5 shows the attack was actually boosted, so the shared-gain check did
    // not pass on a neutral shaper.
    EXPECT_GT (largestGain, 1.5);
}

//==============================================================================
// Limiter.
struct LimiterCase
{
    double fs;
    double lookaheadS;
    double attackS;
    double releaseS;
    float ceiling;
};

class LimiterCeiling : public ::testing::TestWithParam<LimiterCase> {};

// Ten seconds of noise peaking at 4.0, so the output must never exceed the ceiling. Its peak must
// still reach above 90 % of it, and the meter must go below -6 dB.
TEST_P (LimiterCeiling, NeverExceedsTheCeilingOnTenSecondsOfLoudNoise)
{
    const auto param = GetParam();
    LookaheadLimiter limiter;
    limiter.prepare (param.fs, param.lookaheadS, param.attackS, param.releaseS);
    limiter.ceiling = param.ceiling;

    std::mt19937 rng (6);
    std::uniform_real_distribution<float> noise (-4.0f, 4.0f); // peaks at +12 dBFS
    float largest = 0.0f, lowestMeter = 0.0f;
    for (int n = 0; n < (int) (10.0 * param.fs); ++n)
    {
        Frame f;
        f.l = noise (rng);
        f.r = noise (rng);
        limiter.process (f.channels(), 2, 0);
        largest = std::max ({ largest, std::abs (f.l), std::abs (f.r) });
        lowestMeter = std::min (lowestMeter, limiter.meter.load());
    }
    EXPECT_LE (largest, param.ceiling);
    EXPECT_GT (largest, 0.9f * param.ceiling);
    EXPECT_LT (lowestMeter, -6.0f);
}

// The middle case has zero attack and release times and a ceiling of 0.5.
INSTANTIATE_TEST_SUITE_P (Dynamics, LimiterCeiling,
                          ::testing::Values (LimiterCase { 48000.0, 0.002, 0.0005, 0.06, 1.0f },
                                             LimiterCase { 44100.0, 0.005, 0.0, 0.0, 0.5f },
                                             LimiterCase { 96000.0, 0.001, 0.002, 0.2, 0.891f }));

struct LatencyCase
{
    double fs;
    double lookaheadS;
    int expected;
};

class LimiterLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (LimiterLatency, DelaysByExactlyTheLookaheadAlsoAfterReset)
{
    const auto param = GetParam();
    LookaheadLimiter limiter;
    limiter.prepare (param.fs, param.lookaheadS, 0.0005, 0.06);
    ASSERT_EQ (limiter.getLatencySamples(), param.expected);

    // Leave loud audio and a pulled-down gain behind; reset must clear both.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-3.0f, 3.0f);
    for (int n = 0; n < 1000; ++n)
    {
        Frame f;
        f.l = noise (rng);
        f.r = noise (rng);
        limiter.process (f.channels(), 2, 0);
    }
    // reset must empty the delay and bring the gain back to 1. Otherwise the impulses below would
    // come out mixed with old noise or scaled down.
    limiter.reset();

    const int length = param.expected + 50;
    for (int n = 0; n < length; ++n)
    {
        Frame f;
        // Impulses on the left at sample 0 and the right at sample 3 are below the 1.0 ceiling.
        // Each must appear unchanged exactly latency samples later, with every other output 0.
        f.l = n == 0 ? 0.5f : 0.0f;
        f.r = n == 3 ? -0.75f : 0.0f;
        limiter.process (f.channels(), 2, 0);
        EXPECT_EQ (f.l, n == param.expected ? 0.5f : 0.0f) << "sample " << n;
        EXPECT_EQ (f.r, n == param.expected + 3 ? -0.75f : 0.0f) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Dynamics, LimiterLatency,
                          ::testing::Values (LatencyCase { 48000.0, 0.002, 96 },
                                             LatencyCase { 44100.0, 0.0015, 66 },
                                             LatencyCase { 96000.0, 0.0001, 10 },
                                             LatencyCase { 48000.0, 0.0, 1 }));

namespace
{
    // The window minimum found by overwriting and rescanning, as a plain reference.
    struct RescanWindow
    {
        // A circular window of target gains, filled with 1 (no limiting) until real targets
        // arrive.
        std::vector<float> window;
        int index = 0, minIndex = 0;
        float minimum = 1.0f;

        explicit RescanWindow (int length) : window ((size_t) length, 1.0f) {}

        // Writes the target into the oldest slot and returns the window minimum. A full rescan
        // happens only when the slot being overwritten held the current minimum and the new target
        // is larger.
        float push (float target)
        {
            window[(size_t) index] = target;
            // Using <= moves minIndex to the newest equal value, so the minimum stays known until
            // that last copy is overwritten.
            if (target <= minimum)
            {
                minimum = target;
                minIndex = index;
            }
            else if (minIndex == index)
            {
                minIndex = 0;
                minimum = window[0];
                for (int k = 1; k < (int) window.size(); ++k)
                    if (window[(size_t) k] < minimum)
                    {
                        minimum = window[(size_t) k];
                        minIndex = k;
                    }
            }
            // The index wraps after length pushes, so a target stays in the window for exactly
            // length samples.
            index = (index + 1) % (int) window.size();
            return minimum;
        }
    };
} // namespace

// The window is as long as the latency, 96 samples here. The target for each sample is ceiling
// over the larger channel peak when that peak is above the ceiling, and 1 otherwise.
TEST (LookaheadLimiter, WindowMinimumMatchesAFullRescan)
{
    const double fs = 48000.0;
    LookaheadLimiter limiter;
    limiter.prepare (fs, 0.002, 0.0005, 0.06);
    limiter.ceiling = 0.8f;
    RescanWindow reference (limiter.getLatencySamples());

    std::mt19937 rng (8);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < (int) fs; ++n)
    {
        // Decaying loud tails (the minimum leaves the window on every sample), noise bursts and
        // stretches below the ceiling.
        const double t = std::fmod ((double) n / fs, 0.25);
        // A decay from 6.0 with a 30 ms time constant restarts every 0.25 s. Each target is larger
        // than the last, so the minimum leaves the window on every sample.
        const float decay = (float) (6.0 * std::exp (-t / 0.03));
        // In each 12000-sample stretch the first 9000 samples are the decay and the last 3000 are
        // noise up to 1.5.
        const float x = n % 12000 < 9000 ? decay : 1.5f * noise (rng);
        Frame f;
        f.l = x;
        f.r = 0.5f * noise (rng);
        const float peak = std::max (std::abs (f.l), std::abs (f.r));
        const float expected = reference.push (peak > limiter.ceiling ? limiter.ceiling / peak : 1.0f);
        limiter.process (f.channels(), 2, 0);
        ASSERT_EQ (limiter.minimum, expected) << "sample " << n;
    }
}

struct SinglePeakCase
{
    double attackS;
    double releaseS;
};

class LimiterSinglePeak : public ::testing::TestWithParam<SinglePeakCase> {};

TEST_P (LimiterSinglePeak, HoldsThePeakTargetForExactlyLThenRecoversAtTheRelease)
{
    const auto param = GetParam();
    LookaheadLimiter limiter;
    limiter.prepare (48000.0, 0.002, param.attackS, param.releaseS);
    limiter.ceiling = 1.0f;
    const int window = limiter.getLatencySamples();

    float previousGain = 1.0f;
    for (int n = 0; n < 3 * window; ++n)
    {
        Frame f;
        f.l = n == 0 ? 2.0f : 0.0f;
        limiter.process (f.channels(), 1, 0);
        ASSERT_LE (std::abs (f.l), 1.0f) << "sample " << n;
        // The delayed peak comes out at sample window; it must be limited to at most 1 yet stay
        // above 0.99.
        if (n == window)
        {
            EXPECT_GT (f.l, 0.99f);
        }

        ASSERT_EQ (limiter.minimum, n < window ? 0.5f : 1.0f) << "sample " << n;
        if (n >= window)
        {
            const float expected = (previousGain - 1.0f) * limiter.release + 1.0f;
            ASSERT_FLOAT_EQ (limiter.gain, expected) << "sample " << n;
        }
        previousGain = limiter.gain;
    }
}

// The second case uses zero attack and release times.
INSTANTIATE_TEST_SUITE_P (Dynamics, LimiterSinglePeak,
                          ::testing::Values (SinglePeakCase { 0.0005, 0.06 }, SinglePeakCase { 0.0, 0.0 }));

// The chains call the limiter once per sub-block with its switch: the same samples, state and
// meter as sample by sample through process or processAtRest, across switches and block sizes.
TEST (LookaheadLimiter, BlockCallMatchesSampleBySample)
{
    const double fs = 48000.0;
    LookaheadLimiter block, single;
    for (auto* l : { &block, &single })
    {
        l->prepare (fs, 0.002, 0.0005, 0.06);
        l->ceiling = 0.7f;
    }

    std::mt19937 rng (21);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // Sizes include 0, so empty sub-blocks must also leave the state in step.
    std::uniform_int_distribution<int> sizes (0, 700);
    std::vector<float> a[2], b[2];
    for (int round = 0; round < 60; ++round)
    {
        const int n = sizes (rng);
        // Every fifth round, counting from round 3, runs with the switch off, through
        // processAtRest on the twin. Every seventh round is loud (×3) to force limiting, and
        // rounds where round % 11 == 5 are mono.
        const bool on = round % 5 != 3;
        for (int c = 0; c < 2; ++c)
        {
            a[c].resize ((size_t) n);
            for (auto& x : a[c])
                x = (round % 7 == 0 ? 3.0f : 0.9f) * noise (rng);
            b[c] = a[c];
        }
        float* pa[2] = { a[0].data(), a[1].data() };
        float* pb[2] = { b[0].data(), b[1].data() };
        // In mono rounds both limiters leave channel 1 alone, so comparing whole buffers still
        // holds.
        const int channels = round % 11 == 5 ? 1 : 2;

        block.processBlock (pa, channels, 0, n, on);
        for (int i = 0; i < n; ++i)
        {
            if (on)
                single.process (pb, channels, i);
            else
                single.processAtRest (pb, channels, i);
        }

        SCOPED_TRACE (round);
        // Samples, gain, window minimum and meter must match exactly, not within a tolerance.
        ASSERT_EQ (a[0], b[0]);
        ASSERT_EQ (a[1], b[1]);
        ASSERT_EQ (block.gain, single.gain);
        ASSERT_EQ (block.minimum, single.minimum);
        ASSERT_EQ (block.meter.load(), single.meter.load());
    }
}
