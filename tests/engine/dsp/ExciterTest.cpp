/*
 * Tests the exciter, the onset detector, the attack click and the sigh generator with GoogleTest.
 * The file-local helpers build sines, seeded noise and decaying drum-like hits, and measure one
 * frequency with a single-bin DFT. The exciter tests push mono blocks through excite(), which
 * returns only what the exciter added. The detector tests set the envelope coefficients to 0 or 1
 * so each hit can be predicted to the sample. Fixtures call SetUp() again inside loops to restore
 * state between cases, so every per-case field is set after each SetUp().
 */
#include "engine/dsp/Exciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Phase starts at zero on sample 0, and each sample is amplitude * sin(2 pi freq n / fs),
    // computed in double before the cast to float.
    std::vector<float> sine (double freq, double fs, float amplitude, int length)
    {
        std::vector<float> x ((size_t) length);
        for (int n = 0; n < length; ++n)
            x[(size_t) n] = amplitude * (float) std::sin (2.0 * pi * freq * n / fs);
        return x;
    }

    // The generator is seeded, so a given seed always yields the same block; the zero-amount test
    // relies on this to feed identical input to two exciters.
    std::vector<float> noise (int length, unsigned seed, float amplitude)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        std::vector<float> x ((size_t) length);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    // Amplitude of the component at freq over [start, start + length), which must hold whole periods.
    double toneAmplitude (const std::vector<double>& x, int start, int length, double freq, double fs)
    {
        // Correlates the window with a cosine and a sine at freq; 2 / length scales the magnitude
        // so a pure sine of amplitude A returns A. For example, 3000 Hz at 48 kHz over 9600
        // samples is exactly 600 periods.
        double re = 0.0, im = 0.0;
        for (int n = start; n < start + length; ++n)
        {
            // The phase uses the absolute index n, not n - start; only the magnitude is returned,
            // so the starting phase has no effect.
            const double w = 2.0 * pi * freq * n / fs;
            re += x[(size_t) n] * std::cos (w);
            im += x[(size_t) n] * std::sin (w);
        }
        return 2.0 * std::sqrt (re * re + im * im) / length;
    }

    // Runs a mono signal through the exciter and returns what it added.
    std::vector<double> excite (Exciter& exciter, const std::vector<float>& input)
    {
        // Each sample goes through process() alone at index 0 of a one-channel array. The
        // difference is taken in double, so a sample the exciter leaves untouched gives exactly 0.
        std::vector<double> added (input.size());
        for (size_t n = 0; n < input.size(); ++n)
        {
            float x = input[n];
            float* ch[] = { &x };
            exciter.process (ch, 1, 0);
            added[n] = (double) x - (double) input[n];
        }
        return added;
    }

    // A decaying low tone, the shape of a drum hit.
    void addHit (std::vector<float>& x, int start, double freq, double fs, float amplitude, double decaySeconds)
    {
        // Adds onto whatever x already holds, up to the end of the buffer, so two calls give two
        // overlapping hits.
        for (int n = start; n < (int) x.size(); ++n)
        {
            const double t = (n - start) / fs;
            x[(size_t) n] += amplitude * (float) (std::sin (2.0 * pi * freq * t) * std::exp (-t / decaySeconds));
        }
    }
}

//==============================================================================
// The added harmonics keep the same balance against the input whatever its level.
TEST (Exciter, HarmonicBalanceIndependentOfLevel)
{
    const double fs = 48000.0, f = 3000.0;
    // Measuring only from 0.5 s leaves the envelopes time to settle. The 6 and 9 kHz harmonics
    // also fit whole periods (1200 and 1800) in the 9600-sample window.
    const int length = 48000, start = 24000, window = 9600;    // 600 whole periods after 0.5 s
    const double harmonics[] = { 2 * f, 3 * f };
    double ratioDb[2][2] {};
    // The levels are 20 dB apart. Equal ratios in dB mean the added harmonics scale in proportion
    // to the input.
    const float levels[] = { 0.01f, 0.1f };    // -40 and -20 dBFS

    for (int l = 0; l < 2; ++l)
    {
        Exciter exciter;
        exciter.prepare (fs, 2200.0, 7000.0);
        exciter.amount = 4.8f;
        const auto added = excite (exciter, sine (f, fs, levels[l], length));
        // Each ratio is the harmonic's amplitude relative to the input level, in dB.
        for (int h = 0; h < 2; ++h)
            ratioDb[l][h] = 20.0 * std::log10 (toneAmplitude (added, start, window, harmonics[h], fs) / levels[l]);
    }

    for (int h = 0; h < 2; ++h)
    {
        // The -60 dB floor makes sure harmonics are actually added; two negligible ratios would
        // otherwise pass the near-equality check.
        EXPECT_GT (ratioDb[0][h], -60.0) << "harmonic " << h + 2;
        EXPECT_NEAR (ratioDb[0][h], ratioDb[1][h], 1.0) << "harmonic " << h + 2;
    }
}

