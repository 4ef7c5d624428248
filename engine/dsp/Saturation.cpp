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
        return (y - saturationBiasTanh) * norm / drive;
    });
}

void SaturationStage::prepare (double fs) noexcept
{
    lowPass.reset();
    lowPass.setLowPass (fs, (float) std::min (0.45 * fs, 17000.0), 0.7071f);
    oversampler[0].prepare (fs);
    oversampler[1].prepare (fs);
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
    if (! (amount > 0.0f))
        return x;

    const float s = oversampledSaturation (oversampler[channel], x, drive, norm, adaa[channel]);
    const float d = dcCoeff * dcState[channel] + (s - dcPrev[channel]);
    dcPrev[channel] = s;
    dcState[channel] = d;
    return lowPass.processSample (channel, d);
}

void SaturationStage::reset() noexcept
{
    lowPass.reset();
    for (int c = 0; c < 2; ++c)
    {
        adaa[c] = { saturationBias, saturationBiasLogCosh };
        oversampler[c].reset();
        dcPrev[c] = 0.0f;
        dcState[c] = 0.0f;
    }
}
