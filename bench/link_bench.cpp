// Cost of the inter-instance link: one analysis window of the sync analyser (analysis thread) and
// one 512-sample block of the sync engine (audio thread).
#include "engine/link/SyncEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int N = virveli::SyncAnalyser::windowSize;

struct Noise
{
    uint32_t state;
    float next() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 8388608.0f - 1.0f; }
};

// Noise bed, optionally with a decaying low hit; the own window is the hub's 30 samples later.
void makeWindows (std::vector<float>& own, std::vector<float>& ref, bool hit)
{
    std::vector<float> src ((size_t) N + 64);
    Noise noise { hit ? 3u : 4u };

    for (size_t i = 0; i < src.size(); ++i)
    {
        const float t = ((float) i - 3000.0f) / (float) fs;
        src[i] = 0.002f * noise.next()
                 + (hit && t >= 0.0f ? 0.6f * std::exp (-t / 0.08f) * std::sin (2.0f * 3.14159265f * 90.0f * t) : 0.0f);
    }

    own.assign (src.begin() + 34, src.begin() + 34 + N);
    ref.assign (src.begin() + 64, src.begin() + 64 + N);
}

// With the transform the analysis thread uses.
struct Analyser : virveli::SyncAnalyser
{
    RealFft fft { fftOrder };
    Analyser() { prepare (240, true, fs, { 50.0f, 400.0f }); }
};

// A window rejected for lack of a hit: two forward transforms and the band sums.
void BM_AnalyserRejectedWindow (benchmark::State& state)
{
    Analyser a;
    std::vector<float> own, ref;
    makeWindows (own, ref, false);

    for (auto _ : state)
        a.analyseWindowPair (own.data(), ref.data(), a.fft);

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_AnalyserRejectedWindow)->Unit (benchmark::kMicrosecond);

// A quiet window followed by an accepted hit window (inverse transform, lag scan and vote), so the
// floors stay where hits are accepted. Time per iteration covers both windows.
void BM_AnalyserQuietThenAcceptedWindow (benchmark::State& state)
{
    Analyser a;
    std::vector<float> quietOwn, quietRef, hitOwn, hitRef;
    makeWindows (quietOwn, quietRef, false);
    makeWindows (hitOwn, hitRef, true);

    for (auto _ : state)
    {
        a.analyseWindowPair (quietOwn.data(), quietRef.data(), a.fft);
        a.analyseWindowPair (hitOwn.data(), hitRef.data(), a.fft);
    }

    state.counters["accepted"] = (double) a.historyLength();
    state.SetItemsProcessed (2 * state.iterations());
}
BENCHMARK (BM_AnalyserQuietThenAcceptedWindow)->Unit (benchmark::kMicrosecond);

struct Engines
{
    SyncEngine hub, follower;
    std::vector<float> x;
    int64_t pos = 0;

    Engines() : x ((size_t) blockSize)
    {
        Noise noise { 9 };
        for (auto& v : x)
            v = 0.1f * noise.next();
        hub.prepare (blockSize, 1024, 0, true, fs, { 100.0f, 1500.0f }, 5.0f);
        follower.prepare (blockSize, 1024, 1, true, fs, { 50.0f, 400.0f }, 5.0f);
    }

    void run (SyncEngine& e)
    {
        const float* channels[] = { x.data(), x.data() };
        e.process (true, pos, blockSize, channels, 2);
    }
};

// The hub: publish on channel 0.
void BM_EngineHubBlock (benchmark::State& state)
{
    Engines e;

    for (auto _ : state)
    {
        e.run (e.hub);
        e.pos += blockSize;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_EngineHubBlock)->Unit (benchmark::kMicrosecond);

// Hub plus follower (publish on its own channel, read the hub, own delay, FIFO push, lines);
// the follower's share is this minus the hub's.
void BM_EngineHubAndFollowerBlock (benchmark::State& state)
{
    Engines e;

    for (auto _ : state)
    {
        e.run (e.hub);
        e.run (e.follower);
        e.pos += blockSize;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_EngineHubAndFollowerBlock)->Unit (benchmark::kMicrosecond);

// The processor's per-sample part: both alignment lines over one block, mid-crossfade.
void BM_AlignDelayBlock (benchmark::State& state)
{
    CrossfadeDelay lines[2];
    for (auto& line : lines)
        line.prepare (240, 480);
    std::vector<float> x ((size_t) blockSize, 0.25f);
    int block = 0;

    for (auto _ : state)
    {
        if (++block % 4 == 0)
            for (auto& line : lines)
                line.set (block % 8 == 0 ? 210 : 257, 1.0f);

        float sum = 0.0f;
        for (auto& line : lines)
            for (int i = 0; i < blockSize; ++i)
                sum += line.processSample (x[(size_t) i]);
        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_AlignDelayBlock)->Unit (benchmark::kMicrosecond);
} // namespace