TEST (Exciter, ZeroAmountPassesSignalAndResetsOnce)
{
    const double fs = 44100.0;
    const auto first = noise (3000, 1, 0.5f);
    const auto second = noise (3000, 2, 0.5f);

    Exciter exciter;
    exciter.prepare (fs, 2200.0, 7000.0);
    exciter.amount = 3.0f;
    // Running at amount 3 first leaves the envelope and filters in a non-zero state before the
    // bypass.
    excite (exciter, first);
    EXPECT_TRUE (exciter.active);

    exciter.amount = 0.0f;
    // The same block at zero amount must add exactly nothing on every sample, not merely something
    // small.
    const auto bypassed = excite (exciter, first);
    for (double d : bypassed)
        ASSERT_EQ (d, 0.0);
    EXPECT_FALSE (exciter.active);
    EXPECT_EQ (exciter.env, 0.0f);

    // Raised again it starts exactly as a freshly prepared exciter.
    exciter.amount = 3.0f;
    // Comparing with exact equality against a newly prepared exciter shows that nothing left over
    // from the earlier run affects the resumed output.
    Exciter fresh;
    fresh.prepare (fs, 2200.0, 7000.0);
    fresh.amount = 3.0f;
    const auto resumed = excite (exciter, second);
    const auto expected = excite (fresh, second);
    for (size_t n = 0; n < expected.size(); ++n)
        ASSERT_EQ (resumed[n], expected[n]) << n;
}

TEST (Exciter, SilentBandAddsNothing)
{
    Exciter exciter;
    exciter.prepare (48000.0, 2200.0, 7000.0);
    exciter.amount = 4.8f;

    // Zero-initialised buffers; process(ch, 2, i) works in place on sample i of both channels.
    float left[256] {}, right[256] {};
    float* ch[] = { left, right };
    for (int i = 0; i < 256; ++i)
        exciter.process (ch, 2, i);

    EXPECT_EQ (exciter.env, 0.0f);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (left[i], 0.0f) << i;
        ASSERT_EQ (right[i], 0.0f) << i;
    }
}

//==============================================================================
// A detector whose fast envelope is the level itself, whose middle envelope stays 0 and whose slow
// envelope stays at 1, so the hit logic can be timed to the sample.
class OnsetDetectorTiming : public ::testing::Test
{
protected:
    OnsetDetector d;

    // A coefficient of 0 makes an envelope equal to its input on every sample, and a coefficient
    // of 1 freezes it. The slow envelope therefore stays at the 1 set below, so peak / slow is the
    // peak itself.
    void SetUp() override
    {
        d.fastAttack = d.fastRelease = 0.0f;
        d.midAttack = d.midRelease = 1.0f;
        d.slowAttack = d.slowRelease = 1.0f;
        d.keyFastAttack = d.keyFastRelease = 0.0f;
        d.keySlowAttack = d.keySlowRelease = 0.0f;
        d.historyDelay = 3;
        d.clearState();
        d.slowEnv = 1.0f;
    }

    struct Hit { int sample; float strength; };

    // level and key pulses (one sample each); returns every reported hit.
    std::vector<Hit> run (const std::vector<std::pair<int, float>>& pulses, const std::vector<int>& keyPulses, int length)
    {
        std::vector<Hit> hits;
        for (int n = 0; n < length; ++n)
        {
            // The level is zero except on pulse samples, so with zero fast coefficients the fast
            // envelope is a one-sample pulse.
            float level = 0.0f;
            for (auto& p : pulses)
                if (p.first == n)
                    level = p.second;
            float key = 0.0f;
            for (int k : keyPulses)
                if (k == n)
                    key = 1.0f;
            // A negative return means no hit; otherwise it is the hit's strength.
            const float s = d.process (level, key);
            if (s >= 0.0f)
                hits.push_back ({ n, s });
        }
        return hits;
    }
};

