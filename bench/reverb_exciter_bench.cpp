// Cost of the room reverb and the exciter per stereo sample frame on the audio thread.
#include "engine/dsp/Exciter.h"
#include "engine/dsp/RoomReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
    constexpr int blockSize = 512;

    // Seeded uniform noise in [-0.5, 0.5), so each run times the same input. It is only one block
    // long, so every iteration feeds the same 512 values.
    std::vector<float> makeNoise (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> x (blockSize);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    void setNsPerSample (benchmark::State& state)
    {
        state.SetItemsProcessed (state.iterations() * blockSize);
        // Printed in seconds with an SI prefix ("125n" = 125 ns per stereo sample frame).
        state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void BM_RoomReverbStereo (benchmark::State& state)
{
    // Flush-to-zero holds for this thread while the loop runs, so a decaying tail does not fall
    // into slow denormal arithmetic.
    juce::ScopedNoDenormals noDenormals;
    RoomReverb room;
    room.prepare (48000.0);
    room.setSustain (0.7f);
    room.setDamping (120.0f);
    room.setPreDelay (480);

    const auto left = makeNoise (1), right = makeNoise (2);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Summing both channels' outputs gives DoNotOptimize a value that depends on every
            // call.
            sum += room.process (0, left[(size_t) i]);
            sum += room.process (1, right[(size_t) i]);
        }
        // Called once per 512-frame block, so its cost is spread into the per-frame figure.
        room.flushDenormals();
        benchmark::DoNotOptimize (sum);
    }
    setNsPerSample (state);
}
BENCHMARK (BM_RoomReverbStereo);

static void BM_ExciterStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    Exciter exciter;
    exciter.prepare (48000.0, 2200.0, 7000.0);
    exciter.amount = 2.4f;

    const auto left = makeNoise (3), right = makeNoise (4);
    std::vector<float> l (blockSize), r (blockSize);
    float* channels[] = { l.data(), r.data() };
    for (auto _ : state)
    {
        // Each iteration starts from the same noise. process receives writable channel pointers,
        // so without these copies a later block could run on earlier output. The copy itself is
        // inside the timed loop.
        l = left;
        r = right;
        for (int i = 0; i < blockSize; ++i)
            exciter.process (channels, 2, i);
        exciter.flushDenormals();
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    setNsPerSample (state);
}
BENCHMARK (BM_ExciterStereo);
