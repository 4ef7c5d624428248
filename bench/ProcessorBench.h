#pragma once

// A whole processor of the suite in-process on 60 s of synthetic drum hits at 48 kHz stereo, in
// host blocks of state.range (0) samples. Read "x realtime" from the counters: seconds of audio
// processed per second of wall time.

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace processorBench
{
constexpr double fs = 48000.0;
constexpr double seconds = 60.0;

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

struct Recording
{
    std::vector<float> channel[2];
};

inline std::vector<float> makeHits (const HitShape& shape, int channel)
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
                                          + shape.noiseLevel * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / shape.noiseDecay)));
        }
    }

    for (auto& v : x)
        v += 0.002f * (random.nextFloat() * 2.0f - 1.0f);
    return x;
}

inline Recording record (const HitShape& shape)
{
    return { { makeHits (shape, 0), makeHits (shape, 1) } };
}

// Plain values, as the editor's knobs set them.
using Settings = std::vector<std::pair<const char*, float>>;

template <typename Processor>
void run (benchmark::State& state, const Recording& source, const Settings& settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);

    auto processor = std::make_unique<Processor>();
    for (const auto& [id, value] : settings)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    processor->prepareToPlay (fs, blockSize);

    std::vector<float> work[2] = { source.channel[0], source.channel[1] };
    juce::MidiBuffer midi;
    const auto total = work[0].size();

    for (auto _ : state)
    {
        state.PauseTiming();
        work[0] = source.channel[0];
        work[1] = source.channel[1];
        state.ResumeTiming();

        for (size_t start = 0; start < total; start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - start);
            float* channels[2] = { work[0].data() + start, work[1].data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor->processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (work[0].data());
    }

    state.counters["x realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace processorBench

// Defaults and everything on, each at host blocks of 64 and 512 samples.
#define PROCESSOR_BENCHMARK(name) \
    BENCHMARK (name)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond)
