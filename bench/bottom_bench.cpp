// The whole snare-bottom processor in-process on 60 s of synthetic snare hits at 48 kHz stereo.

#include "bench/ProcessorBench.h"
#include "plugins/snare-bottom/BottomProcessor.h"

namespace
{
// Eighth notes at 120 bpm as the microphone under the drum hears them: mostly wires.
const processorBench::Recording& bottoms()
{
    static const auto hits = processorBench::record ({ { 200.0, 190.0, 185.0, 195.0 }, 0.25, 0.05, 0.09, 1.2 });
    return hits;
}

void bottomDefaults (benchmark::State& state)
{
    processorBench::run<BottomProcessor> (state, bottoms(), {});
}

// Every module in, the satellite receiver among them, Tube and Sizzle up, the Listen monitor fading
// to the bleed.
void bottomEverythingOn (benchmark::State& state)
{
    processorBench::Settings everything { { "tube", 60.0f }, { "sizzle", 60.0f }, { "satListen", 2.0f } };
    for (auto* id : { "polarity", "eqOn", "tubeOn", "gateOn", "dynOn", "transOn", "satOn", "syncOn", "limOn", "ohOn",
                      "airOn", "honkOn" })
        everything.emplace_back (id, 1.0f);
    processorBench::run<BottomProcessor> (state, bottoms(), everything);
}
} // namespace

PROCESSOR_BENCHMARK (bottomDefaults);
PROCESSOR_BENCHMARK (bottomEverythingOn);
