/*
 * Checks the stereo biquad, the room high-pass and the 2x oversampler against JUCE's IIR designs
 * and against measured tone responses. The first test builds each design both through the in-place
 * makers and through JUCE's factories. It then runs the same noise through StereoBiquad channel 0
 * and a juce::dsp::IIR::Filter, and requires equal floats at every sample. Other tests set filter
 * state directly to check channel independence, reset and the 1e-8 denormal threshold. Responses
 * are measured with tone::gainDb on closures that feed one sample at a time, so each filter keeps
 * its state through the whole measurement.
 */
#include "engine/dsp/Filters.h"
#include "engine/dsp/Oversampling.h"
#include "tests/engine/dsp/ToneMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using JuceCoefficients = juce::dsp::IIR::Coefficients<float>;

// Seeded uniform noise in [-1, 1). The default seed 7 gives the same samples on every run, so any
// failing sample index can be reproduced.
std::vector<float> noise (size_t n, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// One design built two ways: ours drives StereoBiquad and juce drives the reference filter, while
// name labels failures through SCOPED_TRACE.
struct DesignCase
{
    const char* name;
    BiquadCoefficients ours;
    JuceCoefficients::Ptr juce;
};
} // namespace

// The in-place makers must give exactly what JUCE's factories give, and the pair must filter
// exactly as JUCE's IIR filter does with them (first-order objects included).
TEST (StereoBiquad, MatchesJuceFactoriesAndFilterBitForBit)
{
    const double fs = 48000.0;
    // The first-order case goes through BiquadCoefficients::from, which reads a first-order JUCE
    // object into the biquad form. The identity case is compared with a hand-built first-order
    // pass-through of b0 = 1, a0 = 1 and every other term 0.
    const DesignCase cases[] = {
        { "lowPass", BiquadCoefficients::lowPass (fs, 1000.0f, 0.7071f), JuceCoefficients::makeLowPass (fs, 1000.0f, 0.7071f) },
        { "highPass", BiquadCoefficients::highPass (fs, 250.0f, 1.3066f), JuceCoefficients::makeHighPass (fs, 250.0f, 1.3066f) },
        { "bandPass", BiquadCoefficients::bandPass (fs, 80.0f, 1.0f), JuceCoefficients::makeBandPass (fs, 80.0f, 1.0f) },
        { "lowShelf", BiquadCoefficients::lowShelf (fs, 151.2f, 0.7071f, 1.69f), JuceCoefficients::makeLowShelf (fs, 151.2f, 0.7071f, 1.69f) },
        { "highShelf", BiquadCoefficients::highShelf (fs, 9000.0f, 0.7f, 0.5f), JuceCoefficients::makeHighShelf (fs, 9000.0f, 0.7f, 0.5f) },
        { "peak", BiquadCoefficients::peak (fs, 195.7f, 1.0f, 0.1f), JuceCoefficients::makePeakFilter (fs, 195.7f, 1.0f, 0.1f) },
        { "firstOrder", BiquadCoefficients::from (*JuceCoefficients::makeFirstOrderHighPass (fs, 30.0f)), JuceCoefficients::makeFirstOrderHighPass (fs, 30.0f) },
        { "identity", BiquadCoefficients::identity(), new JuceCoefficients (1.0f, 0.0f, 1.0f, 0.0f) },
    };

    const auto input = noise (4096);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StereoBiquad pair;
        pair.setCoefficients (c.ours);
        juce::dsp::IIR::Filter<float> reference (c.juce);

        // Equality is exact, with no tolerance, so any change to the order of the arithmetic in
        // processSample shows up within the 4096 noise samples. Only channel 0 is compared.
        for (size_t k = 0; k < input.size(); ++k)
        {
            const float expected = reference.processSample (input[k]);
            ASSERT_EQ (pair.processSample (0, input[k]), expected) << "sample " << k;
        }
    }
}

TEST (StereoBiquad, ChannelsKeepSeparateStateAndResetClearsBoth)
{
    StereoBiquad pair;
    pair.setLowPass (44100.0, 500.0f, 0.7071f);
    pair.processSample (0, 1.0f);
    EXPECT_EQ (pair.processSample (1, 0.0f), 0.0f);   // the right never saw the impulse
    EXPECT_NE (pair.processSample (0, 0.0f), 0.0f);

    // New coefficients keep the state (no click on a parameter move); reset clears it.
    pair.setLowPass (44100.0, 800.0f, 0.7071f);
    EXPECT_NE (pair.processSample (0, 0.0f), 0.0f);
    pair.reset();
    EXPECT_EQ (pair.processSample (0, 0.0f), 0.0f);
    EXPECT_EQ (pair.processSample (1, 0.0f), 0.0f);
}

