// The whole snare processor in-process on 60 s of synthetic snare hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "plugins/snare/SnareProcessor.h"

#include "ProcessorBench.h"

namespace
{
// Eighth notes at 120 bpm: a body around 190 Hz under a long burst of wires.
const std::vector<float> (&snares())[2]
{
    static const processorbench::HitShape shape { { 200.0, 190.0, 185.0, 195.0 }, 0.25, 0.08, 0.06, 0.9 };
    static const std::vector<float> hits[2] = { processorbench::makeHits (shape, 0, 60.0), processorbench::makeHits (shape, 1, 60.0) };
    return hits;
}

void snareDefaults (benchmark::State& state)
{
    processorbench::runWith<HalvoSnareProcessor> (state, snares(), {});
}

// Every module in, the Sigh and the Excite up, and the Listen monitor fading to the bleed.
void snareEverythingOn (benchmark::State& state)
{
    processorbench::Settings everything { { "orgasm", 80.0f }, { "excite", 60.0f }, { "satListen", 2.0f } };
    for (auto* id : { "eqOn", "dynOn", "transOn", "revOn", "satOn", "syncOn", "limOn", "florOn", "crackOn", "ameOn", "hiDynOn" })
        everything.emplace_back (id, 1.0f);
    processorbench::runWith<HalvoSnareProcessor> (state, snares(), everything);
}
} // namespace

BENCHMARK (snareDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (snareEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
