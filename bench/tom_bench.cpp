// The whole tom processor in-process on 60 s of synthetic tom hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "bench/DrumHits.h"
#include "plugins/tom/TomProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double seconds = 60.0;

void setParameter (TomProcessor& tom, const char* id, float value)
{
    auto* p = tom.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void runTom (benchmark::State& state, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);

    static const std::vector<float> source[2] = { makeDrumHits (0, seconds), makeDrumHits (1, seconds) };

    auto tom = std::make_unique<TomProcessor>();
    if (everythingOn)
    {
        for (auto* id : { "eqOn", "gateOn", "dynOn", "transOn", "revOn", "satOn", "syncOn", "limOn", "nevadaOn",
                          "stickOn", "ameOn" })
            setParameter (*tom, id, 1.0f);
        setParameter (*tom, "revGate", 120.0f);
        setParameter (*tom, "orgasm", 60.0f);
        setParameter (*tom, "kanava", 100.0f);
        setParameter (*tom, "satListen", 2.0f);
    }
    tom->prepareToPlay (fs, blockSize);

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
            tom->processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (work[0].data());
    }

    state.counters["x realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void tomDefaults (benchmark::State& state) { runTom (state, false); }
void tomEverythingOn (benchmark::State& state) { runTom (state, true); }
} // namespace

BENCHMARK (tomDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (tomEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
