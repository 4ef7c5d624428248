#include "plugins/hihat-cymbal/HihatProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

class HihatChain : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<HihatProcessor> hihat = std::make_unique<HihatProcessor>();

    void set (const char* id, float value) { ASSERT_TRUE (processorstate::setPlain (hihat->parameters, id, value)) << id; }

    // Runs the channels through in host blocks of blockSize samples, in place.
    void run (std::vector<std::vector<float>>& channels, int blockSize = 512)
    {
        float* pointers[2] = { channels[0].data(), channels.back().data() };
        processorstate::runInBlocks (*hihat, pointers, (int) channels.size(), (int) channels[0].size(), blockSize);
    }
};

std::vector<float> sine (int numSamples, double frequency, float amplitude)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / fs);
    return x;
}
} // namespace

// Cut is a 24 dB per octave high-pass, out at the bottom of its range; with "eqOn" off it is out
// whatever it says. A 25 Hz tone through a chain with nothing else in.
TEST_F (HihatChain, CutIsOutAtTheBottomOfItsRangeAndSteepAboveIt)
{
    for (const auto* id : { "shineOn", "tameOn", "ameOn", "glueOn", "transOn", "duckOn", "nevadaOn", "limOn", "syncOn" })
        set (id, 0.0f);
    set ("scoop", 0.0f);

    struct Case { float cut; bool eqOn; double levelDb; };
    const Case cases[] = { { 20.0f, true, 0.0 }, { 100.0f, true, 80.0 * std::log10 (0.25) }, { 100.0f, false, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cut) + (c.eqOn ? " Hz" : " Hz, EQ off"));
        set ("cut", c.cut);
        set ("eqOn", c.eqOn ? 1.0f : 0.0f);
        hihat->prepareToPlay (fs, 512);

        std::vector<std::vector<float>> channels (2, sine ((int) fs, 25.0, 0.5f));
        run (channels);

        float peak = 0.0f;
        for (size_t i = channels[0].size() - 9600; i < channels[0].size(); ++i)
            peak = std::max (peak, std::abs (channels[0][i]));
        EXPECT_NEAR (20.0 * std::log10 (peak / 0.5), c.levelDb, 0.1);
    }
}

// The dry half of "mix" waits for the tamer's frame: with nothing else in, half wet and half dry
// add up to the input at the latency, sample for sample. Off, the Out stage ignores "mix".
TEST_F (HihatChain, MixBlendsADryPathThatStaysInTimeWithTheWet)
{
    for (const auto* id : { "eqOn", "glueOn", "transOn", "duckOn", "nevadaOn", "syncOn" })
        set (id, 0.0f);
    set ("mix", 50.0f);

    for (const bool limOn : { true, false })
    {
        SCOPED_TRACE (limOn ? "limiter on" : "limiter off");
        set ("limOn", limOn ? 1.0f : 0.0f);
        hihat->prepareToPlay (fs, 512);
        const int latency = hihat->getLatencySamples();

        std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) latency + 6000));
        juce::Random random (5);
        for (auto& x : channels[0])
            x = 0.2f * (random.nextFloat() * 2.0f - 1.0f);
        channels[1] = channels[0];
        const auto input = channels[0];
        run (channels);

        float worst = 0.0f;
        for (size_t i = (size_t) latency; i < input.size(); ++i)
            worst = std::max (worst, std::abs (channels[0][i] - input[i - (size_t) latency]));
        EXPECT_LT (worst, 1.0e-5f);
    }
}

// Mono in and out: the layout the host can pick besides stereo; the tamer runs one ring, the
// meters mirror the channel and the slot carries the channel itself.
TEST_F (HihatChain, MonoInAndOutRunsAndTransmitsTheChannel)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (hihat->setBusesLayout (mono));
    set ("gritOn", 1.0f);
    set ("drive", 40.0f);
    hihat->prepareToPlay (fs, 512);

    std::vector<std::vector<float>> channels (1, std::vector<float> (8192));
    juce::Random random (9);
    for (auto& x : channels[0])
        x = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
    const auto input = channels[0];
    run (channels);

    for (const float x : channels[0])
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_GT (hihat->outputPeaks[0].load(), 0.0f);
    EXPECT_EQ (hihat->outputPeaks[1].load(), hihat->outputPeaks[0].load());
    EXPECT_EQ (hihat->inputPeaks[1].load(), hihat->inputPeaks[0].load());

    const auto& slot = linkLayout().slots[0];
    const auto last = slot.lastWritten.load();
    int wrong = 0;
    for (int k = 0; k < 512; ++k)
        wrong += slot.ring[(size_t) ((last - 511 + k) & SatelliteSlot::ringMask)].load() != input[input.size() - 512 + (size_t) k];
    EXPECT_EQ (wrong, 0);
}

// Every module in, host blocks longer than the prepared size: nothing is allocated.
TEST_F (HihatChain, ProcessingAllocatesNothing)
{
    set ("gritOn", 1.0f);
    set ("drive", 50.0f);
    set ("mix", 50.0f);
    hihat->prepareToPlay (fs, 256);

    std::vector<std::vector<float>> channels (2, std::vector<float> (3000));
    juce::Random random (4);
    for (auto& x : channels[0])
        x = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    channels[1] = channels[0];

    float* pointers[2] = { channels[0].data(), channels[1].data() };
    juce::AudioBuffer<float> buffer (pointers, 2, (int) channels[0].size());
    juce::MidiBuffer midi;

    allocations::startCounting();
    hihat->processBlock (buffer, midi);
    EXPECT_EQ (allocations::stopCounting(), 0);
}
