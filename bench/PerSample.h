#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Adds the "ns/sample" counter: wall time per sample frame, averaged over all iterations.
inline void reportPerSample (benchmark::State& state, int64_t samplesPerIteration)
{
    const auto frames = (int64_t) state.iterations() * samplesPerIteration;
    state.SetItemsProcessed (frames);
    state.counters["ns/sample"] = benchmark::Counter ((double) frames,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::OneK::kIs1000);
}

// A stereo recording handed out block by block in a loop, so a module meets every part of it.
struct LoopedBlocks
{
    std::vector<float> source[2];
    std::vector<float> work[2];
    float* ptrs[2] {};
    int blockSize = 0;
    size_t position = 0;

    LoopedBlocks (std::vector<float> left, std::vector<float> right, int samplesPerBlock)
        : source { std::move (left), std::move (right) }, blockSize (samplesPerBlock)
    {
        for (int c = 0; c < 2; ++c)
        {
            work[c].resize ((size_t) blockSize);
            ptrs[c] = work[c].data();
        }
    }

    float* const* next()
    {
        if (position + (size_t) blockSize > source[0].size())
            position = 0;
        for (int c = 0; c < 2; ++c)
            std::copy_n (source[c].begin() + (std::ptrdiff_t) position, blockSize, work[c].begin());
        position += (size_t) blockSize;
        return ptrs;
    }
};
