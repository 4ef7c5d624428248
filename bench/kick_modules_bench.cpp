// The kick's module records, each on 2 s of stereo kick hits at 48 kHz, eight a second.
// Read "per sample" from the counters: the time one stereo sample takes through the record.

#include "plugins/kick/BodyBlastDuck.h"
#include "plugins/kick/ClickPaths.h"

#include "engine/dsp/Keepers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int length = 96000;

std::vector<float> kickTrack (int seed)
{
    std::vector<float> x ((size_t) length);
    juce::Random random (seed);
    const auto spacing = (size_t) (0.125 * fs);

    for (size_t start = 0; start < x.size(); start += spacing)
    {
        double phase = 0.0;
        for (size_t i = 0; i < spacing && start + i < x.size(); ++i)
        {
            const double t = (double) i / fs;
            phase += 2.0 * juce::MathConstants<double>::pi * (55.0 + 90.0 * std::exp (-t / 0.02)) / fs;
            x[start + i] = (float) (0.6 * std::sin (phase) * std::exp (-t / 0.08)
                                    + 0.3 * (2.0 * random.nextFloat() - 1.0) * std::exp (-t / 0.004));
        }
    }
    return x;
}

// Runs step (channels, i) over every sample of a fresh copy of the track; reports ns per sample.
template <typename Step>
void runPerSample (benchmark::State& state, Step&& step)
{
    static const std::vector<float> source[2] = { kickTrack (1), kickTrack (2) };
    std::vector<float> work[2] = { source[0], source[1] };

    for (auto _ : state)
    {
        state.PauseTiming();
        work[0] = source[0];
        work[1] = source[1];
        state.ResumeTiming();

        float* channels[2] = { work[0].data(), work[1].data() };
        for (int i = 0; i < length; ++i)
            step (channels, i);
        benchmark::DoNotOptimize (work[0].data());
    }

    state.counters["per sample"] = benchmark::Counter ((double) length * (double) state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void clickGenerator (benchmark::State& state)
{
    kick::ClickGenerator click;
    click.prepare (fs, 90.0);
    click.clickLevel = 0.12f;
    click.drive = std::pow (10.0f, 33.6f / 20.0f);
    click.burstDecay = onePoleCoefficient (0.0135, fs);
    runPerSample (state, [&] (float* const* ch, int i) { click.detect (ch, 2, i); click.render (ch, 2, i); });
}

void detectorBank (benchmark::State& state)
{
    kick::DetectorBank knock;
    knock.prepare (fs, 90.0);
    knock.knockGain = 0.35f;
    runPerSample (state, [&] (float* const* ch, int i) { knock.detect (ch, 2, i); knock.render (ch, 2, i); });
}

void snapBurst (benchmark::State& state)
{
    kick::SnapBurst snap;
    snap.prepare (fs);
    snap.snapLevel = 0.13f;
    runPerSample (state, [&] (float* const* ch, int i) { snap.detect (ch, 2, i); snap.render (ch, 2, i); });
}

void bodyLayer (benchmark::State& state)
{
    juce::AudioBuffer<float> response (1, 18720);
    for (int k = 0; k < response.getNumSamples(); ++k)
        response.setSample (0, k, (float) (std::sin (k * 0.008) * std::exp (-k / 6000.0)));
    juce::MemoryBlock wav;
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), fs, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    }

    kick::BodyLayer body;
    body.load (wav.getData(), wav.getSize(), fs);
    body.startOffset = 144;
    body.setTuneAndThump (50.0f, 6.0f);
    runPerSample (state, [&] (float* const* ch, int i) { body.process (ch, 2, i); });
}

void blastDetector (benchmark::State& state)
{
    kick::BlastDetector blast;
    blast.prepare (1, fs);
    runPerSample (state, [&] (float* const* ch, int i)
    {
        blast.detect (ch, 2, i);
        float* at[2] = { ch[0] + i, ch[1] + i };
        blast.applyCut (at, 2, 0);
    });
}

void snareDuck (benchmark::State& state)
{
    static const std::vector<float> hub = kickTrack (3);
    kick::SnareDuck duck;
    duck.prepare (fs);
    duck.depth = 6.0f;
    runPerSample (state, [&] (float* const* ch, int i)
    {
        duck.logKickHit (ch, 2, i, i);
        duck.process (ch, 2, i, i, hub[(size_t) i]);
    });
}
} // namespace

BENCHMARK (clickGenerator)->Unit (benchmark::kMillisecond);
BENCHMARK (detectorBank)->Unit (benchmark::kMillisecond);
BENCHMARK (snapBurst)->Unit (benchmark::kMillisecond);
BENCHMARK (bodyLayer)->Unit (benchmark::kMillisecond);
BENCHMARK (blastDetector)->Unit (benchmark::kMillisecond);
BENCHMARK (snareDuck)->Unit (benchmark::kMillisecond);
