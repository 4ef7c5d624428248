#include "plugins/snare/SnareModules.h"
#include "tests/engine/dsp/ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    int samples (double seconds) { return (int) std::lround (seconds * fs); }

    // A drum-like hit: a cosine at f that starts at its peak, holds for holdS and then decays with tau.
    void addHit (std::vector<float>& x, int start, double f, float amplitude, double tau, double holdS = 0.0)
    {
        for (int n = start; n < (int) x.size(); ++n)
        {
            const double t = (n - start) / fs;
            const double env = t < holdS ? 1.0 : std::exp (-(t - holdS) / tau);
            x[(size_t) n] += amplitude * (float) (std::cos (2.0 * pi * f * t) * env);
        }
    }

    double rms (const std::vector<float>& x, int from, int to)
    {
        double sum = 0.0;
        for (int n = from; n < to; ++n)
            sum += (double) x[(size_t) n] * x[(size_t) n];
        return std::sqrt (sum / (to - from));
    }

    // Runs a mono signal through a per-sample module and returns what came out.
    template <typename Module>
    std::vector<float> runMono (Module& module, const std::vector<float>& x)
    {
        std::vector<float> y (x);
        for (size_t n = 0; n < y.size(); ++n)
        {
            float* ch[] = { &y[n] };
            module.process (ch, 1, 0);
        }
        return y;
    }

    void setUp (SwellCompressor& comp, float depthDb, float ratio)
    {
        comp.band.setBandPass (fs, 200.0f, 2.0f);
        comp.prepare (fs);
        comp.setFastTimes (1.0f, 50.0f);
        comp.depthDb = depthDb;
        comp.compressionRatio = ratio;
    }
} // namespace

//==============================================================================
// Hits that hold their level for 60 ms and then ring out: the band keeps its level while the hit
// stands at its slow level and is lifted by the whole depth once it has decayed well below it.
TEST (SwellCompressor, LiftsTheTailAndNotTheHit)
{
    SwellCompressor comp;
    setUp (comp, 6.0f, 4.0f);
    const int spacing = samples (0.4);
    std::vector<float> x ((size_t) (5 * spacing), 0.0f);
    for (int h = 0; h < 5; ++h)
        addHit (x, h * spacing, 200.0, 0.5f, 0.06, 0.06);

    const auto y = runMono (comp, x);
    const int last = 4 * spacing;

    const auto liftDb = [&] (double from, double to) {
        const int a = last + samples (from), b = last + samples (to);
        return 20.0 * std::log10 (rms (y, a, b) / rms (x, a, b));
    };

    EXPECT_NEAR (liftDb (0.015, 0.055), 0.0, 0.5) << "the hit itself";
    const double tail = liftDb (0.15, 0.3);
    EXPECT_GT (tail, 5.5) << "the decay";
    EXPECT_LT (tail, 6.5);
}

// The stereo run form gives the same bits as process sample by sample: two different channels of
// hits, over runs longer than its own chunk with a partial one at the end.
TEST (SwellCompressor, RunFormMatchesSampleBySampleProcessing)
{
    SwellCompressor bySample, byRun;
    setUp (bySample, 6.0f, 4.0f);
    setUp (byRun, 6.0f, 4.0f);
    const int spacing = samples (0.3);
    std::vector<float> left ((size_t) (3 * spacing + 77), 0.0f), right (left.size(), 0.0f);
    for (int h = 0; h < 3; ++h)
    {
        addHit (left, h * spacing, 200.0, 0.5f, 0.06, 0.02);
        addHit (right, h * spacing + 11, 180.0, 0.3f + 0.2f * (float) h, 0.04);
    }

    auto a = left, b = right, runA = left, runB = right;
    for (size_t n = 0; n < a.size(); ++n)
    {
        float* ch[] = { a.data(), b.data() };
        bySample.process (ch, 2, (int) n);
    }
    float* ch[] = { runA.data(), runB.data() };
    for (int start = 0; start < (int) a.size(); start += 512)
        byRun.processPairs (ch, start, std::min ((int) a.size(), start + 512));

    float lifted = 0.0f;
    for (size_t n = 0; n < a.size(); ++n)
        lifted = std::max (lifted, std::abs (a[n] - left[n]));
    ASSERT_GT (lifted, 0.01f) << "the band was not lifted";
    EXPECT_EQ (0, std::memcmp (a.data(), runA.data(), sizeof (float) * a.size()));
    EXPECT_EQ (0, std::memcmp (b.data(), runB.data(), sizeof (float) * b.size()));
}

// Steady sines at the band centre; the left channel decides for both (the detector is linked).
struct SwellCase
{
    const char* name;
    float depthDb;
    float ratio;
    float left;
    float right;
    double expectedDb;  // both channels
    bool bitExact;
};

class SwellSteady : public ::testing::TestWithParam<SwellCase> {};

