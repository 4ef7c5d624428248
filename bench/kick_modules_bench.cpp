// The kick's module records, each on stereo kick hits at 48 kHz, eight a second, in blocks of 512.
// Read "ns/sample" from the counters: the time one stereo sample takes through the record.

#include "bench/PerSample.h"
#include "bench/ProcessorBench.h"
#include "plugins/kick/BodyBlastDuck.h"
#include "plugins/kick/ClickPaths.h"

#include "engine/dsp/Keepers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using processorbench::fs;
constexpr int length = 96000;

// Two seconds of kicks: bodies falling from about 145 Hz to 55 Hz under a beater's slap.
std::vector<float> kickTrack (int seed)
{
    return processorbench::hitTrack (seed, 2.0, 0.12, 0.08, [] (double t, int) { return 55.0 + 90.0 * std::exp (-t / 0.02); });
}

constexpr int blockSize = 512;

// Runs step (channels, i) over every sample of the next block of the track, block after block.
template <typename Step>
void runPerSample (benchmark::State& state, Step&& step)
{
    LoopedBlocks blocks (kickTrack (1), kickTrack (2), blockSize);
    for (auto _ : state)
    {
        auto* channels = blocks.next();
        for (int i = 0; i < blockSize; ++i)
            step (channels, i);
        benchmark::DoNotOptimize (channels[0][blockSize - 1]);
    }
    reportPerSample (state, blockSize);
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

// Both passes, as the chain runs them: detection early, the cut late in the same sub-block.
void blastDetector (benchmark::State& state)
{
    kick::BlastDetector blast;
    blast.prepare (blockSize, fs);
    LoopedBlocks blocks (kickTrack (1), kickTrack (2), blockSize);
    for (auto _ : state)
    {
        auto* channels = blocks.next();
        for (int i = 0; i < blockSize; ++i)
            blast.detect (channels, 2, i);
        for (int i = 0; i < blockSize; ++i)
            blast.applyCut (channels, 2, i);
        benchmark::DoNotOptimize (channels[0][blockSize - 1]);
    }
    reportPerSample (state, blockSize);
}

void snareDuck (benchmark::State& state)
{
    static const std::vector<float> hub = kickTrack (3);
    kick::SnareDuck duck;
    duck.prepare (fs);
    duck.depth = 6.0f;
    int64_t position = 0;
    runPerSample (state, [&] (float* const* ch, int i)
    {
        duck.logKickHit (ch, 2, i, position);
        duck.process (ch, 2, i, position, hub[(size_t) (position % length)]);
        ++position;
    });
}
} // namespace

BENCHMARK (clickGenerator);
BENCHMARK (detectorBank);
BENCHMARK (snapBurst);
BENCHMARK (bodyLayer);
BENCHMARK (blastDetector);
BENCHMARK (snareDuck);
