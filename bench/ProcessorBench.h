#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The processor must be prepared for the block size already.
inline void run (benchmark::State& state, juce::AudioProcessor& processor, const std::vector<float> (&source)[2])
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
            float* channels[2] = { work[0].data() + start, work[1].data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (work[0].data());
    }

    const double seconds = (double) total / fs;
    state.counters["x realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// How the hits of one drum sound: four pitches in turn, one hit every `spacing` seconds, each a
// decaying sine with a short pitch drop and a noise burst, over a faint noise bed.
struct HitShape
{
    double pitches[4];
    double spacing;
    double bodyDecay;
    double noiseDecay;
    double noiseLevel;
};

inline std::vector<float> makeHits (const HitShape& shape, int channel, double seconds)
{
    std::vector<float> x ((size_t) (seconds * fs));
    juce::Random random (1 + channel);
    const auto hitLength = (size_t) (0.45 * fs);
    int hit = 0;

    for (size_t start = 0; start + hitLength < x.size(); start += (size_t) (shape.spacing * fs), ++hit)
    {
        const double f = shape.pitches[hit % 4];
        const double a = 0.3 + 0.6 * ((hit * 7) % 5) / 4.0;
        double phase = 0.0;
        for (size_t i = 0; i < hitLength; ++i)
        {
            const double t = (double) i / fs;
            phase += 2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.2 * std::exp (-t / 0.03)) / fs;
            x[start + i] += (float) (a * (0.8 * std::sin (phase) * std::exp (-t / shape.bodyDecay)
                                          + shape.noiseLevel * (random.nextFloat() * 2.0f - 1.0f)
                                                * std::exp (-t / shape.noiseDecay)));
        }
    }

    for (auto& v : x)
        v += 0.002f * (random.nextFloat() * 2.0f - 1.0f);
    return x;
}

// Plain values, as the editor's knobs set them.
using Settings = std::vector<std::pair<const char*, float>>;

// A new processor with the settings, prepared for the benchmark's block size, on the source.
template <typename Processor>
void runWith (benchmark::State& state, const std::vector<float> (&source)[2], const Settings& settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<Processor>();
    for (const auto& [id, value] : settings)
        setParameter (processor->parameters, id, value);
    processor->prepareToPlay (fs, (int) state.range (0));
    run (state, *processor, source);
}
} // namespace processorbench