TEST_F (OnsetDetectorTiming, HoldAndRefractoryToTheSample)
{
    struct Case
    {
        const char* name;
        int hold, refractory;
        bool keyed;
        std::vector<std::pair<int, float>> pulses;
        std::vector<int> keyPulses;
        std::vector<int> expected;
    };

    // A report comes on onset + hold - 1, so the onset at 10 with hold 5 reports at 14. Pulses up
    // to 34 fall within the 20-sample refractory after 14, and 35 reports at 39. In keyed mode, 18
    // is only 8 samples after the report at 10 and is ignored. At 26, a key at 25 or 23 lets the
    // hit through, while a key at 21 is too old.
    const Case cases[] = {
        { "hold 1 reports on the onset", 1, 5, false, { { 10, 1.0f } }, {}, { 10 } },
        { "pulses during hold and refractory ignored", 5, 20, false,
          { { 10, 1.0f }, { 12, 1.0f }, { 30, 1.0f }, { 34, 1.0f }, { 35, 1.0f } }, {}, { 14, 39 } },
        { "unkeyed ignores a key", 1, 20, false, { { 10, 1.0f }, { 26, 1.0f } }, { 25 }, { 10 } },
        { "keyed re-trigger after gap with recent key", 1, 20, true,
          { { 10, 1.0f }, { 18, 1.0f }, { 26, 1.0f } }, { 17, 25 }, { 10, 26 } },
        { "keyed needs the key", 1, 20, true, { { 10, 1.0f }, { 26, 1.0f } }, {}, { 10 } },
        { "keyed key too old", 1, 20, true, { { 10, 1.0f }, { 26, 1.0f } }, { 21 }, { 10 } },
        { "keyed key just recent enough", 1, 20, true, { { 10, 1.0f }, { 26, 1.0f } }, { 23 }, { 10, 26 } },
    };

    for (const auto& c : cases)
    {
        SetUp();
        d.holdLength = c.hold;
        d.refractoryLength = c.refractory;
        d.keyed = c.keyed;
        d.minKeyGap = 8;    // a keyed hit may follow from 9 samples after the last report
        d.maxQuiet = 4;     // with a key onset at most 3 samples old

        const auto hits = run (c.pulses, c.keyPulses, 100);
        std::vector<int> samples;
        for (auto& h : hits)
            samples.push_back (h.sample);
        EXPECT_EQ (samples, c.expected) << c.name;
    }
}

