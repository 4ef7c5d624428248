// Per-sample cost of the resonance tamer on stereo cymbal-like audio, averaged over whole hops.
// Arguments: sample rate, amount in percent. Read "ns/sample" from the counters.

#include "bench/PerSample.h"
#include "plugins/hihat-cymbal/NevadaTamer.h"

#include <cmath>
#include <random>

namespace
{
    // Four seconds of noise with a few ringing partials, so the tamer finds something to cut.
    std::vector<float> ringingNoise (double fs, unsigned seed)
    {
        constexpr double twoPi = 6.283185307179586;
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
        std::vector<float> x ((size_t) (4.0 * fs));
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double t = (double) n / fs;
            x[n] = noise (rng) + (float) (0.1 * std::sin (twoPi * 3150.0 * t) + 0.05 * std::sin (twoPi * 5230.0 * t + seed)
                                          + 0.05 * std::sin (twoPi * 7710.0 * t));
        }
        return x;
    }
} // namespace

static void NevadaTamerStereo (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    constexpr int blockSize = 512;

    NevadaTamer tamer;
    tamer.prepare (fs);
    tamer.amount = (float) state.range (1) * 0.01f;

    LoopedBlocks audio (ringingNoise (fs, 5), ringingNoise (fs, 6), blockSize);
    for (auto _ : state)
    {
        auto* ch = audio.next();
        for (int i = 0; i < blockSize; ++i)
            tamer.processSample (ch, 2, i);
        benchmark::DoNotOptimize (ch[0][blockSize - 1]);
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (NevadaTamerStereo)->ArgsProduct ({ { 48000, 96000 }, { 0, 30, 100 } });
