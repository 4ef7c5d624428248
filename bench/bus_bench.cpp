// The whole drum-bus processor in-process on 60 s of a synthetic drum bus at 48 kHz stereo, BD Thru
// off and on; with BD Thru on the benchmark publishes the kick on channel 5 as the kick plug-in
// does, so the separator reads, analyses and removes it. Read "x realtime" from the counters:
// seconds of audio processed per second of wall time.

#include "plugins/drum-bus/BusProcessor.h"
#include "tests/plugins/TimelinePlayHead.h"
#include "tests/plugins/drum-bus/DrumTracks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double seconds = 60.0;
constexpr int kickLag = 300;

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
                bus[c][(size_t) i] += drumtracks::delayed (kick, i, kickLag);
        }
    }
};

void setParameter (BusProcessor& bus, const char* id, float value)
{
    auto* p = bus.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void runBus (benchmark::State& state, bool bdThru, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    static const Tracks tracks;

    TimelinePlayHead playHead;
    auto bus = std::make_unique<BusProcessor>();
    bus->setPlayHead (&playHead);
    if (bdThru)
        setParameter (*bus, "bdThru", 2.0f);
    if (everythingOn)
    {
        for (auto* id : { "compOn", "distOn", "tameOn", "loudOn", "ameOn", "floorOn", "monoLowOn", "limOn" })
            setParameter (*bus, id, 1.0f);
        setParameter (*bus, "swell", 10.0f);
        setParameter (*bus, "violence", 60.0f);
        setParameter (*bus, "sub", 50.0f);
        setParameter (*bus, "dist", 40.0f);
        setParameter (*bus, "tame", 6.0f);
        setParameter (*bus, "loud", 60.0f);
        setParameter (*bus, "mix", 70.0f);
    }
    bus->prepareToPlay (fs, blockSize);

    const int32_t kickId = newInstanceId();
    std::vector<float> work[2] = { tracks.bus[0], tracks.bus[1] };
    juce::MidiBuffer midi;
    const auto total = work[0].size();

    for (auto _ : state)
    {
        state.PauseTiming();
        work[0] = tracks.bus[0];
        work[1] = tracks.bus[1];
        state.ResumeTiming();

        for (size_t start = 0; start < total; start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - start);
            if (bdThru && claimChannel (BdThruSeparator::kickChannel, kickId))
                writeChannel (BdThruSeparator::kickChannel, playHead.time, tracks.kick.data() + start, n, 0.5f);

            float* channels[2] = { work[0].data() + start, work[1].data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            bus->processBlock (buffer, midi);
            playHead.time += n;
        }
        benchmark::DoNotOptimize (work[0].data());
    }

    releaseChannel (BdThruSeparator::kickChannel, kickId);
    state.counters["x realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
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
