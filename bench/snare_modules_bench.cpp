// Per-sample cost of the snare's own modules on stereo snare hits at 48 kHz.
// Read "ns/sample" from the counters.

#include "bench/PerSample.h"
#include "plugins/snare/SnareModules.h"

#include <cmath>
#include <random>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;

    // Four seconds of snare hits, five a second: a 190 Hz body with a crack of noise, over a faint bed.
    std::vector<float> snareHits (unsigned seed)
    {
        const auto length = (size_t) (4.0 * fs);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> x (length, 0.0f);
        for (size_t start = 0; start < length; start += (size_t) (0.2 * fs))
            for (size_t i = 0; start + i < length && i < (size_t) (0.19 * fs); ++i)
            {
                const double t = (double) i / fs;
                x[start + i] += (float) (0.6 * std::cos (2.0 * 3.141592653589793 * 190.0 * t) * std::exp (-t / 0.06)
                                         + 0.4 * noise (rng) * std::exp (-t / 0.02));
            }
        for (auto& v : x)
            v += 0.001f * noise (rng);
        return x;
    }

    LoopedBlocks makeHits() { return LoopedBlocks (snareHits (3), snareHits (4), blockSize); }
} // namespace

static void SwellCompressorHits (benchmark::State& state)
{
    SwellCompressor comp;
    comp.band.setBandPass (fs, 194.1f, 194.1f / 33.0f);
    comp.prepare (fs);
    comp.setFastTimes (5.49f, 11.4f);
    comp.depthDb = 6.0f;
    comp.compressionRatio = 3.28f;
    auto hits = makeHits();
    for (auto _ : state)
    {
        auto* ch = hits.next();
        for (int i = 0; i < blockSize; ++i)
            comp.process (ch, 2, i);
        comp.flushDenormals();
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (SwellCompressorHits);

static void HitSupportToneHits (benchmark::State& state)
{
    HitSupportTone tone;
    tone.prepare (fs);
    tone.setTone (194.1f, 6.06f);
    auto hits = makeHits();
    for (auto _ : state)
    {
        auto* ch = hits.next();
        for (int i = 0; i < blockSize; ++i)
            tone.process (ch, 2, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (HitSupportToneHits);

// The Sigh as the chain runs it: one gain from the dry channel 0, the band on both channels.
static void SnareSighHits (benchmark::State& state)
{
    SnareSigh sigh;
    sigh.prepare (fs, 700.0, 4500.0);
    sigh.amount = 4.0f * std::pow (0.3f, 1.3f);
    auto hits = makeHits();
    for (auto _ : state)
    {
        auto* ch = hits.next();
        for (int i = 0; i < blockSize; ++i)
        {
            const float g = sigh.gain (ch[0][i]);
            for (int c = 0; c < 2; ++c)
                ch[c][i] += g * sigh.filter (c, ch[c][i]);
        }
        sigh.flushDenormals();
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (SnareSighHits);
