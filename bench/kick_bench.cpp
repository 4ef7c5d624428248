// The whole kick processor in-process on 60 s of synthetic kick hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "plugins/kick/KickProcessor.h"

#include "ProcessorBench.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using processorbench::fs;
constexpr double seconds = 60.0;

// Eight kicks a second, each body falling from about 145 Hz to 55 Hz.
std::vector<float> makeKicks (int channel)
{
    return processorbench::hitTrack (11 + channel, seconds, 0.4, 0.12,
                                     [] (double t, int) { return 55.0 + 90.0 * std::exp (-t / 0.02); });
}

// Every switch on, the room with a level and a gate, and the knobs without a switch that add a
// stage turned up.
const std::pair<const char*, float> everything[] = {
    { "eqOn", 1 }, { "gateOn", 1 }, { "dynOn", 1 }, { "transOn", 1 }, { "revOn", 1 }, { "satOn", 1 },
    { "syncOn", 1 }, { "limOn", 1 }, { "texOn", 1 }, { "clickOn", 1 }, { "ameOn", 1 }, { "blast", 1 },
    { "revVolume", 50 }, { "revGate", 120 }, { "thump", 6 }, { "sub", 3 }, { "knock", 50 }, { "snareDuck", 6 },
    { "satListen", 2 },
};

void runKick (benchmark::State& state, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    static const std::vector<float> source[2] = { makeKicks (0), makeKicks (1) };

    auto kick = std::make_unique<KickProcessor>();
    if (everythingOn)
        for (const auto& [id, value] : everything)
            processorbench::setParameter (kick->parameters, id, value);
    kick->prepareToPlay (fs, (int) state.range (0));
    processorbench::run (state, *kick, source);
}

void kickDefaults (benchmark::State& state) { runKick (state, false); }
void kickEverythingOn (benchmark::State& state) { runKick (state, true); }
} // namespace

BENCHMARK (kickDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (kickEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