TEST_F (OnsetDetectorTiming, StrengthFollowsPeakOverSlowLevel)
{
    struct Case { float amplitude; float expected; };
    // rel = peak / slow; t = (rel - 0.35) / 0.4; strength = t^2 (3 - 2 t).
    const Case cases[] = { { 1.0f, 1.0f }, { 0.55f, 0.5f }, { 0.3f, 0.0f }, { 3.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SetUp();
        d.holdLength = 3;
        d.refractoryLength = 10;
        // Onset at 5 with hold 3 reports at 7, with the peak taken from sample 6. For amplitude
        // 0.55: rel = 0.55, t = 0.5, strength = 0.25 * 2 = 0.5. At 0.3, t is negative and strength
        // is 0, but a hit is still reported.
        const auto hits = run ({ { 5, c.amplitude * 0.5f }, { 6, c.amplitude } }, {}, 20);
        ASSERT_EQ (hits.size(), 1u) << c.amplitude;
        EXPECT_EQ (hits[0].sample, 7);
        EXPECT_NEAR (hits[0].strength, c.expected, 1.0e-5f) << c.amplitude;
    }
}

TEST_F (OnsetDetectorTiming, HistoryModeNeedsARiseOverTheRecentPast)
{
    // hold and refractory are set here, and again after the SetUp() below, because SetUp() leaves
    // them alone.
    d.holdLength = 1;
    d.refractoryLength = 2;

    // A held level re-triggers the ratio test after every refractory period, the history test once.
    d.historyMode = false;
    int ratioHits = 0;
    // A level held at 0.5 from sample 10 reports at 10, 13, ..., 37 with hold 1 and refractory 2,
    // which is 10 hits.
    for (int n = 0; n < 40; ++n)
        ratioHits += d.process (n >= 10 ? 0.5f : 0.0f, -1.0f) >= 0.0f;

    SetUp();
    d.holdLength = 1;
    d.refractoryLength = 2;
    // With historyDelay 3, the level three samples back is already 0.5 after sample 13, so no
    // further rise is seen.
    d.historyMode = true;
    std::vector<int> historyHits;
    for (int n = 0; n < 40; ++n)
        if (d.process (n >= 10 ? 0.5f : 0.0f, -1.0f) >= 0.0f)
            historyHits.push_back (n);

    EXPECT_EQ (ratioHits, 10);
    EXPECT_EQ (historyHits, std::vector<int> { 10 });
}

//==============================================================================
class AttackClickTest : public ::testing::Test
{
protected:
    static constexpr double fs = 48000.0;
    AttackClick click;
    std::vector<float> input;

    void SetUp() override
    {
        // decayCoeff is a one-pole factor for an 8.1 ms time constant, and drive is 24 dB (about
        // 15.85 linear). The two hits are 12000 samples (0.25 s) apart.
        click.prepare (fs, 500.0, 5000.0, 110.0, 1500.0);
        click.decayCoeff = std::exp (-1.0f / (0.0081f * (float) fs));
        click.drive = std::pow (10.0f, 24.0f / 20.0f);
        input.assign (24000, 0.0f);
        addHit (input, 2000, 110.0, fs, 0.8f, 0.08);
        addHit (input, 14000, 110.0, fs, 0.8f, 0.08);
    }

    struct Result
    {
        std::vector<float> output;
        std::vector<int> holdStarts, reports;
        float maxMeter = 0.0f;
    };

    Result run()
    {
        Result r;
        r.output = input;
        for (int n = 0; n < (int) input.size(); ++n)
        {
            float* ch[] = { r.output.data() + n };
            click.process (ch, 1, 0);
            // holdCount equal to holdLength - 1 marks the first hold sample.
            if (click.onset.holdCount == click.onset.holdLength - 1)
                r.holdStarts.push_back (n);
            // A report is recorded only on the first sample of this state, so a state that lasts
            // several samples is counted once.
            if (click.onset.refractoryCount == click.onset.refractoryLength && click.onset.holdCount == 0
                && (r.reports.empty() || r.reports.back() != n - 1))
                r.reports.push_back (n);
            r.maxMeter = std::max (r.maxMeter, click.meter.load());
        }
        return r;
    }
};

TEST_F (AttackClickTest, ClickStartsOnTheReportedHit)
{
    click.gain = 1.4f;
    const auto r = run();

    ASSERT_EQ (r.holdStarts.size(), 2u);
    ASSERT_EQ (r.reports.size(), 2u);
    // 0.003 s at 48 kHz is 144 samples, so each report should fall 143 samples after its hold
    // start.
    const int holdLength = (int) std::lrint (0.003 * fs);
    for (int h = 0; h < 2; ++h)
        EXPECT_EQ (r.reports[(size_t) h], r.holdStarts[(size_t) h] + holdLength - 1);

    int firstChange = -1;
    for (int n = 0; n < (int) input.size() && firstChange < 0; ++n)
        if (r.output[(size_t) n] != input[(size_t) n])
            firstChange = n;
    // The output first differs from the input exactly on the first report, so the click never
    // starts before the hit is reported.
    EXPECT_EQ (firstChange, r.reports[0]);
    EXPECT_GT (r.maxMeter, 0.0f);
}

TEST_F (AttackClickTest, ZeroGainAddsNothingButKeepsDetecting)
{
    click.gain = 0.0f;
    const auto r = run();

    EXPECT_EQ (r.reports.size(), 2u);
    // The level still follows the input at zero gain, while the meter stays at zero.
    EXPECT_GT (click.level, 0.0f);
    EXPECT_EQ (r.maxMeter, 0.0f);
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ (r.output[n], input[n]) << n;
}

//==============================================================================
TEST (SighGenerator, SilentAtZeroAmountButKeepsDetecting)
{
    const double fs = 48000.0;
    std::vector<float> input (48000, 0.0f);
    addHit (input, 1000, 150.0, fs, 0.8f, 0.15);

    // Both generators get the same input; only their amount differs, so every difference between
    // them must come from the amount alone.
    SighGenerator quiet;
    quiet.prepare (fs, 1800.0, 900.0);
    quiet.amount = 0.0f;

    SighGenerator loud;
    loud.prepare (fs, 1800.0, 900.0);
    loud.amount = 1.0f;

    float loudPeak = 0.0f;
    int firstLoud = -1;
    for (int n = 0; n < (int) input.size(); ++n)
    {
        ASSERT_EQ (quiet.process (input[(size_t) n]), 0.0f) << n;
        const float y = loud.process (input[(size_t) n]);
        if (y != 0.0f && firstLoud < 0)
            firstLoud = n;
        loudPeak = std::max (loudPeak, std::abs (y));
    }

    // Both saw the hit and moved their envelopes alike; only the level differs.
    EXPECT_GT (quiet.strength, 0.0f);
    // Exact equality of strength, env and elapsed shows the amount touches only the output level.
    EXPECT_EQ (quiet.strength, loud.strength);
    EXPECT_EQ (quiet.env, loud.env);
    EXPECT_EQ (quiet.elapsed, loud.elapsed);
    EXPECT_GT (firstLoud, 1000);
    EXPECT_GT (loudPeak, 1.0e-3f);
}

TEST (SighGenerator, ToneDefaultsTo500HzAndResetClearsHits)
{
    SighGenerator sigh;
    sigh.prepare (48000.0, 1800.0, 900.0);
    // phaseStep is in radians per sample; times fs / (2 pi) gives Hz. At 500 Hz and 48 kHz that is
    // about 0.06545.
    EXPECT_NEAR (sigh.phaseStep * 48000.0 / (2.0 * pi), 500.0, 1.0e-9);

    sigh.amount = 1.0f;
    std::vector<float> input (12000, 0.0f);
    addHit (input, 100, 150.0, 48000.0, 0.8f, 0.15);
    // This run leaves a sounding envelope, so the reset below has state to clear.
    for (float x : input)
        sigh.process (x);
    ASSERT_GT (sigh.env, 1.0e-5f);

    sigh.reset();
    // After reset(), silent input must give exactly zero output on every sample.
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (sigh.process (0.0f), 0.0f);
}

//==============================================================================
// Every envelope here moves as env = (env - v) c + v with the attack coefficient only while the
// input is strictly above it; the algebraically equal k env + (1 - k) v rounds differently.
TEST (OnsetDetector, EnvelopesFollowTheOnePoleRuleExactly)
{
    const double fs = 48000.0;
    OnsetDetector d;
    d.setTimes (fs, 0.003, 0.030);
    d.clearState();
    d.keyed = true;

    SighGenerator sigh;
    sigh.prepare (fs, 1800.0, 900.0);

    // Chooses attack only when v is strictly above env. For example, env 0.2, v 0.6, attack 0.9
    // gives (0.2 - 0.6) * 0.9 + 0.6 = 0.24.
    auto step = [] (float env, float v, float attack, float release) { return (env - v) * (v > env ? attack : release) + v; };
    float fast = 0.0f, mid = 0.0f, slow = 0.0f, keyFast = 0.0f, keySlow = 0.0f, in = 0.0f;

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (int n = 0; n < 20000; ++n)
    {
        // Bursts and quiet stretches, so every envelope both rises and falls.
        const float level = (n / 700) % 2 == 0 ? dist (rng) : 0.01f * dist (rng);
        // The key is a random fraction of the level, so it never exceeds the level and follows the
        // same bursts.
        const float key = dist (rng) * level;
        d.process (level, key);
        fast = step (fast, level, d.fastAttack, d.fastRelease);
        mid = step (mid, level, d.midAttack, d.midRelease);
        slow = step (slow, level, d.slowAttack, d.slowRelease);
        keyFast = step (keyFast, key, d.keyFastAttack, d.keyFastRelease);
        keySlow = step (keySlow, key, d.keySlowAttack, d.keySlowRelease);
        // Exact float equality holds only if the detector uses the same operations in the same
        // order as step.
        ASSERT_EQ (d.fastEnv, fast) << n;
        ASSERT_EQ (d.midEnv, mid) << n;
        ASSERT_EQ (d.slowEnv, slow) << n;
        ASSERT_EQ (d.keyFastEnv, keyFast) << n;
        ASSERT_EQ (d.keySlowEnv, keySlow) << n;

        // Shifting by 0.5 gives the sigh input both signs, so its input envelope tracks |x| rather
        // than x.
        const float x = level - 0.5f;
        sigh.process (x);
        in = step (in, std::abs (x), sigh.inAttack, sigh.inRelease);
        ASSERT_EQ (sigh.inEnv, in) << n;
    }
}
