// The whole snare processor in-process on 60 s of synthetic snare hits at 48 kHz stereo.
// Read "x realtime" from the counters: seconds of audio processed per second of wall time.

#include "plugins/snare/SnareProcessor.h"

#include "ProcessorBench.h"

#include <cmath>
#include <vector>

namespace
{
// Eight hits a second, each body falling to about 190 Hz.
std::vector<float> makeSnares (int channel)
{
    return processorbench::hitTrack (21 + channel, 60.0, 0.3, 0.08,
                                     [] (double t, int hit) { return (185.0 + 5.0 * (hit % 3)) * (1.0 + 0.2 * std::exp (-t / 0.03)); });
}

const std::vector<float> source[2] = { makeSnares (0), makeSnares (1) };

void snareDefaults (benchmark::State& state)
{
    processorbench::runWith<HalvoSnareProcessor> (state, source, {});
}

// Every switch on, the Sigh and the Excite up, and the Listen monitor fading to the bleed.
void snareEverythingOn (benchmark::State& state)
{
    processorbench::runWith<HalvoSnareProcessor> (state, source, {
        { "eqOn", 1 }, { "dynOn", 1 }, { "transOn", 1 }, { "revOn", 1 }, { "satOn", 1 }, { "syncOn", 1 },
        { "limOn", 1 }, { "florOn", 1 }, { "crackOn", 1 }, { "ameOn", 1 }, { "hiDynOn", 1 },
        { "orgasm", 80 }, { "excite", 60 }, { "satListen", 2 } });
}
} // namespace

BENCHMARK (snareDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (snareEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
