// The whole tom processor in-process on 60 s of synthetic tom hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "plugins/tom/TomProcessor.h"

#include "ProcessorBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using processorbench::fs;
constexpr double seconds = 60.0;

// Four toms of different pitch and strength, eight hits a second, over a faint noise bed.
std::vector<float> makeHits (int channel)
{
    return processorbench::hitTrack (1 + channel, seconds, 0.45, 0.1, [] (double t, int hit)
    {
        const double pitches[4] = { 140.0, 110.0, 82.0, 65.0 };
        return pitches[hit % 4] * (1.0 + 0.2 * std::exp (-t / 0.03));
    });
}

void setParameter (TomProcessor& tom, const char* id, float value)
{
    processorbench::setParameter (tom.parameters, id, value);
}

void runTom (benchmark::State& state, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);

    static const std::vector<float> source[2] = { makeHits (0), makeHits (1) };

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
    processorbench::run (state, *tom, source);
}

void tomDefaults (benchmark::State& state) { runTom (state, false); }
void tomEverythingOn (benchmark::State& state) { runTom (state, true); }
} // namespace

BENCHMARK (tomDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (tomEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
