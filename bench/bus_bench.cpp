// The whole drum-bus processor in-process on 60 s of a synthetic drum bus at 48 kHz stereo, BD Thru
// off and on. With BD Thru on the benchmark publishes the kick on channel 5 as the kick plug-in does,
// so the separator reads, analyses and removes it. Read "x realtime" from the counters.

#include "plugins/drum-bus/BusProcessor.h"
#include "tests/plugins/drum-bus/DrumTracks.h"

#include "ProcessorBench.h"

#include <memory>
#include <vector>

namespace
{
using processorbench::fs;
constexpr double seconds = 60.0;

// The kick 300 samples late over the rest of the kit, and the kick as its plug-in publishes it.
struct Tracks
{
    std::vector<float> kick;
    std::vector<float> bus[2];

    Tracks()
    {
        const int length = (int) (seconds * fs);
        kick = drumtracks::kick (length, fs);
        for (int c = 0; c < 2; ++c)
        {
            bus[c] = drumtracks::rest (length, fs, 3 + c);
            for (int i = 0; i < length; ++i)
                bus[c][(size_t) i] += drumtracks::delayed (kick, i, 300);
        }
    }
};

void runBus (benchmark::State& state, bool bdThru, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    static const Tracks tracks;

    auto bus = std::make_unique<BusProcessor>();
    const auto set = [&bus] (const char* id, float value) { processorbench::setParameter (bus->parameters, id, value); };

    if (bdThru)
        set ("bdThru", 2.0f);
    if (everythingOn)
    {
        set ("compOn", 1.0f);
        set ("swell", 10.0f);
        set ("violence", 60.0f);
        set ("sub", 50.0f);
        set ("dist", 40.0f);
        set ("tame", 6.0f);
        set ("loud", 60.0f);
        set ("mix", 70.0f);
    }
    bus->prepareToPlay (fs, (int) state.range (0));

    // Without a host position the bus runs on the link's shared counter: the kick is published
    // where the bus's next block will stand on it.
    const int32_t kickId = newInstanceId();
    const auto publishKick = [&] (size_t start, int n)
    {
        if (claimChannel (BdThruSeparator::kickChannel, kickId))
            writeChannel (BdThruSeparator::kickChannel, linkLayout().header.fallbackTimeline.load(),
                          tracks.kick.data() + start, n, 0.5f);
    };

    processorbench::run (state, *bus, tracks.bus, bdThru ? publishKick : std::function<void (size_t, int)>());
    releaseChannel (BdThruSeparator::kickChannel, kickId);
}

void busDefaults (benchmark::State& state) { runBus (state, false, false); }
void busDefaultsBdThru (benchmark::State& state) { runBus (state, true, false); }
void busEverythingOn (benchmark::State& state) { runBus (state, false, true); }
void busEverythingOnBdThru (benchmark::State& state) { runBus (state, true, true); }
} // namespace

BENCHMARK (busDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (busDefaultsBdThru)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (busEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (busEverythingOnBdThru)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