TEST (DenormalFlush, KeepsOnlyValuesAboveOneEMinusEight)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Boundary cases: exactly plus or minus 1e-8 is zeroed while 1.5e-8 is kept, so a value must
    // be strictly larger in magnitude to survive. A denormal and NaN also come out as 0.
    const struct { float in; float out; } cases[] = {
        { 1.5e-8f, 1.5e-8f },
        { -1.5e-8f, -1.5e-8f },
        { 1.0e-8f, 0.0f },
        { -1.0e-8f, 0.0f },
        { -5.0e-9f, 0.0f },
        { 1.0e-40f, 0.0f },   // a denormal
        { nan, 0.0f },
        { 0.25f, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        StereoBiquad pair;
        // Both slots of channel 0 and s1 of channel 1 are loaded, so the flush must reach every
        // channel and both state slots.
        pair.state[0] = { c.in, c.in };
        pair.state[1] = { c.in, 0.0f };
        pair.flushDenormals();
        EXPECT_EQ (pair.state[0].s1, c.out);
        EXPECT_EQ (pair.state[0].s2, c.out);
        EXPECT_EQ (pair.state[1].s1, c.out);

        // flushAll on a RoomHighPass must reach the right channel's s2 in its second section as
        // well.
        RoomHighPass room;
        room.second.state[1].s2 = c.in;
        flushAll (room);
        EXPECT_EQ (room.second.state[1].s2, c.out);
    }
}

TEST (RoomHighPass, CornerIsMinusThreeDbAndLimitedToNyquistShare)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        RoomHighPass hp;
        hp.prepare (fs, 250.0f);
        // Both channels are measured, each through its own closure on the same prepared filter.
        // Two octaves below 250 Hz is 62.5 Hz, and 2 × 24 dB gives the expected -48.2 dB.
        for (int c = 0; c < 2; ++c)
        {
            auto run = [&] (float x) { return hp.processSample (c, x); };
            EXPECT_NEAR (tone::gainDb (run, 250.0, fs), -3.01, 0.1);
            EXPECT_NEAR (tone::gainDb (run, 2000.0, fs), 0.0, 0.05);
            // 4th order: 24 dB per octave well below the corner.
            EXPECT_NEAR (tone::gainDb (run, 62.5, fs, 0.5, 0.5), -48.2, 1.0);
        }
    }

    // A corner beyond 0.45 fs is pulled down to it, so the filter stays stable.
    RoomHighPass hp;
    // A 30000 Hz corner at 44.1 kHz lies beyond 0.45 × 44100 = 19845 Hz. The corner is therefore
    // expected at 19845 Hz, with a wider tolerance of 0.2 dB.
    hp.prepare (44100.0, 30000.0f);
    EXPECT_NEAR (tone::gainDb ([&] (float x) { return hp.processSample (0, x); }, 19845.0, 44100.0), -3.01, 0.2);
}

// With a transparent curve the oversampler's path is the two 4th-order low-passes at 0.45 fs.
TEST (Oversampler2x, ResponseFlatInBandAndAboutMinusSixAtCorner)
{
    for (const double fs : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        Oversampler2x os;
        os.prepare (fs);
        auto run = [&] (float x) { return os.process (x, [] (float s) { return s; }); };
        EXPECT_NEAR (tone::gainDb (run, 1000.0, fs), 0.0, 0.05);
        // Both the up and down paths have a low-pass whose corner sits at 0.45 fs. At about -3 dB
        // each, they add to roughly -6 dB at that frequency.
        const double corner = tone::gainDb (run, 0.45 * fs, fs);
        EXPECT_NEAR (corner, -6.0, 1.0);
        // Past the corner the roll-off must be steep: at 0.49 fs the gain must be at least 1 dB
        // below the gain at the corner.
        EXPECT_LT (tone::gainDb (run, 0.49 * fs, fs), corner - 1.0);
    }
}

TEST (Oversampler2x, CurveSeesStuffedSampleBeforeZeroAndResetClears)
{
    Oversampler2x os;
    os.prepare (48000.0);
    std::vector<float> seen;
    os.process (1.0f, [&] (float s) { seen.push_back (s); return s; });
    // The curve runs once for each of the two oversampled samples that one input sample produces.
    ASSERT_EQ (seen.size(), 2u);
    // From silence the first interpolated value is 2 b0^2 of the sections, the second smaller.
    EXPECT_NEAR (seen[0], 2.0f * os.upA.coeffs.b0 * os.upB.coeffs.b0, 1e-7f);
    EXPECT_GT (seen[0], 0.0f);
    EXPECT_NE (seen[0], seen[1]);

    os.reset();
    // reset must zero both state slots of all four sections: the two up-sampling and the two
    // down-sampling filters.
    for (const auto* f : { &os.upA, &os.upB, &os.downA, &os.downB })
    {
        EXPECT_EQ (f->state.s1, 0.0f);
        EXPECT_EQ (f->state.s2, 0.0f);
    }
}
