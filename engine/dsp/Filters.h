#pragma once

#include <array>
#include <cmath>

namespace juce::dsp::IIR { template <typename NumericType> struct Coefficients; }

// State values whose magnitude is not above this are set to 0 after every block (NaN included), so
// decaying filters never run on denormals and a NaN does not stay in a filter for ever.
constexpr float denormalFlushThreshold = 1.0e-8f;

inline void flushDenormal (float& v) noexcept
{
    if (! (std::abs (v) > denormalFlushThreshold))
        v = 0.0f;
}

// Normalised biquad coefficients (a0 = 1). The makers compute the same values as JUCE's IIR
// coefficient factories, but return them by value so they can be rebuilt on the audio thread
// without allocating.
struct BiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    // {b0, b1, b2, a0, a1, a2}, normalised by a0 the way JUCE does (a0 = 0 gives all zeros).
    static BiquadCoefficients fromRaw (const std::array<float, 6>& raw) noexcept;
    // First order {b0, b1, a0, a1}.
    static BiquadCoefficients fromRaw (const std::array<float, 4>& raw) noexcept;
    // Copies a JUCE coefficient object of order 1 or 2 (higher orders assert and give identity).
    static BiquadCoefficients from (const juce::dsp::IIR::Coefficients<float>& c) noexcept;

    static BiquadCoefficients identity() noexcept { return {}; }
    static BiquadCoefficients lowPass (double fs, float frequency, float q) noexcept;
    static BiquadCoefficients highPass (double fs, float frequency, float q) noexcept;
    static BiquadCoefficients bandPass (double fs, float frequency, float q) noexcept;
    // gain is linear. Zero or negative gains are taken as -100 dB: a zero gain would make a
    // peak's coefficients NaN and a shelf's silence the whole band.
    static BiquadCoefficients lowShelf (double fs, float frequency, float q, float gain) noexcept;
    static BiquadCoefficients highShelf (double fs, float frequency, float q, float gain) noexcept;
    static BiquadCoefficients peak (double fs, float frequency, float q, float gain) noexcept;

    // |H(e^jw)| at frequency f, for tests and displays.
    double magnitudeAt (double frequency, double fs) const noexcept;
};

// One channel of transposed direct form II state.
struct BiquadState
{
    float s1 = 0.0f;
    float s2 = 0.0f;

    float process (const BiquadCoefficients& c, float x) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
    void flushDenormals() noexcept { flushDenormal (s1); flushDenormal (s2); }
};

// A mono biquad section.
struct Biquad
{
    BiquadCoefficients coeffs;
    BiquadState state;

    float processSample (float x) noexcept { return state.process (coeffs, x); }
    void setCoefficients (const BiquadCoefficients& c) noexcept { coeffs = c; }
    void reset() noexcept { state.reset(); }
    void flushDenormals() noexcept { state.flushDenormals(); }
};

// The left/right filter pair every equaliser, detector and split of the suite is made from:
// one set of coefficients shared by both channels, one state per channel. Setting coefficients
// never allocates and keeps the state, so it may run on the audio thread between samples.
struct StereoBiquad
{
    BiquadCoefficients coeffs;
    BiquadState state[2];

    // channel 0 = left, 1 = right.
    float processSample (int channel, float x) noexcept { return state[channel].process (coeffs, x); }

    void setCoefficients (const BiquadCoefficients& c) noexcept { coeffs = c; }
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& c) noexcept { coeffs = BiquadCoefficients::from (c); }

    void setLowPass (double fs, float f, float q) noexcept                { coeffs = BiquadCoefficients::lowPass (fs, f, q); }
    void setHighPass (double fs, float f, float q) noexcept               { coeffs = BiquadCoefficients::highPass (fs, f, q); }
    void setBandPass (double fs, float f, float q) noexcept               { coeffs = BiquadCoefficients::bandPass (fs, f, q); }
    void setLowShelf (double fs, float f, float q, float gain) noexcept   { coeffs = BiquadCoefficients::lowShelf (fs, f, q, gain); }
    void setHighShelf (double fs, float f, float q, float gain) noexcept  { coeffs = BiquadCoefficients::highShelf (fs, f, q, gain); }
    void setPeak (double fs, float f, float q, float gain) noexcept       { coeffs = BiquadCoefficients::peak (fs, f, q, gain); }

    void reset() noexcept { state[0].reset(); state[1].reset(); }
    void flushDenormals() noexcept { state[0].flushDenormals(); state[1].flushDenormals(); }

    // Sample i of up to two channels through their filters: the largest |output|, 0 without channels.
    float peakOf (const float* const* channels, int numChannels, int i) noexcept
    {
        float m = 0.0f;
        for (int c = 0; c < (numChannels < 2 ? numChannels : 2); ++c)
        {
            const float y = std::abs (processSample (c, channels[c][i]));
            m = y > m ? y : m;
        }
        return m;
    }
};

// Flushes any number of filters (anything with flushDenormals()).
template <typename... Filters>
void flushAll (Filters&... filters) noexcept
{
    (filters.flushDenormals(), ...);
}

// 4th-order Butterworth high-pass in front of the rooms.
struct RoomHighPass
{
    StereoBiquad first;    // Q 0.5412
    StereoBiquad second;   // Q 1.3066

    // The corner is limited to 0.45 fs.
    void prepare (double fs, float frequency) noexcept;

    float processSample (int channel, float x) noexcept
    {
        return second.processSample (channel, first.processSample (channel, x));
    }

    void reset() noexcept { first.reset(); second.reset(); }
    void flushDenormals() noexcept { first.flushDenormals(); second.flushDenormals(); }
};

// A design frequency kept within 20 Hz .. 0.45 fs (the lower bound wins at very low rates).
inline float fitFrequency (float f, double fs) noexcept
{
    const float limit = 0.45f * (float) fs;
    return f < 20.0f ? 20.0f : (f < limit ? f : limit);
}

// The Q values of a 4th-order Butterworth made of two sections.
constexpr float butterworthQ1 = 0.5412f;
constexpr float butterworthQ2 = 1.3066f;
