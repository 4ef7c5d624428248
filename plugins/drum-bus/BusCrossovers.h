#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// The drum bus splits its signal with 4th-order Linkwitz-Riley crossovers, whose low and high
// outputs sum to an all-pass: every split the processed path takes, the dry path takes too.

// Low-pass type at the cutoff, for max(1, channels) channels, cleared.
void prepareCrossover (juce::dsp::LinkwitzRileyFilter<float>& split, double fs, int blockSize,
                       int channels, float cutoff);

// 8 Hz DC blocker of the Loud stage and its dry twin: y = x - in + coefficient * out.
inline float blockDc (float x, float& in, float& out, float coefficient) noexcept
{
    const float y = x - in + coefficient * out;
    in = x;
    out = y;
    return y;
}

// 1 - 2 pi 8 / fs.
float busDcCoefficient (double fs) noexcept;

// Mono Low: folds the band below 120 Hz to mono. Switching it on fades over 30 ms from the untouched
// signal to the split sum while the lows fold with a 30 ms time constant; switching it off fades
// back, so that off takes the crossover out of the path entirely.
struct MonoLowFolder
{
    juce::dsp::LinkwitzRileyFilter<float> split;
    float fold = 0.0f;          // how far the lows are folded, follows `on`
    float on = 1.0f;            // 1 while the switch is on
    float foldSmoothing = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ramp; // untouched 0 .. folded 1

    void prepare (double fs, int blockSize, float monoLowOn);
    void setOn (float newOn) noexcept;
    void reset() noexcept;

    // A mono bus is not touched.
    void process (float* const* channels, int numChannels, int i) noexcept
    {
        fold = (fold - on) * foldSmoothing + on;
        const float r = ramp.getNextValue();
        if (numChannels < 2)
            return;

        float& l = channels[0][i];
        float& rt = channels[1][i];
        float lowL = 0.0f, highL = 0.0f, lowR = 0.0f, highR = 0.0f;
        split.processSample (0, l, lowL, highL);
        split.processSample (1, rt, lowR, highR);
        const float mid = (lowL + lowR) * 0.5f;
        const float foldedL = lowL + highL + (mid - lowL) * fold;
        const float foldedR = lowR + highR + (mid - lowR) * fold;

        if (r >= 1.0f)
        {
            l = foldedL;
            rt = foldedR;
        }
        else if (r > 0.0f)
        {
            l += (foldedL - l) * r;
            rt += (foldedR - rt) * r;
        }
    }
};

// The dry path's phase match: the same all-pass crossovers (Squash at 80 Hz, Loud at 150 Hz and
// 3 kHz) and DC blocker as the processed path, faded in with the same ramps, so that Mix stays
// coherent. The owner adds the Dist's linear twin and the lookahead delay.
struct DryPathMatcher
{
    juce::dsp::LinkwitzRileyFilter<float> split80;
    juce::dsp::LinkwitzRileyFilter<float> split150;
    juce::dsp::LinkwitzRileyFilter<float> split3000;
    float dcIn[2] { 0.0f, 0.0f };
    float dcOut[2] { 0.0f, 0.0f };
    float dcCoefficient = 0.0f;
    int splitChannels = 0;

    void prepare (int blockSize, int channels, double fs);
    void reset() noexcept;

    // squashRamp and loudRamp: the processed path's Squash and Loud fades (0 .. 1).
    float process (int channel, float x, float squashRamp, float loudRamp) noexcept
    {
        if (channel >= splitChannels)
            return x;

        float a = 0.0f, b = 0.0f;
        split80.processSample (channel, x, a, b);
        const float p = a + b;
        const float d = squashRamp <= 0.0f ? x : squashRamp >= 1.0f ? p : x + (p - x) * squashRamp;

        float low = 0.0f, rest = 0.0f, mid = 0.0f, high = 0.0f;
        split150.processSample (channel, d, low, rest);
        split3000.processSample (channel, rest, mid, high);
        const float z = blockDc (low + mid + high, dcIn[channel], dcOut[channel], dcCoefficient);

        return loudRamp <= 0.0f ? d : loudRamp >= 1.0f ? z : d + (z - d) * loudRamp;
    }
};