TEST_P (SwellSteady, BandGain)
{
    const auto p = GetParam();
    SwellCompressor comp;
    setUp (comp, p.depthDb, p.ratio);

    const int length = samples (1.0), settle = samples (0.6);
    std::vector<float> in[2], out[2];
    const float amplitude[2] = { p.left, p.right };
    for (int c = 0; c < 2; ++c)
    {
        in[c].resize ((size_t) length);
        for (int n = 0; n < length; ++n)
            in[c][(size_t) n] = amplitude[c] * (float) std::sin (2.0 * pi * 200.0 * n / fs + c);
        out[c] = in[c];
    }
    for (int n = 0; n < length; ++n)
    {
        float* ch[] = { &out[0][(size_t) n], &out[1][(size_t) n] };
        comp.process (ch, 2, 0);
    }

    for (int c = 0; c < 2; ++c)
    {
        if (p.bitExact)
        {
            EXPECT_EQ (in[c], out[c]) << "channel " << c;
        }
        const double gain = tone::amplitudeAt (out[c], (size_t) settle, 200.0, fs)
                          / tone::amplitudeAt (in[c], (size_t) settle, 200.0, fs);
        EXPECT_NEAR (tone::toDb (gain), p.expectedDb, 0.5) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, SwellSteady, ::testing::Values (
    SwellCase { "DepthZeroLeavesTheBand",        0.0f, 4.0f, 0.5f,    0.5f,    0.0, true },
    SwellCase { "AtItsSlowLevelTheBandStays",    6.0f, 4.0f, 0.5f,    0.5f,    0.0, false },
    SwellCase { "RatioOneLiftsAlways",           6.0f, 1.0f, 0.5f,    0.5f,    6.0, false },
    SwellCase { "NearSilenceIsLifted",           6.0f, 4.0f, 0.0005f, 0.0005f, 6.0, false },
    SwellCase { "QuietChannelFollowsLoudOne",    6.0f, 4.0f, 0.5f,    0.0005f, 0.0, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct ToneCase
{
    const char* name;
    float lowFreq;
    float lowGain;
    double frequency;
    float level;
};

class HitTone : public ::testing::TestWithParam<ToneCase> {};

// Two hits 0.7 s apart, the first a flam whose second stroke comes 10 ms later, inside the
// refractory time: two bursts, each starting as the trigger's 3 ms hold ends, at f and 1.48 f in the
// 0.72 : 0.28 blend and never louder than the hit's peak times the level.
TEST_P (HitTone, OneBurstPerHitAtBodyAndUpperTone)
{
    const auto p = GetParam();
    HitSupportTone tone;
    tone.prepare (fs);
    tone.setTone (p.lowFreq, p.lowGain);
    ASSERT_FLOAT_EQ (tone.level, p.level);

    const int hits[] = { samples (0.1), samples (0.8) };
    std::vector<float> x ((size_t) samples (1.4), 0.0f);
    addHit (x, hits[0], 200.0, 0.5f, 0.05);
    addHit (x, hits[0] + samples (0.01), 200.0, 0.5f, 0.05);
    addHit (x, hits[1], 200.0, 0.5f, 0.05);

    std::vector<float> added (x.size()), envelope (x.size());
    std::vector<int> starts;
    std::vector<float> amplitudes;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const float before = tone.target;
        float y = x[n];
        float* ch[] = { &y };
        tone.process (ch, 1, 0);
        added[n] = y - x[n];
        envelope[n] = tone.envelope;
        if (tone.target > before)
        {
            starts.push_back ((int) n);
            amplitudes.push_back (tone.amplitude);
        }
    }

    ASSERT_EQ (starts.size(), 2u);
    for (int b = 0; b < 2; ++b)
    {
        EXPECT_GE (starts[(size_t) b] - hits[b], samples (0.003) - 1);
        EXPECT_LE (starts[(size_t) b] - hits[b], samples (0.003) + 1);
        EXPECT_EQ (added[(size_t) starts[(size_t) b] - 1], 0.0f) << "nothing before the burst";

        const int from = starts[(size_t) b], to = from + samples (0.3);
        float largest = 0.0f;
        for (int n = from; n < to; ++n)
            largest = std::max (largest, std::abs (added[(size_t) n]));
        const float scale = amplitudes[(size_t) b] * p.level;
        ASSERT_GT (scale, 0.0f);
        EXPECT_GT (largest, 0.7f * scale);
        EXPECT_LE (largest, scale);
    }

    // Without its envelope the first burst is two steady sines.
    const int from = starts[0] + 1;
    std::vector<float> steady ((size_t) samples (0.3));
    for (size_t n = 0; n < steady.size(); ++n)
        steady[n] = added[(size_t) from + n] / envelope[(size_t) from + n];
    const double scale = amplitudes[0] * p.level;
    EXPECT_NEAR (tone::amplitudeAt (steady, 0, p.frequency, fs) / scale, 0.72, 0.03);
    EXPECT_NEAR (tone::amplitudeAt (steady, 0, 1.48 * p.frequency, fs) / scale, 0.28, 0.03);
}

INSTANTIATE_TEST_SUITE_P (Cases, HitTone, ::testing::Values (
    ToneCase { "BodyGainZeroStillPlays",   180.0f, 0.0f,  180.0, 0.16f },
    ToneCase { "FullBodyGain",             250.0f, 15.0f, 250.0, 0.4f },
    ToneCase { "LowestPitchIs60Hz",        40.0f,  7.5f,  60.0,  0.28f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
    void setUp (SnareSigh& sigh, float amount)
    {
        sigh.prepare (fs, 700.0, 4500.0);
        sigh.amount = amount;
    }

    // Where swells start: the samples at which the swell target jumps back up.
    std::vector<int> swellStarts (SnareSigh& sigh, const std::vector<float>& x, std::vector<float>* gains = nullptr)
    {
        std::vector<int> starts;
        for (size_t n = 0; n < x.size(); ++n)
        {
            const float before = sigh.target;
            const float g = sigh.gain (x[n]);
            if (sigh.target > before)
                starts.push_back ((int) n);
            if (gains != nullptr)
                gains->push_back (g);
        }
        return starts;
    }
} // namespace

// One swell per hit, 25 ms after the end of the detector's 4 ms hold; a second hit 40 ms after the
// first falls in the 60 ms refractory time.
TEST (SnareSigh, OneSwellPerHitAfterTheHold)
{
    SnareSigh sigh;
    setUp (sigh, 1.0f);
    const int hits[] = { samples (0.1), samples (0.6) };
    std::vector<float> x ((size_t) samples (1.0), 0.0f);
    addHit (x, hits[0], 160.0, 0.5f, 0.02);
    addHit (x, hits[0] + samples (0.04), 160.0, 1.0f, 0.02);
    addHit (x, hits[1], 160.0, 0.5f, 0.02);

    const auto starts = swellStarts (sigh, x);
    ASSERT_EQ (starts.size(), 2u);
    const int expected = samples (0.004) - 1 + samples (0.025) - 1;   // hold end, then the delay
    for (int b = 0; b < 2; ++b)
    {
        EXPECT_GE (starts[(size_t) b] - hits[b], expected);
        EXPECT_LE (starts[(size_t) b] - hits[b], expected + samples (0.002)) << "band-pass rise";
    }
}

// The swell opens only as far as the 160 Hz band has decayed against its long-term level: a
// fundamental that rings on keeps it shut, one that dies quickly lets it through.
struct SighCase
{
    const char* name;
    double tau;
    float amount;
    bool opens;
};

class SighOpening : public ::testing::TestWithParam<SighCase> {};

TEST_P (SighOpening, FollowsTheFundamentalsDecay)
{
    const auto p = GetParam();
    SnareSigh sigh;
    setUp (sigh, p.amount);
    const int hit = samples (0.1);
    std::vector<float> x ((size_t) samples (0.6), 0.0f);
    addHit (x, hit, 160.0, 0.5f, p.tau);

    std::vector<float> gains;
    ASSERT_EQ (swellStarts (sigh, x, &gains).size(), 1u);

    float largest = 0.0f;
    for (int n = hit + samples (0.04); n < hit + samples (0.4); ++n)
        largest = std::max (largest, gains[(size_t) n]);

    if (p.opens)
        EXPECT_GT (largest, 0.2f * p.amount);
    else
        EXPECT_EQ (largest, 0.0f);
    EXPECT_EQ (sigh.output.load(), gains.back());
}

INSTANTIATE_TEST_SUITE_P (Cases, SighOpening, ::testing::Values (
    SighCase { "ShortFundamentalOpens",  0.02, 1.0f, true },
    SighCase { "RingingFundamentalShuts", 1.0, 1.0f, false },
    SighCase { "AmountZeroAddsNothing",  0.02, 0.0f, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// Released resources drop a swell that was still waiting for its delay.
TEST (SnareSigh, ResetDropsAPendingSwell)
{
    SnareSigh sigh;
    setUp (sigh, 1.0f);
    const int hit = samples (0.1), cut = hit + samples (0.02);
    std::vector<float> x ((size_t) samples (0.6), 0.0f);
    addHit (x, hit, 160.0, 0.5f, 0.002);

    const std::vector<float> before (x.begin(), x.begin() + cut);
    const std::vector<float> after (x.begin() + cut, x.end());
    std::vector<float> gains;
    EXPECT_TRUE (swellStarts (sigh, before).empty());
    ASSERT_GT (sigh.delayCounter, 0) << "the hit was recognised";

    sigh.reset();
    EXPECT_TRUE (swellStarts (sigh, after, &gains).empty());
    for (const float g : gains)
        ASSERT_EQ (g, 0.0f);
}

// The Sigh band (700 Hz to 4.5 kHz at the snare's settings), the same on both channels.
TEST (SnareSigh, BandFilter)
{
    struct Case { double frequency; double low; double high; };
    for (const auto c : { Case { 2000.0, -1.0, 1.0 }, Case { 200.0, -100.0, -18.0 }, Case { 12000.0, -100.0, -15.0 } })
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            SnareSigh sigh;
            setUp (sigh, 1.0f);
            const double db = tone::gainDb ([&] (float x) { return sigh.filter (channel, x); }, c.frequency, fs);
            EXPECT_GT (db, c.low) << c.frequency << " Hz, channel " << channel;
            EXPECT_LT (db, c.high) << c.frequency << " Hz, channel " << channel;
        }
    }
}
