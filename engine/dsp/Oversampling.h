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

// Two channels' oversamplers at once, the same bits as left.process and right.process with the
// curve on each lane; curve (pair) takes both channels' first oversampled sample, then their second.
template <typename PairCurve>
StereoPair processOversampledPairLanes (Oversampler2x& left, Oversampler2x& right, StereoPair u, PairCurve&& curve) noexcept
{
    const auto section = [] (Biquad& l, Biquad& r, StereoPair x) noexcept
    {
        return processBiquadPair (l.coeffs, l.state, r.coeffs, r.state, x);
    };
    const auto upsample = [&] (StereoPair x) noexcept
    {
        return section (left.upB, right.upB, section (left.upA, right.upA, x));
    };

    const StereoPair shapedA = curve (upsample (u * 2.0f));
    const StereoPair shapedB = curve (upsample (StereoPair::of (0.0f, 0.0f)));
    section (left.downB, right.downB, section (left.downA, right.downA, shapedA));
    return section (left.downB, right.downB, section (left.downA, right.downA, shapedB));
}

// As processOversampledPairLanes with a per-channel curve (channel, s); each channel's samples
// reach it in order.
template <typename Curve>
StereoPair processOversampledPair (Oversampler2x& left, Oversampler2x& right, StereoPair u, Curve&& curve) noexcept
{
    return processOversampledPairLanes (left, right, u, [&] (StereoPair s) noexcept
    {
        const float l = curve (0, s.left());
        return StereoPair::of (l, curve (1, s.right()));
    });
}
