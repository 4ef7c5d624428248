// The whole kick processor in-process on 60 s of synthetic kick hits at 48 kHz stereo.

#include "bench/ProcessorBench.h"

#include "plugins/kick/KickProcessor.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double seconds = 60.0;

// Eight kicks a second, each body falling from about 145 Hz to 55 Hz.
std::vector<float> makeKicks (int channel)
{
    return processorbench::hitTrack (11 + channel, seconds, 0.4, 0.12,
                                     [] (double t, int) { return 55.0 + 90.0 * std::exp (-t / 0.02); });
}

void runKick (benchmark::State& state, bool everythingOn)
{
    static const std::vector<float> source[2] = { makeKicks (0), makeKicks (1) };

    processorbench::run<KickProcessor> (state, source, [everythingOn] (KickProcessor& kick)
    {
        // The room needs a level too; the knobs without a switch that add a stage are turned up.
        if (everythingOn)
            processorbench::set (kick.parameters, { { "eqOn", 1 }, { "gateOn", 1 }, { "dynOn", 1 }, { "transOn", 1 },
                                                    { "revOn", 1 }, { "satOn", 1 }, { "syncOn", 1 }, { "limOn", 1 },
                                                    { "texOn", 1 }, { "clickOn", 1 }, { "ameOn", 1 }, { "blast", 1 },
                                                    { "revVolume", 50 }, { "revGate", 120 }, { "thump", 6 },
                                                    { "sub", 3 }, { "knock", 50 }, { "snareDuck", 6 },
                                                    { "satListen", 2 } });
    });
}

void kickDefaults (benchmark::State& state) { runKick (state, false); }
void kickEverythingOn (benchmark::State& state) { runKick (state, true); }
} // namespace

BENCHMARK (kickDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (kickEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
