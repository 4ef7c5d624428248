/*
 * Applies three curves through Oversampler2x's process callback: the exciter's tanh, a tube curve
 * and a biased tanh saturation. SaturationStage runs the last as saturation, then a first-order DC
 * blocker, then a low-pass, per channel. prepare sets the coefficients and clears state; an amount
 * of zero makes both process calls return the input untouched.
 */
#include "engine/dsp/Saturation.h"

#include <algorithm>
#include <cmath>

float oversampledTanh (Oversampler2x& os, float x, float drive, float tanhBias, float tanhSlope,
                       AdaaState& adaa, float& midPrev, float outGain) noexcept
{
    return os.process (x, [&] (float s) noexcept
    {
        return exciterCurve (s, drive, tanhBias, tanhSlope, adaa, midPrev, outGain);
    });
}

namespace
{
float oddPower (float k, int exponent) noexcept
{
    // |k| to the exponent, carrying the sign of k: k = -0.5, exponent 3 gives -0.125. Non-negative
    // exponents multiply, negative ones use pow.
    const float a = std::abs (k);
    float p;
    if (exponent >= 0)
    {
        p = 1.0f;
        for (int i = 0; i < exponent; ++i)
            p *= a;
    }
    else
    {
        p = std::pow (a, (float) exponent);
    }
    return k < 0.0f ? -p : p;
}
} // namespace

float oversampledTube (Oversampler2x& os, float x, float scale, int power, float amount,
                       float gain, float offset) noexcept
{
    return os.process (x, [&] (float s) noexcept
    {
        // Shifting by 0.22 before the clamp makes the curve lopsided around silence.
        const float e = std::clamp (s + 0.22f, -1.0f, 1.0f) / scale;
        const float w = e >= 0.0f ? 1.0f - std::sqrt (e) : 1.0f + std::sqrt (-e);
        const float k = scale * (e - 0.25f * e * std::abs (e) * w);
        const float p = oddPower (k, power + 1);
        return (k - amount * p) * gain - offset;
    });
}

float oversampledSaturation (Oversampler2x& os, float x, float drive, float norm, AdaaState& adaa) noexcept
{
    return os.process (x, [&] (float s) noexcept
    {
        const float v = s * drive + saturationBias;
        const float y = adaaTanhStep (adaa, v);
        // Subtracting tanh(bias) removes the output at silence; dividing by drive and multiplying
        // by norm cancel the slope drive · (1 - tanh²(0.28)) the curve has there.
        return (y - saturationBiasTanh) * norm / drive;
    });
}

void SaturationStage::prepare (double fs) noexcept
{
    lowPass.reset();
    lowPass.setLowPass (fs, (float) std::min (0.45 * fs, 17000.0), 0.7071f);
    oversampler[0].prepare (fs);
    oversampler[1].prepare (fs);
    // At 48 kHz 1 - 2π · 15 / 48000 ≈ 0.99804.
    dcCoeff = (float) (1.0 - 2.0 * 3.14159265358979323846 * 15.0 / fs);
    norm = saturationNorm;
    reset();
}

void SaturationStage::setAmount (float a) noexcept
{
    amount = std::clamp (a, 0.0f, 1.0f);
    drive = 1.0f + 7.0f * amount;
}

float SaturationStage::processSample (int channel, float x) noexcept
{
    // The negated test also bypasses a NaN amount.
    if (! (amount > 0.0f))
        return x;

    const float s = oversampledSaturation (oversampler[channel], x, drive, norm, adaa[channel]);
    // d follows the change of s, leaking by dcCoeff each sample, so a constant input decays to
    // zero.
    const float d = dcCoeff * dcState[channel] + (s - dcPrev[channel]);
    dcPrev[channel] = s;
    dcState[channel] = d;
    return lowPass.processSample (channel, d);
}

StereoPair SaturationStage::processPair (StereoPair x) noexcept
{
    if (! (amount > 0.0f))
        return x;

#if defined(__SSE2__)
    // oversampledSaturation's curve on both channels in one vector, in its order of operations.
    const StereoPair s = processOversampledPairLanes (oversampler[0], oversampler[1], x, [this] (StereoPair u) noexcept
    {
        const __m128 v = _mm_add_ps (_mm_mul_ps (u.v, _mm_set1_ps (drive)), _mm_set1_ps (saturationBias));
        const __m128 y = adaaTanhStepLanes (adaa, v);
        return StereoPair { _mm_div_ps (_mm_mul_ps (_mm_sub_ps (y, _mm_set1_ps (saturationBiasTanh)), _mm_set1_ps (norm)),
                                        _mm_set1_ps (drive)) };
    });
    const StereoPair prev = StereoPair::of (dcPrev[0], dcPrev[1]);
    const StereoPair d = StereoPair::of (dcState[0], dcState[1]) * dcCoeff + (s - prev);
    dcPrev[0] = s.left();
    dcPrev[1] = s.right();
    dcState[0] = d.left();
    dcState[1] = d.right();
    return lowPass.processPair (d);
#else
    const float l = processSample (0, x.left());
    return StereoPair::of (l, processSample (1, x.right()));
#endif
}

void SaturationStage::reset() noexcept
{
    lowPass.reset();
    for (int c = 0; c < 2; ++c)
    {
        // Starting at the bias, a first curve input of 0 takes the midpoint fallback and gives
        // tanh(0.28) - saturationBiasTanh, about 0; a zero state would give 0.0387 / 0.28 ≈ 0.138.
        adaa[c] = { saturationBias, saturationBiasLogCosh };
        oversampler[c].reset();
        dcPrev[c] = 0.0f;
        dcState[c] = 0.0f;
    }
}
