#include "plugins/overhead-room/GritStage.h"
#include "engine/dsp/Saturation.h"
#include "tests/engine/dsp/ToneMeasure.h"
#include "tests/plugins/overhead-room/ModuleDrive.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
constexpr double fs = 48000.0;

// Complex amplitude of the component at frequency in y, from start on.
std::complex<double> phasor (const std::vector<float>& y, size_t start, double frequency)
{
    const auto fit = tone::fitSine (y, start, frequency, fs);
    return { fit.re, fit.im };
}

// How much of two equal-weight components survives their sum: 1 when in phase, less when they cancel.
double coherence (std::complex<double> a, std::complex<double> b)
{
    return std::abs (a + b) / (std::abs (a) + std::abs (b));
}
} // namespace

TEST (GritStage, IsBuiltFromTheSaturationsFilters)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        GritStage grit;
        SaturationStage sat;
        grit.prepare (rate);
        sat.prepare (rate);
        EXPECT_EQ (grit.dcCoefficient, sat.dcCoeff) << rate;
        EXPECT_EQ (grit.lowPass.coeffs.b0, sat.lowPass.coeffs.b0) << rate;
        EXPECT_EQ (grit.lowPass.coeffs.a1, sat.lowPass.coeffs.a1) << rate;
        EXPECT_EQ (grit.oversampler[1].upA.coeffs.a2, sat.oversampler[1].upA.coeffs.a2) << rate;
        EXPECT_EQ (grit.oversampler[0].downB.coeffs.b1, sat.oversampler[0].downB.coeffs.b1) << rate;
    }
}

// Half saturated, half dry: with the dry half through the twin the two halves add in phase at every
// frequency; straight dry comb-filters against the oversampling filters' phase.
TEST (GritStage, HalfMixWithTheSaturationDoesNotCombFilter)
{
    const size_t settle = 4800, length = settle + 9600;
    double worstRaw = 1.0;
    for (double f : { 50.0, 200.0, 1000.0, 4000.0, 8000.0, 12000.0, 15000.0 })
    {
        GritStage grit;
        SaturationStage sat;
        grit.prepare (fs);
        sat.prepare (fs);
        sat.setAmount (0.4f);

        const auto x = drive::sine (f, 0.3, length, fs);
        std::vector<float> wet (length), dry (length);
        for (size_t k = 0; k < length; ++k)
        {
            wet[k] = sat.processSample (0, x[k]);
            dry[k] = grit.process (0, x[k]);
        }

        const auto w = phasor (wet, settle, f), d = phasor (dry, settle, f), raw = phasor (x, settle, f);
        EXPECT_GT (coherence (w, d), 0.9999) << f << " Hz";
        EXPECT_LT (std::abs (std::arg (w / d)), 0.01) << f << " Hz";
        worstRaw = std::min (worstRaw, coherence (w, raw));
    }
    // The check above would see the comb: plain dry cancels by far more.
    EXPECT_LT (worstRaw, 0.5);
}

TEST (GritStage, PassesMidBandSinesAtUnityAndBlocksDc)
{
    for (double f : { 100.0, 1000.0, 5000.0 })
    {
        GritStage grit;
        grit.prepare (fs);
        EXPECT_NEAR (tone::gainDb ([&] (float x) { return grit.process (1, x); }, f, fs), 0.0, 0.15) << f; // the 15 Hz blocker and the 17 kHz low-pass
    }

    GritStage grit;
    grit.prepare (fs);
    float last = 1.0f;
    for (int k = 0; k < 24000; ++k)
        last = grit.process (0, 1.0f);
    EXPECT_LT (std::abs (last), 1.0e-6f);
}
