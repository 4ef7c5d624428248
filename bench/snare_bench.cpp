// The whole snare processor in-process on 60 s of synthetic snare hits at 48 kHz stereo.

#include "bench/ProcessorBench.h"
#include "plugins/snare/SnareProcessor.h"

namespace
{
// Eighth notes at 120 bpm: a body around 190 Hz under a long burst of wires.
const processorBench::Recording& snares()
{
    static const auto hits = processorBench::record ({ { 200.0, 190.0, 185.0, 195.0 }, 0.25, 0.08, 0.06, 0.9 });
    return hits;
}

void snareDefaults (benchmark::State& state)
{
    processorBench::run<HalvoSnareProcessor> (state, snares(), {});
}

// Every module in, the Sigh and the Excite up, and the Listen monitor fading to the bleed.
void snareEverythingOn (benchmark::State& state)
{
    processorBench::Settings everything { { "orgasm", 80.0f }, { "excite", 60.0f }, { "satListen", 2.0f } };
    for (auto* id : { "eqOn", "dynOn", "transOn", "revOn", "satOn", "syncOn", "limOn", "florOn", "crackOn", "ameOn", "hiDynOn" })
        everything.emplace_back (id, 1.0f);
    processorBench::run<HalvoSnareProcessor> (state, snares(), everything);
}
} // namespace

PROCESSOR_BENCHMARK (snareDefaults);
PROCESSOR_BENCHMARK (snareEverythingOn);
