#pragma once

#include "engine/dsp/Filters.h"

// Mono 2x oversampler around a waveshaper: zero stuffing with gain 2 through a 4th-order
// Butterworth low-pass at 0.45 fs (at the doubled rate), the curve on both doubled samples, and
// the same low-pass for decimation. The doubled samples live only inside one process call.
struct Oversampler2x
{
    Biquad upA;     // Q 0.5412
    Biquad upB;     // Q 1.3066
    Biquad downA;   // Q 0.5412
    Biquad downB;   // Q 1.3066

    // Builds the four sections for the rate 2 fs and clears them.
    void prepare (double fs) noexcept;
    void reset() noexcept;

    // Shapes one base-rate sample u with curve(float) -> float. The curve sees the stuffed sample
    // first and the zero second (stateful curves rely on that order); the decimator keeps the
    // second output.
    template <typename Curve>
    float process (float u, Curve&& curve) noexcept
    {
        const float a = upB.processSample (upA.processSample (2.0f * u));
        const float b = upB.processSample (upA.processSample (0.0f));
        const float shapedA = curve (a);
        const float shapedB = curve (b);
        downB.processSample (downA.processSample (shapedA));
        return downB.processSample (downA.processSample (shapedB));
    }
};
