#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Whole processors in-process: the stereo source in host blocks of state.range (0) samples,
// reported as "x realtime", seconds of audio processed per second of wall time.
namespace processorbench
{
constexpr double fs = 48000.0;

inline void setParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    auto* p = parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// seconds of drum hits, eight a second, of changing strength over a faint noise bed. Each hit
// lasts hitSeconds: a body whose frequency at time t of hit number hit is frequency (t, hit),
// decaying with bodyDecay, under a 4 ms slap of noise.
inline std::vector<float> hitTrack (int seed, double seconds, double hitSeconds, double bodyDecay,
                                    const std::function<double (double, int)>& frequency)
{
    std::vector<float> x ((size_t) (seconds * fs));
    juce::Random random (seed);
    const auto hitLength = (size_t) (hitSeconds * fs);
    int hit = 0;

    for (size_t start = 0; start + hitLength < x.size(); start += (size_t) (0.125 * fs), ++hit)
    {
        const double a = 0.3 + 0.6 * ((hit * 7) % 5) / 4.0;
        double phase = 0.0;
        for (size_t i = 0; i < hitLength; ++i)
        {
            const double t = (double) i / fs;
            phase += 2.0 * juce::MathConstants<double>::pi * frequency (t, hit) / fs;
            x[start + i] += (float) (a * (0.8 * std::sin (phase) * std::exp (-t / bodyDecay)
                                          + 0.4 * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.004)));
        }
    }

    for (auto& v : x)
        v += 0.002f * (random.nextFloat() * 2.0f - 1.0f);
    return x;
}

// The processor must be prepared for the block size already. beforeBlock, when given, runs ahead
// of every block with its place in the source, as plug-ins the host runs earlier do.
inline void run (benchmark::State& state, juce::AudioProcessor& processor, const std::vector<float> (&source)[2],
                 const std::function<void (size_t start, int n)>& beforeBlock = {})
{
    const int blockSize = (int) state.range (0);
    std::vector<float> work[2] = { source[0], source[1] };
    juce::MidiBuffer midi;
    const auto total = work[0].size();

    for (auto _ : state)
    {
        state.PauseTiming();
        work[0] = source[0];
        work[1] = source[1];
        state.ResumeTiming();

        for (size_t start = 0; start < total; start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - start);
            if (beforeBlock)
                beforeBlock (start, n);
            float* channels[2] = { work[0].data() + start, work[1].data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (work[0].data());
    }

    const double seconds = (double) total / fs;
    state.counters["x realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// A new processor of the given type with the settings (plain values), prepared for the block size,
// on the source.
template <typename Processor>
void runWith (benchmark::State& state, const std::vector<float> (&source)[2],
              std::initializer_list<std::pair<const char*, float>> settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<Processor>();
    for (const auto& [id, value] : settings)
        setParameter (processor->parameters, id, value);
    processor->prepareToPlay (fs, (int) state.range (0));
    run (state, *processor, source);
}
} // namespace processorbench
