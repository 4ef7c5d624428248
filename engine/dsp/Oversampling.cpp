/*
 * Prepares Oversampler2x for base rate fs: all four sections share one low-pass at the doubled
 * rate, cut at 0.45 fs (19845 Hz at 44100), paired by Butterworth Q, then cleared.
 */
#include "engine/dsp/Oversampling.h"

#include <algorithm>

void Oversampler2x::prepare (double fs) noexcept
{
    const double rate = 2.0 * fs;
    // 0.24 of the doubled rate would sit above the base Nyquist; 0.45 fs always wins.
    const auto cutoff = (float) std::min (0.24 * rate, 0.45 * fs);
    const auto sectionA = BiquadCoefficients::lowPass (rate, cutoff, butterworthQ1);
    const auto sectionB = BiquadCoefficients::lowPass (rate, cutoff, butterworthQ2);
    upA.setCoefficients (sectionA);
    upB.setCoefficients (sectionB);
    downA.setCoefficients (sectionA);
    downB.setCoefficients (sectionB);
    reset();
}

void Oversampler2x::reset() noexcept
{
    upA.reset();
    upB.reset();
    downA.reset();
    downB.reset();
}
