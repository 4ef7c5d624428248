// The whole snare-bottom processor in-process on 60 s of synthetic snare hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "plugins/snare-bottom/BottomProcessor.h"

#include "ProcessorBench.h"

namespace
{
// Eighth notes at 120 bpm as the microphone under the drum hears them: mostly wires.
const std::vector<float> (&bottoms())[2]
{
    static const processorbench::HitShape shape { { 200.0, 190.0, 185.0, 195.0 }, 0.25, 0.05, 0.09, 1.2 };
    static const std::vector<float> hits[2] = { processorbench::makeHits (shape, 0, 60.0), processorbench::makeHits (shape, 1, 60.0) };
    return hits;
}

void bottomDefaults (benchmark::State& state)
{
    processorbench::runWith<BottomProcessor> (state, bottoms(), {});
}

// Every module in, the satellite receiver among them, Tube and Sizzle up, the Listen monitor fading
// to the bleed.
void bottomEverythingOn (benchmark::State& state)
{
    processorbench::Settings everything { { "tube", 60.0f }, { "sizzle", 60.0f }, { "satListen", 2.0f } };
    for (auto* id : { "polarity", "eqOn", "tubeOn", "gateOn", "dynOn", "transOn", "satOn", "syncOn", "limOn", "ohOn",
                      "airOn", "honkOn" })
        everything.emplace_back (id, 1.0f);
    processorbench::runWith<BottomProcessor> (state, bottoms(), everything);
}
} // namespace

BENCHMARK (bottomDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (bottomEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
