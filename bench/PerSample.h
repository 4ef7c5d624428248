#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

// Runs a per-sample stereo module over 512-sample blocks of music-like material (a decaying drum
// hit over noise, so detectors and gains keep moving) and reports ns per sample.
namespace persample
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

struct Material
{
    std::vector<float> source[2];
    std::vector<float> work[2];
    float* ptrs[2] {};

    Material()
    {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        for (int c = 0; c < 2; ++c)
        {
            source[c].resize (blockSize);
            for (int n = 0; n < blockSize; ++n)
            {
                const double hit = 0.8 * std::exp (-n / 150.0) * std::sin (0.05 * n + c);
                source[c][(size_t) n] = (float) hit + noise (rng);
            }
            work[c] = source[c];
            ptrs[c] = work[c].data();
        }
    }

    float* const* refill()
    {
        for (int c = 0; c < 2; ++c)
            std::copy (source[c].begin(), source[c].end(), work[c].begin());
        return ptrs;
    }
};

inline void report (benchmark::State& state) { reportPerSample (state, blockSize); }

// step (channels, i) processes frame i in place.
template <typename Step>
void run (benchmark::State& state, Step&& step)
{
    Material m;
    for (auto _ : state)
    {
        auto* ch = m.refill();
        for (int i = 0; i < blockSize; ++i)
            step (ch, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
} // namespace persample
