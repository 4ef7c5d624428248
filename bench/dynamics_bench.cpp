// Per-sample cost of the dynamics modules on stereo audio at 48 kHz.
// Read "ns/sample" from the counters (time per block / samples in the block).

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/TransientStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;

    // A fixed source block with a working copy that the modules overwrite in place. ptrs points
    // into work, whose size never changes after construction, so the pointers stay valid across
    // every refill.
    struct StereoBlock
    {
        std::vector<float> source[2];
        std::vector<float> work[2];
        float* ptrs[2] {};

        // level sets the noise range, from -level to +level. The default seed gives every block in
        // the file the same noise pattern.
        explicit StereoBlock (float level, uint32_t seed = 1)
        {
            std::mt19937 rng (seed);
            std::uniform_real_distribution<float> noise (-level, level);
            for (int c = 0; c < 2; ++c)
            {
                source[c].resize (blockSize);
                for (auto& x : source[c])
                    x = noise (rng);
                work[c] = source[c];
                ptrs[c] = work[c].data();
            }
        }

        // The loud tail that makes the window minimum leave on every sample.
        static StereoBlock decaying()
        {
            // The noise is overwritten just below. Only source is rewritten there, so work still
            // holds the old samples until the first refill copies them across.
            StereoBlock b (0.0f);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    b.source[c][(size_t) n] = (float) (8.0 * std::exp (-n / 2000.0));
            return b;
        }

        float* const* refill()
        {
            for (int c = 0; c < 2; ++c)
                std::copy (source[c].begin(), source[c].end(), work[c].begin());
            return ptrs;
        }
    };

    // Items are samples per channel, 512 per iteration. Inverting that rate turns samples per
    // second into time per sample.
    void report (benchmark::State& state)
    {
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                          benchmark::Counter::OneK::kIs1000);
    }
} // namespace

static void LookaheadLimiterNoise (benchmark::State& state)
{
    LookaheadLimiter limiter;
    limiter.prepare (fs, 0.002, 0.0005, 0.06);
    StereoBlock block (4.0f);
    for (auto _ : state)
    {
        // Every module writes its output into the block, so the input is restored before each
        // pass. Without this, each iteration would process the previous iteration's output.
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            limiter.process (ch, 2, i);
        // Reading the last processed sample keeps the loop's result in use, so the work is still
        // measured.
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (LookaheadLimiterNoise);

static void LookaheadLimiterDecayingPeak (benchmark::State& state)
{
    LookaheadLimiter limiter;
    // The argument is in milliseconds: Arg (2) gives 0.002 and Arg (5) gives 0.005, the first
    // value passed to prepare.
    limiter.prepare (fs, (double) state.range (0) / 1000.0, 0.0005, 0.06);
    auto block = StereoBlock::decaying();
    for (auto _ : state)
    {
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            limiter.process (ch, 2, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (LookaheadLimiterDecayingPeak)->Arg (2)->Arg (5);

static void TransientStageStereo (benchmark::State& state)
{
    TransientStage stage;
    stage.prepare (fs);
    stage.setAmounts (60.0f, -40.0f);
    StereoBlock block (0.5f);
    for (auto _ : state)
    {
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            stage.process (ch, 2, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (TransientStageStereo);

static void TransientShaperStereo (benchmark::State& state)
{
    TransientShaper shaper;
    shaper.prepare (fs, 22.73736813724629);
    shaper.setShape (0.5);
    StereoBlock block (0.5f);
    for (auto _ : state)
    {
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            shaper.process (ch, 2, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (TransientShaperStereo);

static void ExpanderGateStereo (benchmark::State& state)
{
    ExpanderGate gate;
    gate.prepare (fs, 0.0005, 0.05, 0.005, 2.0, 0.0002, 0.05, 0.02);
    StereoBlock block (0.5f);
    for (auto _ : state)
    {
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            gate.process (ch, 2, i, std::max (std::abs (ch[0][i]), std::abs (ch[1][i])));
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (ExpanderGateStereo);

static void BleedDuckerStereo (benchmark::State& state)
{
    BleedDucker ducker;
    ducker.prepare (blockSize, 2, fs, 120.0);
    ducker.amount = 12.0f;
    StereoBlock block (0.5f);
    for (auto _ : state)
    {
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            ducker.process (ch, 2, i);
        // As in the other loops, the module sees 2 channels and frame index i. The ducker was
        // prepared for exactly this 512-sample block size and 2 channels.
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (BleedDuckerStereo);

static void PeakCompressorStereo (benchmark::State& state)
{
    PeakCompressor comp;
    comp.prepare (fs, 0.001, 0.1, 0.005, 2.0);
    comp.amount = 6.0f;
    comp.ratio = 4.0f;
    StereoBlock block (0.5f);
    // amount and ratio are set before the loop and never change, so every iteration measures the
    // same steady setting.
    for (auto _ : state)
    {
        auto* ch = block.refill();
        for (int i = 0; i < blockSize; ++i)
            comp.process (ch, 2, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    report (state);
}
BENCHMARK (PeakCompressorStereo);
