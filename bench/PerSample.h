#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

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

inline void report (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::OneK::kIs1000);
}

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
