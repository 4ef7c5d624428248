// Cost per sample and channel of the oversampled shapers and the tone equalisers.
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Saturation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// A 110 Hz tone at 0.7 plus a 3100 Hz tone at 0.2, so peaks stay at or below 0.9. The same 512
// samples are reused by every bench here.
std::vector<float> testSignal()
{
    std::vector<float> v (blockSize);
    for (int k = 0; k < blockSize; ++k)
        v[(size_t) k] = 0.7f * (float) std::sin (2.0 * 3.141592653589793 * 110.0 * k / fs)
                      + 0.2f * (float) std::sin (2.0 * 3.141592653589793 * 3100.0 * k / fs);
    return v;
}

// Reports the time per mono sample (an inverted rate: time over samples).
void perSample (benchmark::State& state, int samplesPerIteration)
{
    // kIsIterationInvariantRate multiplies the value by the iteration count before dividing by
    // time, and kInvert flips the result to time per sample. For example, 512 samples × 1000
    // iterations in 2 ms gives 0.002 / 512000 ≈ 3.9 ns.
    state.counters["per_sample"] = benchmark::Counter ((double) samplesPerIteration,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) state.iterations() * samplesPerIteration);
}

void BM_OversampledSaturation (benchmark::State& state)
{
    const auto in = testSignal();
    Oversampler2x os;
    os.prepare (fs);
    AdaaState adaa { saturationBias, saturationBiasLogCosh };
    for (auto _ : state)
        for (const float x : in)
            benchmark::DoNotOptimize (oversampledSaturation (os, x, 8.0f, saturationNorm, adaa));
    perSample (state, blockSize);
}
BENCHMARK (BM_OversampledSaturation);

void BM_OversampledTanh (benchmark::State& state)
{
    const auto in = testSignal();
    Oversampler2x os;
    os.prepare (fs);
    AdaaState adaa { 0.5f, logCosh (0.5f) };
    float mid = 0.5f;
    // bias = tanh(0.5) ≈ 0.4621, and slope = 1 − bias² ≈ 0.7864, which is the derivative of tanh
    // at 0.5.
    const float bias = std::tanh (0.5f), slope = 1.0f - bias * bias;
    for (auto _ : state)
        for (const float x : in)
            benchmark::DoNotOptimize (oversampledTanh (os, x, 1.7f, bias, slope, adaa, mid, 0.6f));
    perSample (state, blockSize);
}
BENCHMARK (BM_OversampledTanh);

void BM_OversampledTube (benchmark::State& state)
{
    const auto in = testSignal();
    Oversampler2x os;
    os.prepare (fs);
    for (auto _ : state)
        for (const float x : in)
            benchmark::DoNotOptimize (oversampledTube (os, x * 0.3f, 4.0f, 4, 0.2f, 1.25f, 0.2719833f));
    perSample (state, blockSize);
}
BENCHMARK (BM_OversampledTube);

// The whole stage: curve, DC blocker and post low-pass, stereo.
void BM_SaturationStage (benchmark::State& state)
{
    const auto in = testSignal();
    SaturationStage stage;
    stage.prepare (fs);
    stage.setAmount (0.6f);
    for (auto _ : state)
        for (const float x : in)
            for (int c = 0; c < 2; ++c)
                benchmark::DoNotOptimize (stage.processSample (c, x));
    // Each input value goes through both channels, so 1024 mono samples are counted per iteration.
    perSample (state, 2 * blockSize);
}
BENCHMARK (BM_SaturationStage);

void BM_AmericaEq (benchmark::State& state)
{
    const auto in = testSignal();
    AmericaEq eq;
    eq.prepare (fs, 2);
    eq.setGain (6.0f);
    for (auto _ : state)
        for (const float x : in)
            for (int c = 0; c < 2; ++c)
                benchmark::DoNotOptimize (eq.processSample (c, x));
    perSample (state, 2 * blockSize);
}
BENCHMARK (BM_AmericaEq);

// A rebuild of all three filters, as the parameter update does when the knob moves.
void BM_AmericaEqRebuild (benchmark::State& state)
{
    AmericaEq eq;
    eq.prepare (fs, 3);
    float db = 0.0f;
    for (auto _ : state)
    {
        // The gain steps by 0.01 from 0 to just past 12 and then wraps, about 1200 calls per
        // cycle, so every call rebuilds for a new value.
        db = db > 12.0f ? 0.0f : db + 0.01f;
        benchmark::DoNotOptimize (eq.setGain (db));
    }
}
BENCHMARK (BM_AmericaEqRebuild);

void BM_ChannelLowControl (benchmark::State& state)
{
    const auto in = testSignal();
    ChannelLowControl low;
    low.prepare (fs, 90.0f, 5.0f, 80.0f, 0.55f, 0.0f);
    for (auto _ : state)
        for (const float x : in)
        {
            // process works on channel arrays at an index, so each sample is wrapped in
            // one-element arrays and read at index 0. Both channels count toward the 2 ×
            // blockSize.
            float l = x, r = x;
            float* ch[2] { &l, &r };
            low.process (ch, 2, 0);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    perSample (state, 2 * blockSize);
}
BENCHMARK (BM_ChannelLowControl);

// Both banks, stereo.
void BM_ChannelEq (benchmark::State& state)
{
    const auto in = testSignal();
    ChannelEq eq;
    // Built once before the loop, so only the per-sample filtering is timed.
    eq.rebuild (0.8f, fs);
    for (auto _ : state)
        for (const float x : in)
            for (int c = 0; c < 2; ++c)
                benchmark::DoNotOptimize (eq.processB (c, eq.processA (c, x)));
    perSample (state, 2 * blockSize);
}
BENCHMARK (BM_ChannelEq);
} // namespace
