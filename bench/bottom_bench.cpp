// The whole snare-bottom processor in-process on 60 s of synthetic snare hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "plugins/snare-bottom/BottomProcessor.h"

#include "ProcessorBench.h"

#include <cmath>
#include <vector>

namespace
{
// Eight hits a second as the microphone under the drum hears them: a short body under the wires.
std::vector<float> makeBottoms (int channel)
{
    return processorbench::hitTrack (31 + channel, 60.0, 0.3, 0.04,
                                     [] (double t, int hit) { return (185.0 + 5.0 * (hit % 3)) * (1.0 + 0.2 * std::exp (-t / 0.03)); });
}

const std::vector<float> source[2] = { makeBottoms (0), makeBottoms (1) };

void bottomDefaults (benchmark::State& state)
{
    processorbench::runWith<BottomProcessor> (state, source, {});
}

// Every switch on, the satellite receiver among them, Tube and Sizzle up, the Listen monitor
// fading to the bleed.
void bottomEverythingOn (benchmark::State& state)
{
    processorbench::runWith<BottomProcessor> (state, source, {
        { "polarity", 1 }, { "eqOn", 1 }, { "tubeOn", 1 }, { "gateOn", 1 }, { "dynOn", 1 }, { "transOn", 1 },
        { "satOn", 1 }, { "syncOn", 1 }, { "limOn", 1 }, { "ohOn", 1 }, { "airOn", 1 }, { "honkOn", 1 },
        { "tube", 60 }, { "sizzle", 60 }, { "satListen", 2 } });
}
} // namespace

BENCHMARK (bottomDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (bottomEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
