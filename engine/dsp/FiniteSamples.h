#pragma once

#include <cmath>
#include <limits>

// A sample that is no finite number (NaN, +-infinity) counts as silence. The test is a comparison
// that holds for every finite value (subnormals and -0 included, which pass unchanged) and fails
// for NaN, so a loop over it vectorises and finite samples keep every bit.
inline float finiteOrSilence (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

inline void silenceNonFinite (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = finiteOrSilence (x[i]);
}
