#include "engine/dsp/Saturation.h"
#include "tests/engine/dsp/ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST (AdaaTanh, LogCoshIsAccurateAndNeverOverflows)
{
    for (const float v : { -3.0f, -0.5f, 0.0f, 0.28f, 1.0f, 8.0f })
        EXPECT_NEAR (logCosh (v), std::log (std::cosh ((double) v)), 2e-6) << v;

    for (const float v : { 100.0f, -1000.0f, 1.0e30f })
    {
        EXPECT_TRUE (std::isfinite (logCosh (v))) << v;
        EXPECT_NEAR (logCosh (v) / std::abs (v), 1.0f, 1e-2f) << v;
    }
}

TEST (AdaaTanh, FollowsTanhOfMidpointAndSettlesOnConstantInput)
{
    // A slow ramp: the step is the mean of tanh over each interval.
    AdaaState s { -2.0f, logCosh (-2.0f) };
    float prev = -2.0f;
    for (int k = 1; k <= 400; ++k)
    {
        const float v = -2.0f + 0.01f * (float) k;
        const float y = adaaTanhStep (s, v);
        EXPECT_NEAR (y, std::tanh (0.5f * (prev + v)), 2e-3f) << v;
        prev = v;
    }

    // Constant input takes the tanh branch at once and stays there.
    AdaaState c { 0.7f, logCosh (0.7f) };
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ (adaaTanhStep (c, 0.7f), std::tanh (0.7f));
    EXPECT_EQ (c.prevInput, 0.7f);
    EXPECT_FLOAT_EQ (c.prevAntiderivative, logCosh (0.7f));

    // Far apart, huge inputs still give a finite value within tanh's range.
    AdaaState big {};
    EXPECT_NEAR (adaaTanhStep (big, 1.0e6f), 1.0f, 1e-3f);
    EXPECT_NEAR (adaaTanhStep (big, -1.0e6f), 0.0f, 1e-3f);
}

namespace
{
Oversampler2x preparedOversampler (double fs = 48000.0)
{
    Oversampler2x os;
    os.prepare (fs);
    return os;
}

// Runs a constant input long enough for the filters to settle and returns the last output.
template <typename Shape>
float settled (Shape&& shape, float x, int n = 4000)
{
    float y = 0.0f;
    for (int k = 0; k < n; ++k)
        y = shape (x);
    return y;
}
} // namespace

TEST (Waveshapers, ConstantInputSettles)
{
    {   // saturation: silence gives silence (bias and slope are removed)
        auto os = preparedOversampler();
        AdaaState adaa { saturationBias, saturationBiasLogCosh };
        EXPECT_NEAR (settled ([&] (float x) { return oversampledSaturation (os, x, 8.0f, saturationNorm, adaa); }, 0.0f), 0.0f, 1e-6f);
    }
    {   // exciter residue at the bias: nothing
        auto os = preparedOversampler();
        AdaaState adaa { 0.5f, logCosh (0.5f) };
        float mid = 0.5f;
        const float bias = std::tanh (0.5f), slope = 1.0f - bias * bias;
        EXPECT_NEAR (settled ([&] (float x) { return oversampledTanh (os, x, 1200.0f, bias, slope, adaa, mid, 1.0f / 1200.0f); }, 0.0f), 0.0f, 1e-6f);
    }
    {   // tube: silence stays silent, and beyond the clamp every input gives the same value
        auto tube = [] (Oversampler2x& os, float x) { return oversampledTube (os, x, 4.0f, 4, 0.2f, 1.25f, 0.2719833f); };
        auto os = preparedOversampler();
        EXPECT_NEAR (settled ([&] (float x) { return tube (os, x); }, 0.0f), 0.0f, 1e-6f);

        // Once settled the curve sees u on both doubled samples: above +0.78 it clamps.
        auto osA = preparedOversampler();
        auto osB = preparedOversampler();
        const float a = settled ([&] (float x) { return tube (osA, x); }, 2.0f);
        const float b = settled ([&] (float x) { return tube (osB, x); }, 5.0f);
        EXPECT_TRUE (std::isfinite (a));
        EXPECT_NEAR (a, b, 1e-5f);
    }
}

