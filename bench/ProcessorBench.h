#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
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
} // namespace processorbench
