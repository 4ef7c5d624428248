#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// Synthetic drum hits for the processor benchmarks: four toms of different pitch and strength,
// eight hits a second, over a faint noise bed. One channel of 48 kHz audio; the channel number
// seeds the noise.
inline std::vector<float> makeDrumHits (int channel, double seconds, double fs = 48000.0)
{
    std::vector<float> x ((size_t) (seconds * fs));
    juce::Random random (1 + channel);
    const double pitches[4] = { 140.0, 110.0, 82.0, 65.0 };
    const auto hitLength = (size_t) (0.45 * fs);
    int hit = 0;

    for (size_t start = 0; start + hitLength < x.size(); start += (size_t) (0.125 * fs), ++hit)
    {
        const double f = pitches[hit % 4];
        const double a = 0.3 + 0.6 * ((hit * 7) % 5) / 4.0;
        double phase = 0.0;
        for (size_t i = 0; i < hitLength; ++i)
        {
            const double t = (double) i / fs;
            phase += 2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.2 * std::exp (-t / 0.03)) / fs;
            x[start + i] += (float) (a * (0.8 * std::sin (phase) * std::exp (-t / 0.1)
                                          + 0.4 * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.004)));
        }
    }

    for (auto& v : x)
        v += 0.002f * (random.nextFloat() * 2.0f - 1.0f);
    return x;
}
