// The whole hi-hat/cymbal processor in-process on 20 s of synthetic hats and a ringing crash,
// stereo, at 48 and 96 kHz, with its defaults and with everything on. Arguments: host block size,
// sample rate. Read "x realtime" from the counters.

#include "plugins/hihat-cymbal/HihatProcessor.h"

#include "ProcessorBench.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr double seconds = 20.0;

// Closed hats in eighths at 120 bpm with an open one every bar, and a crash every four seconds
// whose partials ring on; the right microphone hears the kit a little later and differently.
std::vector<float> makeCymbals (double rate, int channel)
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const auto length = (size_t) (seconds * rate);
    std::vector<float> x (length);
    juce::Random random (7 + channel);
    const auto offset = (size_t) channel * (size_t) (0.0003 * rate);

    const auto eighth = (size_t) (0.25 * rate);
    for (size_t start = offset, k = 0; start < length; start += eighth, ++k)
    {
        const double decay = k % 8 == 7 ? 0.3 : 0.02;
        float previous = 0.0f;
        for (size_t i = 0; start + i < length && i < (size_t) (5.0 * decay * rate); ++i)
        {
            const float white = random.nextFloat() * 2.0f - 1.0f;
            x[start + i] += (float) (0.4 * std::exp (-(double) i / (decay * rate))) * (white - previous);
            previous = white;
        }
    }

    const auto bar = (size_t) (4.0 * rate);
    for (size_t start = offset; start < length; start += bar)
        for (size_t i = 0; start + i < length && i < bar; ++i)
        {
            const double t = (double) i / rate;
            const double ring = 0.08 * std::sin (twoPi * 3150.0 * t) + 0.05 * std::sin (twoPi * 5230.0 * t)
                                + 0.04 * std::sin (twoPi * 7710.0 * t);
            x[start + i] += (float) (std::exp (-t / 2.0) * (ring + 0.3 * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.8)));
        }

    return x;
}

void runHihat (benchmark::State& state, bool everythingOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto rate = (double) state.range (1);

    struct Recording
    {
        std::vector<float> channel[2];
    };
    static std::map<double, Recording> recordings;
    auto& source = recordings[rate].channel;
    if (source[0].empty())
        for (int c = 0; c < 2; ++c)
            source[c] = makeCymbals (rate, c);

    auto hihat = std::make_unique<HihatProcessor>();
    const auto set = [&hihat] (const char* id, float value)
    { processorbench::setParameter (hihat->parameters, id, value); };

    if (everythingOn)
    {
        for (auto* id : { "eqOn", "gritOn", "duckOn", "transOn", "glueOn", "satOn", "syncOn", "limOn", "shineOn",
                          "tameOn", "ameOn", "nevadaOn" })
            set (id, 1.0f);
        set ("drive", 50.0f);
        set ("mix", 70.0f);
    }
    hihat->prepareToPlay (rate, (int) state.range (0));
    processorbench::run (state, *hihat, source);

    // run counts the source's seconds at 48 kHz; this one plays at its own rate.
    state.counters["x realtime"].value *= processorbench::fs / rate;
}

void hihatDefaults (benchmark::State& state) { runHihat (state, false); }
void hihatEverythingOn (benchmark::State& state) { runHihat (state, true); }
} // namespace

BENCHMARK (hihatDefaults)->ArgsProduct ({ { 64, 512 }, { 48000, 96000 } })->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (hihatEverythingOn)->ArgsProduct ({ { 64, 512 }, { 48000, 96000 } })->Iterations (2)->UseRealTime()->Unit (benchmark::kSecond);
