// The whole tom processor in-process on 60 s of synthetic tom hits at 48 kHz stereo.

#include "bench/ProcessorBench.h"
#include "plugins/tom/TomProcessor.h"

namespace
{
// Four toms of different pitch and strength, eight hits a second.
const processorBench::Recording& toms()
{
    static const auto hits = processorBench::record ({ { 140.0, 110.0, 82.0, 65.0 }, 0.125, 0.1, 0.004, 0.4 });
    return hits;
}

void tomDefaults (benchmark::State& state)
{
    processorBench::run<TomProcessor> (state, toms(), {});
}

void tomEverythingOn (benchmark::State& state)
{
    processorBench::Settings everything { { "revGate", 120.0f }, { "orgasm", 60.0f }, { "kanava", 100.0f }, { "satListen", 2.0f } };
    for (auto* id : { "eqOn", "gateOn", "dynOn", "transOn", "revOn", "satOn", "syncOn", "limOn", "nevadaOn", "stickOn", "ameOn" })
        everything.emplace_back (id, 1.0f);
    processorBench::run<TomProcessor> (state, toms(), everything);
}
} // namespace

PROCESSOR_BENCHMARK (tomDefaults);
PROCESSOR_BENCHMARK (tomEverythingOn);
