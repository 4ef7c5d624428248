#include "engine/link/SatelliteCanceller.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Reference noise and a microphone that carries it through a short path plus noise of its own.
struct Signals
{
    std::vector<float> ref, mic;

    explicit Signals (int length)
        : ref ((size_t) length), mic ((size_t) length)
    {
        std::mt19937 gen (11);
        std::normal_distribution<float> dist (0.0f, 0.2f);
        for (auto& x : ref)
            x = dist (gen);
        for (size_t n = 0; n < mic.size(); ++n)
            mic[n] = 0.1f * dist (gen) + (n >= 120 ? 0.5f * ref[n - 120] : 0.0f);
    }
};

// state.range(0): amount in percent (0 passes through). Per item: one sample of one channel,
// block steps included.
void cancellerPerSample (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals; // as in every processor's block callback
    const int length = 1 << 16;
    const Signals s (length);
    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = (float) state.range (0) / 100.0f;

    // Past the start-up hold, so the figures show the adapting steady state.
    for (int n = 0; n < length; ++n)
        benchmark::DoNotOptimize (c.processSample (s.mic[(size_t) n], s.ref[(size_t) n]));

    size_t n = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4096; ++i)
        {
            benchmark::DoNotOptimize (c.processSample (s.mic[n], s.ref[n]));
            n = (n + 1) & (size_t) (length - 1);
        }
    }

    state.SetItemsProcessed (state.iterations() * 4096);
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * 4096,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (cancellerPerSample)->ArgName ("amount")->Arg (100)->Arg (0);
