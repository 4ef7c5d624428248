#pragma once

// Synthetic drum tracks for the drum bus's tests: a kick as the kick plug-in would publish it, and
// the rest of a kit whose hits fall between the kicks.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace drumtracks
{
// Uneven spacings of the kick hits, so no lag but the true one lines them up.
inline constexpr int kickSpacings[4] = { 21000, 17500, 24500, 19000 };
inline constexpr int firstHit = 4800;

// Kick hits: a 55 Hz body with a pitch drop and a beater click, 0.4 s long, over what the kick
// microphone hears of the room. From gateFrom on a gate cuts every hit to 0.25 s and leaves digital
// silence between them, as a hard gate or a replaced kick does.
inline std::vector<float> kick (int numSamples, double fs, int gateFrom = -1, float amplitude = 0.5f)
{
    gateFrom = gateFrom < 0 ? numSamples : gateFrom;
    std::vector<float> x ((size_t) numSamples, 0.0f);
    juce::Random random (17);

    for (int i = 0; i < gateFrom; ++i)
        x[(size_t) i] = 0.002f * (2.0f * random.nextFloat() - 1.0f);

    const int fade = (int) (0.01 * fs);
    int k = 0;

    for (int hit = firstHit; hit < numSamples; hit += kickSpacings[k++ % 4])
    {
        const float level = amplitude * (0.8f + 0.2f * random.nextFloat());
        const int length = (int) ((hit >= gateFrom ? 0.25 : 0.4) * fs);
        double phase = 0.0;

        for (int i = 0; i < length && hit + i < numSamples; ++i)
        {
            const double t = i / fs;
            phase += 2.0 * juce::MathConstants<double>::pi * (55.0 + 70.0 * std::exp (-t / 0.02)) / fs;
            const double body = std::sin (phase) * std::exp (-t / 0.12);
            const double click = (2.0 * random.nextFloat() - 1.0) * std::exp (-t / 0.002);
            const double end = std::min (1.0, (double) (length - i) / fade);
            x[(size_t) (hit + i)] += (float) (level * end * (0.85 * body + 0.3 * click));
        }
    }

    return x;
}

// The rest of the kit: a snare hit halfway between the kicks, over a quiet bed.
inline std::vector<float> rest (int numSamples, double fs, int seed, float amplitude = 0.3f)
{
    std::vector<float> x ((size_t) numSamples);
    juce::Random random (seed);

    for (auto& sample : x)
        sample = 0.001f * (2.0f * random.nextFloat() - 1.0f);

    int k = 0;
    for (int kickAt = firstHit; kickAt < numSamples; kickAt += kickSpacings[k++ % 4])
    {
        const int hit = kickAt + kickSpacings[k % 4] / 2;
        const float level = amplitude * (0.8f + 0.2f * random.nextFloat());

        for (int i = 0; i < (int) (0.15 * fs) && hit + i < numSamples; ++i)
        {
            const double t = i / fs;
            const double body = std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * t);
            const double wires = 2.0 * random.nextFloat() - 1.0;
            x[(size_t) (hit + i)] += (float) (level * std::exp (-t / 0.03) * (0.3 * body + 0.7 * wires));
        }
    }

    return x;
}

// A kit that never leaves the bus quiet: the rest above, a hi-hat on every sixteenth of the kick's
// spacing and a ringing room under it all.
inline std::vector<float> busyRest (int numSamples, double fs, int seed)
{
    auto x = rest (numSamples, fs, seed);
    juce::Random random (seed + 100);
    float previous = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The room: noise lowered to a rumble and a wash.
        const float n = 2.0f * random.nextFloat() - 1.0f;
        previous = 0.97f * previous + 0.03f * n;
        x[(size_t) i] += 0.25f * previous + 0.03f * n;
    }

    int k = 0;
    for (int kickAt = firstHit; kickAt < numSamples; kickAt += kickSpacings[k++ % 4])
        for (int sixteenth = 0; sixteenth < 4; ++sixteenth)
        {
            const int hit = kickAt + sixteenth * kickSpacings[k % 4] / 4;
            float last = 0.0f;
            for (int i = 0; i < (int) (0.08 * fs) && hit + i < numSamples; ++i)
            {
                const float n = 2.0f * random.nextFloat() - 1.0f;
                const float bright = n - last; // the hat's hiss, above a few kHz
                last = n;
                x[(size_t) (hit + i)] += (float) (0.12 * std::exp (-(double) i / (0.02 * fs))) * bright;
            }
        }

    return x;
}

// x delayed by d samples, at sample i (zeros outside the track).
inline float delayed (const std::vector<float>& x, int i, int d)
{
    const int j = i - d;
    return j >= 0 && j < (int) x.size() ? x[(size_t) j] : 0.0f;
}

inline double toDb (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); }
} // namespace drumtracks
