#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Synthetic kick-drum material for the kick's tests.
namespace kicktest
{
constexpr double fs = 48000.0;

inline int samples (double seconds) { return (int) std::lround (seconds * fs); }

// One kick hit, 0.3 s: a body falling from about 145 Hz to 55 Hz under a decay of the given time,
// and (with beater) a 4 ms burst of noise on top, as a beater's slap. amplitude is the body's start.
inline std::vector<float> kickHit (float amplitude, bool beater = true, double decay = 0.12, int seed = 1)
{
    const int length = samples (0.3);
    std::vector<float> x ((size_t) length);
    juce::Random random (seed);
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / fs;
        phase += 2.0 * juce::MathConstants<double>::pi * (55.0 + 90.0 * std::exp (-t / 0.02)) / fs;
        double v = std::sin (phase) * std::exp (-t / decay);
        if (beater)
            v += 0.6 * (2.0 * random.nextFloat() - 1.0) * std::exp (-t / 0.004);
        x[(size_t) i] = (float) (amplitude * v);
    }
    return x;
}

// One snare hit, 0.15 s: wires (noise) over a 190 Hz body, decaying in about 30 ms.
inline std::vector<float> snareHit (float amplitude, int seed = 9)
{
    const int length = samples (0.15);
    std::vector<float> x ((size_t) length);
    juce::Random random (seed);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / fs;
        const double body = std::sin (2.0 * juce::MathConstants<double>::pi * 190.0 * t);
        const double wires = 2.0 * random.nextFloat() - 1.0;
        x[(size_t) i] = (float) (amplitude * std::exp (-t / 0.03) * (0.5 * wires + 0.5 * body));
    }
    return x;
}

// A mono track of the given length with hits added at the given times.
struct Track
{
    std::vector<float> x;

    explicit Track (double seconds) : x ((size_t) samples (seconds)) {}

    Track& add (double at, const std::vector<float>& hit)
    {
        const auto start = (size_t) samples (at);
        for (size_t i = 0; i < hit.size() && start + i < x.size(); ++i)
            x[start + i] += hit[i];
        return *this;
    }

    int size() const { return (int) x.size(); }
};

// RMS of x over [from, to) samples.
inline double rms (const std::vector<float>& x, int from, int to)
{
    double e = 0.0;
    to = std::min (to, (int) x.size());
    for (int i = from; i < to; ++i)
        e += (double) x[(size_t) i] * x[(size_t) i];
    return to > from ? std::sqrt (e / (to - from)) : 0.0;
}

inline double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }
} // namespace kicktest
