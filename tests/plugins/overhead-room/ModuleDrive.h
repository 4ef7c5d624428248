#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Drives a per-sample stereo module the way the chains do: one frame at a time, in place.
namespace drive
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine (double frequency, double amplitude, size_t length, double fs)
{
    std::vector<float> x (length);
    for (size_t k = 0; k < length; ++k)
        x[k] = (float) (amplitude * std::sin (2.0 * pi * frequency * (double) k / fs));
    return x;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs module.process (channels, numChannels, i) over the signal; onSample (k) is called after each frame.
template <typename Module, typename OnSample>
Stereo run (Module& module, const Stereo& in, int numChannels, OnSample&& onSample)
{
    Stereo out = in;
    for (size_t k = 0; k < in.left.size(); ++k)
    {
        float* ptrs[2] = { &out.left[k], &out.right[k] };
        module.process (ptrs, numChannels, 0);
        onSample (k);
    }
    return out;
}

template <typename Module>
Stereo run (Module& module, const Stereo& in, int numChannels = 2)
{
    return run (module, in, numChannels, [] (size_t) {});
}

inline Stereo both (const std::vector<float>& x) { return { x, x }; }
} // namespace drive