TEST (Waveshapers, ExciterResidueIsSecondOrderForSmallSignals)
{
    // Doubling a small input quadruples the residue: the first-order term is removed.
    const double fs = 48000.0;
    const float bias = std::tanh (0.5f), slope = 1.0f - bias * bias;
    auto residue = [&] (double amplitude)
    {
        auto os = preparedOversampler (fs);
        AdaaState adaa { 0.5f, logCosh (0.5f) };
        float mid = 0.5f;
        std::vector<float> y (24000);
        for (size_t k = 0; k < y.size(); ++k)
            y[k] = oversampledTanh (os, (float) (amplitude * std::sin (2.0 * tone::pi * 1000.0 * (double) k / fs)),
                                    1.0f, bias, slope, adaa, mid, 1.0f);
        return tone::amplitudeAt (y, 4800, 2000.0, fs);   // second harmonic
    };
    const double small = residue (0.02), twice = residue (0.04);
    EXPECT_GT (small, 0.0);
    EXPECT_NEAR (twice / small, 4.0, 0.2);
    EXPECT_LT (small, 0.02 * 0.05);
}

class SaturationStageTest : public ::testing::Test
{
protected:
    SaturationStage stage;
    static constexpr double fs = 48000.0;

    void SetUp() override { stage.prepare (fs); }
};

TEST_F (SaturationStageTest, PrepareSetsCoefficientsAndKeepsAmount)
{
    stage.setAmount (0.5f);
    stage.prepare (96000.0);
    EXPECT_FLOAT_EQ (stage.amount, 0.5f);
    EXPECT_FLOAT_EQ (stage.drive, 4.5f);
    EXPECT_FLOAT_EQ (stage.norm, 1.0804704f);
    EXPECT_FLOAT_EQ (stage.dcCoeff, (float) (1.0 - 2.0 * tone::pi * 15.0 / 96000.0));
    EXPECT_EQ (stage.adaa[1].prevInput, 0.28f);
    EXPECT_FLOAT_EQ (stage.adaa[1].prevAntiderivative, 0.038698248f);

    stage.setAmount (3.0f);
    EXPECT_EQ (stage.amount, 1.0f);
    EXPECT_EQ (stage.drive, 8.0f);
    stage.setAmount (-1.0f);
    EXPECT_EQ (stage.amount, 0.0f);
    EXPECT_EQ (stage.drive, 1.0f);
}

TEST_F (SaturationStageTest, AmountZeroIsBitExactAndLeavesStateAlone)
{
    stage.setAmount (0.0f);
    SaturationStage before = stage;
    for (const float x : { 0.0f, 0.3f, -1.0f, 1.0e-30f, 7.5f, std::numeric_limits<float>::quiet_NaN() })
    {
        const float y = stage.processSample (0, x);
        EXPECT_EQ (std::memcmp (&x, &y, sizeof (float)), 0) << x;
    }
    EXPECT_EQ (std::memcmp (&before, &stage, sizeof (SaturationStage)), 0);
}

TEST_F (SaturationStageTest, TransparentForSmallSignalsAtEveryDrive)
{
    // -60 dBFS: unity slope at every drive, and the arithmetic noise stays below -90 dBFS. The
    // 15 Hz DC blocker takes a little at the bottom; the anti-derivative's half-sample average
    // and the 17 kHz low-pass a little at the top.
    const struct { double freq; double tolerance; } frequencies[] = { { 100.0, 0.15 }, { 1000.0, 0.05 }, { 8000.0, 0.6 } };
    for (const float amount : { 0.1f, 0.5f, 1.0f })
        for (const auto& f : frequencies)
        {
            SCOPED_TRACE (testing::Message() << "amount " << amount << ", " << f.freq << " Hz");
            stage.prepare (fs);
            stage.setAmount (amount);
            const double amplitude = 0.001;
            std::vector<float> y (24000);
            for (size_t k = 0; k < y.size(); ++k)
                y[k] = stage.processSample (0, (float) (amplitude * std::sin (2.0 * tone::pi * f.freq * (double) k / fs)));
            EXPECT_NEAR (tone::toDb (tone::amplitudeAt (y, 9600, f.freq, fs) / amplitude), 0.0, f.tolerance);
            EXPECT_LT (tone::residualRatio (y, 9600, f.freq, fs), 0.03);
        }
}

TEST_F (SaturationStageTest, LargeSignalsBendButStayFinite)
{
    stage.setAmount (1.0f);
    // Full scale compresses...
    const double g = tone::gainDb ([&] (float x) { return stage.processSample (1, x); }, 1000.0, fs, 1.0);
    EXPECT_LT (g, -3.0);

    // ... and no input, however large, gives anything but a bounded finite output.
    stage.prepare (fs);
    float peak = 0.0f;
    for (int k = 0; k < 48000; ++k)
    {
        const float x = (k / 50) % 2 == 0 ? 1.0f : -1.0f;
        for (int c = 0; c < 2; ++c)
        {
            const float y = stage.processSample (c, c == 0 ? x : x * 1.0e6f);
            ASSERT_TRUE (std::isfinite (y)) << k;
            peak = std::max (peak, std::abs (y));
        }
    }
    EXPECT_LT (peak, 4.0f);
}
