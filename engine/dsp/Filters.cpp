/*
 * Builds normalised biquad coefficient sets from JUCE's array coefficient makers and prepares the
 * two-section room high-pass. Each maker returns raw {b0.., a0.., ..} arrays, and fromRaw divides
 * them by a0. Shelf and peak makers first pass their gain through usableGain. magnitudeAt
 * evaluates a finished set on the unit circle.
 */
#include "engine/dsp/Filters.h"

#include <algorithm>
#include <complex>

#include <juce_dsp/juce_dsp.h>

namespace
{
using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

// -100 dB: the quietest gain a shelf or peak is built with.
constexpr float minimumShelfGain = 1.0e-5f;

// NaN, zero and negative gains all fail the comparison and come back as the floor.
float usableGain (float gain) noexcept
{
    return gain > minimumShelfGain ? gain : minimumShelfGain;
}
} // namespace

BiquadCoefficients BiquadCoefficients::fromRaw (const std::array<float, 6>& raw) noexcept
{
    const float a0 = raw[3];
    // With a0 = 0 the multiplier is 0, so every coefficient, b0 included, becomes zero and the
    // filter outputs silence.
    const float a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    return { raw[0] * a0Inv, raw[1] * a0Inv, raw[2] * a0Inv, raw[4] * a0Inv, raw[5] * a0Inv };
}

BiquadCoefficients BiquadCoefficients::fromRaw (const std::array<float, 4>& raw) noexcept
{
    const float a0 = raw[2];
    const float a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    // b2 and a2 stay zero, so the same second-order state runs a first-order filter.
    return { raw[0] * a0Inv, raw[1] * a0Inv, 0.0f, raw[3] * a0Inv, 0.0f };
}

BiquadCoefficients BiquadCoefficients::from (const juce::dsp::IIR::Coefficients<float>& c) noexcept
{
    // JUCE keeps {b0..bN, a1..aN}, already normalised.
    const auto* v = c.getRawCoefficients();
    // Order 0 is a pure gain held in v[0].
    switch (c.getFilterOrder())
    {
        case 0:  return { v[0], 0.0f, 0.0f, 0.0f, 0.0f };
        case 1:  return { v[0], v[1], 0.0f, v[2], 0.0f };
        case 2:  return { v[0], v[1], v[2], v[3], v[4] };
        default: jassertfalse; return {};
    }
}

BiquadCoefficients BiquadCoefficients::lowPass (double fs, float frequency, float q) noexcept
{
    return fromRaw (Makers::makeLowPass (fs, frequency, q));
}

BiquadCoefficients BiquadCoefficients::highPass (double fs, float frequency, float q) noexcept
{
    return fromRaw (Makers::makeHighPass (fs, frequency, q));
}

BiquadCoefficients BiquadCoefficients::bandPass (double fs, float frequency, float q) noexcept
{
    return fromRaw (Makers::makeBandPass (fs, frequency, q));
}

BiquadCoefficients BiquadCoefficients::lowShelf (double fs, float frequency, float q, float gain) noexcept
{
    return fromRaw (Makers::makeLowShelf (fs, frequency, q, usableGain (gain)));
}

BiquadCoefficients BiquadCoefficients::highShelf (double fs, float frequency, float q, float gain) noexcept
{
    return fromRaw (Makers::makeHighShelf (fs, frequency, q, usableGain (gain)));
}

BiquadCoefficients BiquadCoefficients::peak (double fs, float frequency, float q, float gain) noexcept
{
    return fromRaw (Makers::makePeakFilter (fs, frequency, q, usableGain (gain)));
}

double BiquadCoefficients::magnitudeAt (double frequency, double fs) const noexcept
{
    // z1 is e^(-jw). For example, at f = fs / 4, w = pi / 2, z1 = -j and z2 = -1, so the identity
    // set gives 1.
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / fs;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const auto num = (double) b0 + (double) b1 * z1 + (double) b2 * z2;
    const auto den = 1.0 + (double) a1 * z1 + (double) a2 * z2;
    return std::abs (num / den);
}

void RoomHighPass::prepare (double fs, float frequency) noexcept
{
    reset();
    // Only an upper limit applies here: 25 kHz at 44.1 kHz becomes 19845 Hz.
    const auto f = (float) std::min (0.45 * fs, (double) frequency);
    first.setHighPass (fs, f, butterworthQ1);
    second.setHighPass (fs, f, butterworthQ2);
    reset();
}
