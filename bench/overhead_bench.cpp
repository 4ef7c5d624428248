// The whole overhead/room processor in-process on 30 s of a synthetic drum kit as a spaced pair
// hears it, at 48 kHz stereo, in both roles. Read "x realtime" from the counters.

#include "plugins/overhead-room/OverheadProcessor.h"

#include "ProcessorBench.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using processorbench::fs;
constexpr double seconds = 30.0;

// Kick, snare and toms four to the bar at 120 bpm over a steady cymbal wash; the right capsule
// hears the kit 12 samples after the left one.
std::vector<float> makeKit (int channel)
{
    const auto length = (size_t) (seconds * fs);
    std::vector<float> x (length + 12);
    juce::Random random (3);
    const auto beat = (size_t) (0.5 * fs);

    for (size_t start = 0, k = 0; start + beat < x.size(); start += beat / 2, ++k)
    {
        const double f = k % 4 == 0 ? 55.0 : (k % 4 == 2 ? 190.0 : 110.0);
        const double level = k % 2 == 0 ? 0.6 : 0.3;
        for (size_t i = 0; i < beat / 2; ++i)
        {
            const double t = (double) i / fs;
            x[start + i] += (float) (level * (std::sin (2.0 * juce::MathConstants<double>::pi * f * t) * std::exp (-t / 0.08)
                                              + 0.6 * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.01)));
        }
    }

    for (auto& v : x)
        v += 0.05f * (random.nextFloat() * 2.0f - 1.0f);

    return std::vector<float> (x.begin() + (channel == 0 ? 12 : 0), x.begin() + (channel == 0 ? 12 : 0) + (long) length);
}

void runOverhead (benchmark::State& state, bool room, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    static const std::vector<float> source[2] = { makeKit (0), makeKit (1) };

    auto overhead = std::make_unique<OverheadProcessor>();
    const auto set = [&overhead] (const char* id, float value)
    { processorbench::setParameter (overhead->parameters, id, value); };

    set ("role", room ? 1.0f : 0.0f);
    if (everythingOn)
    {
        for (auto* id : { "eqOn", "dynOn", "gritOn", "glueOn", "duckOn", "transOn", "monoLowOn", "centerOn", "satOn",
                          "syncOn", "limOn", "rockiesOn", "misOn", "ridgeOn", "harshOn", "ameOn" })
            set (id, 1.0f);
        set ("drive", 60.0f);
        set ("mix", 70.0f);
        set ("steep", 100.0f);
    }
    overhead->prepareToPlay (fs, (int) state.range (0));
    processorbench::run (state, *overhead, source);
}

void overheadDefaults (benchmark::State& state) { runOverhead (state, false, false); }
void overheadEverythingOn (benchmark::State& state) { runOverhead (state, false, true); }
void roomDefaults (benchmark::State& state) { runOverhead (state, true, false); }
void roomEverythingOn (benchmark::State& state) { runOverhead (state, true, true); }
} // namespace

BENCHMARK (overheadDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (overheadEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (roomDefaults)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (roomEverythingOn)->Arg (64)->Arg (512)->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
