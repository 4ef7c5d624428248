#include "plugins/drum-bus/BusProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

class BusChain : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<BusProcessor> bus = std::make_unique<BusProcessor>();

    void set (const char* id, float value) { ASSERT_TRUE (processorstate::setPlain (bus->parameters, id, value)) << id; }

    // Every module as neutral as the knobs allow.
    void neutral()
    {
        for (const auto* id : { "floorOn", "monoLowOn", "compOn", "ameOn", "tameOn", "loudOn" })
            set (id, 0.0f);
        set ("input", 0.0f);
        set ("ceiling", 0.0f);
    }

    // Runs the channels through in host blocks of blockSize samples, in place.
    void run (std::vector<std::vector<float>>& channels, int blockSize = 512)
    {
        float* pointers[2] = { channels[0].data(), channels.back().data() };
        processorstate::runInBlocks (*bus, pointers, (int) channels.size(), (int) channels[0].size(), blockSize);
    }

    static std::vector<std::vector<float>> noise (int channels, int length, int seed)
    {
        juce::Random random (seed);
        std::vector<std::vector<float>> x ((size_t) channels, std::vector<float> ((size_t) length));
        for (auto& channel : x)
            for (auto& sample : channel)
                sample = 0.3f * (2.0f * random.nextFloat() - 1.0f);
        return x;
    }
};
} // namespace

TEST_F (BusChain, TakesMatchedMonoOrStereoBusesOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },       { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },    { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false }, { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (bus->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// The bus has no role on the link: making and preparing one takes no instance id and claims no
// channel.
TEST_F (BusChain, ConstructionAndPreparationLeaveTheLinkAlone)
{
    const auto ids = linkLayout().header.idCounter.load();
    auto other = std::make_unique<BusProcessor>();
    other->prepareToPlay (fs, 512);
    EXPECT_EQ (linkLayout().header.idCounter.load(), ids);
    for (const auto& channel : linkLayout().channels)
        EXPECT_EQ (channel.owner.load(), 0);
}

// With the Out stage off, Level, Mix and Ceiling do nothing and the limiter's delay still keeps the
// latency: the neutral bus is exactly its input, two lookaheads late.
TEST_F (BusChain, WithTheOutStageOffLevelMixAndCeilingDoNothing)
{
    neutral();
    set ("limOn", 0.0f);
    set ("output", -24.0f);
    set ("mix", 0.0f);
    set ("ceiling", -12.0f);
    bus->prepareToPlay (fs, 512);
    ASSERT_EQ (bus->getLatencySamples(), 192);

    auto x = noise (2, 20000, 1);
    const auto in = x;
    run (x, 300);

    int wrong = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) x[0].size(); ++i)
            wrong += x[(size_t) c][(size_t) i] != (i >= 192 ? in[(size_t) c][(size_t) (i - 192)] : 0.0f);
    EXPECT_EQ (wrong, 0);
}

// Switched off, the Squash fades out over 20 ms at the amount it had; Loud likewise.
TEST_F (BusChain, SwitchedOffSquashAndLoudFadeAtTheirLastAmount)
{
    set ("compOn", 1.0f);
    set ("swell", 12.0f);
    set ("loud", 50.0f);
    bus->prepareToPlay (fs, 64);
    auto x = noise (2, 4096, 2);
    run (x, 64);
    ASSERT_EQ (bus->squash.amountDb, 12.0f);

    set ("compOn", 0.0f);
    set ("loudOn", 0.0f);
    auto fading = noise (2, 640, 3); // 13 ms
    run (fading, 64);
    EXPECT_EQ (bus->squash.amountDb, 12.0f);
    EXPECT_NEAR (bus->loudStage.makeUp, std::pow (10.0f, 4.0f / 20.0f), 1.0e-5f);

    auto faded = noise (2, 640, 4);
    run (faded, 64);
    EXPECT_EQ (bus->squash.amountDb, 0.0f);
    EXPECT_EQ (bus->loudStage.makeUp, 1.0f);
}

// A mono bus runs its one channel through everything, BD Thru included, and the meters mirror it.
TEST_F (BusChain, MonoBusRunsAndMirrorsItsMeters)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (bus->setBusesLayout (layout));
    set ("bdThru", 2.0f);
    set ("compOn", 1.0f);
    set ("swell", 10.0f);
    set ("dist", 50.0f);
    set ("loud", 50.0f);
    set ("tame", 6.0f);
    bus->prepareToPlay (fs, 512);
    EXPECT_EQ (bus->getLatencySamples(), 192 + 2560);

    auto x = noise (1, 48000, 5);
    run (x);

    for (const float v : x[0])
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (bus->outputPeaks[0].load(), 0.01f);
    EXPECT_EQ (bus->outputPeaks[0].load(), bus->outputPeaks[1].load());
    EXPECT_EQ (bus->inputPeaks[0].load(), bus->inputPeaks[1].load());
}

TEST_F (BusChain, ProcessingAllocatesNothingEvenForLongHostBlocks)
{
    set ("bdThru", 2.0f);
    set ("compOn", 1.0f);
    bus->prepareToPlay (fs, 256);

    juce::MidiBuffer midi;
    auto x = noise (2, 3000, 6);

    for (int round = 0; round < 8; ++round)
    {
        // The host moves knobs between blocks; every design behind them rebuilds in the next block.
        set ("floor", 20.0f + 5.0f * (float) round);
        set ("america", (float) round);
        set ("mode", (float) (round % 3));
        set ("attack", 1.0f + (float) round);
        set ("release", 40.0f + 10.0f * (float) round);
        set ("tame", (float) round);
        set ("dist", 10.0f * (float) (round % 2));
        set ("loud", 10.0f * (float) round);
        set ("swell", 3.0f * (float) (round % 3));
        set ("monoLowOn", (float) (round % 2));
        set ("limOn", (float) ((round + 1) % 2));
        set ("bdThru", (float) (round % 3));
        set ("bypass", round >= 5 ? 1.0f : 0.0f);

        float* pointers[2] = { x[0].data(), x[1].data() };
        juce::AudioBuffer<float> block (pointers, 2, round % 2 == 0 ? 3000 : 200);

        allocations::startCounting();
        bus->processBlock (block, midi);
        EXPECT_EQ (allocations::stopCounting(), 0) << "round " << round;
    }
}
