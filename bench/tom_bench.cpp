// The whole tom processor in-process on 60 s of synthetic tom hits at 48 kHz stereo.

#include "bench/ProcessorBench.h"

#include "plugins/tom/TomProcessor.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double seconds = 60.0;

// Four toms of different pitch, eight hits a second.
std::vector<float> makeHits (int channel)
{
    return processorbench::hitTrack (1 + channel, seconds, 0.45, 0.1, [] (double t, int hit)
    {
        const double pitches[4] = { 140.0, 110.0, 82.0, 65.0 };
        return pitches[hit % 4] * (1.0 + 0.2 * std::exp (-t / 0.03));
    });
}

void runTom (benchmark::State& state, bool everythingOn)
{
    static const std::vector<float> source[2] = { makeHits (0), makeHits (1) };

    processorbench::run<TomProcessor> (state, source, [everythingOn] (TomProcessor& tom)
    {
        if (everythingOn)
            processorbench::set (tom.parameters, { { "eqOn", 1 }, { "gateOn", 1 }, { "dynOn", 1 }, { "transOn", 1 },
                                                   { "revOn", 1 }, { "satOn", 1 }, { "syncOn", 1 }, { "limOn", 1 },
                                                   { "nevadaOn", 1 }, { "stickOn", 1 }, { "ameOn", 1 },
                                                   { "revGate", 120 }, { "orgasm", 60 }, { "kanava", 100 },
                                                   { "satListen", 2 } });
    });
}

void tomDefaults (benchmark::State& state) { runTom (state, false); }
void tomEverythingOn (benchmark::State& state) { runTom (state, true); }
} // namespace

BENCHMARK (tomDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (tomEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
