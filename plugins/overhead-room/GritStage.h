#pragma once

#include "engine/dsp/Filters.h"
#include "engine/dsp/Oversampling.h"

// The linear twin of the oversampled saturation (SaturationStage): the same up- and down-sampling
// filters, the half-sample shift that the saturation's anti-derivative step introduces (the mean of
// consecutive oversampled values), the same DC blocker and post low-pass, with no curve. A dry signal
// passed through it stays in phase with the saturated one, so a dry/wet mix does not comb-filter.
struct GritStage
{
    StereoBiquad lowPass;
    Oversampler2x oversampler[2];
    float dcIn[2] { 0.0f, 0.0f };
    float dcOut[2] { 0.0f, 0.0f };
    float halfSample[2] { 0.0f, 0.0f }; // previous oversampled value
    float dcCoefficient = 0.0f;         // valid after prepare

    void prepare (double fs) noexcept;
    void reset() noexcept;

    // The owners flush the saturation's low-pass after every block; this keeps the twin alike.
    void flushDenormals() noexcept { lowPass.flushDenormals(); }

    // channel 0 or 1. There is no switch: the owner calls it exactly while the wet path saturates,
    // and the state freezes in between as the saturation's does.
    float process (int channel, float x) noexcept
    {
        float& previous = halfSample[channel];
        const float v = oversampler[channel].process (x, [&previous] (float u) noexcept
        {
            const float mean = (previous + u) * 0.5f;
            previous = u;
            return mean;
        });

        // In the saturation stage's own order, so the twin rounds as it does.
        const float w = dcCoefficient * dcOut[channel] + (v - dcIn[channel]);
        dcIn[channel] = v;
        dcOut[channel] = w;
        return lowPass.processSample (channel, w);
    }
};
