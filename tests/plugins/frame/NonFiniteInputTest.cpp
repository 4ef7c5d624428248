// The frame takes a NaN or an infinity from the host as silence before anything of the plug-in
// reads the block: the chain, the meters and the bypass ring. Finite samples pass bit for bit.

#include "plugins/frame/DrumProcessor.h"

#include "engine/dsp/FiniteSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int latency = 37;
constexpr int preparedBlock = 64;

juce::AudioProcessorValueTreeState::ParameterLayout frameLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addSwitchParameter (layout, "bypass", "Bypass", false);
    return layout;
}

// A chain that keeps what it is handed and passes it on at unity.
struct RecordingProcessor : DrumProcessor
{
    RecordingProcessor() : DrumProcessor (frameLayout()) {}

    const juce::String getName() const override { return "frame"; }
    void prepareToPlay (double fs, int samplesPerBlock) override
    {
        blockSize = samplesPerBlock;
        trim.reset (16);
        trim.setCurrentAndTargetValue (1.0f);
        reportLatency (latency, fs);
    }
    void releaseResources() override {}

    void processChain (juce::AudioBuffer<float>& block, int offset) override
    {
        int64_t pos = 0;
        const int numChannels = beginSubBlock (block, offset, trim, pos);
        for (int c = 0; c < numChannels; ++c)
            seen[c].insert (seen[c].end(), block.getReadPointer (c), block.getReadPointer (c) + block.getNumSamples());
    }

    juce::LinearSmoothedValue<float> trim;
    std::vector<float> seen[2];
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Noise with the awkward finite values among it, and the bad ones at places of their own.
struct Input
{
    static constexpr int length = 300;
    juce::AudioBuffer<float> withBad { 2, length }, withZeros { 2, length };

    Input()
    {
        juce::Random random (5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                withZeros.setSample (c, i, random.nextFloat() - 0.5f);

        withZeros.setSample (0, 3, -0.0f);
        withZeros.setSample (1, 4, std::numeric_limits<float>::denorm_min());
        withZeros.setSample (0, 5, std::numeric_limits<float>::max());
        withZeros.setSample (1, 6, -std::numeric_limits<float>::max());
        withBad.makeCopyOf (withZeros);

        const struct { int channel, index; float value; } bad[] = {
            { 0, 0, std::numeric_limits<float>::quiet_NaN() },  { 1, 70, std::numeric_limits<float>::infinity() },
            { 0, 130, -std::numeric_limits<float>::infinity() }, { 1, 131, -std::numeric_limits<float>::quiet_NaN() },
            { 0, 299, std::numeric_limits<float>::signaling_NaN() },
        };
        for (const auto& b : bad)
        {
            withBad.setSample (b.channel, b.index, b.value);
            withZeros.setSample (b.channel, b.index, 0.0f);
        }
    }
};

// Host blocks of 100 samples cut into sub-blocks of the prepared 64.
void run (RecordingProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += 100)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start,
                                        std::min (100, buffer.getNumSamples() - start));
        p.processBlock (block, midi);
    }
}
} // namespace

TEST (FrameInput, NonFiniteSamplesReachTheChainAndTheMetersAsSilence)
{
    // The replacement itself leaves every finite bit alone (-0, subnormals, the largest floats).
    Input input;
    juce::AudioBuffer<float> replaced (input.withBad);
    for (int c = 0; c < 2; ++c)
        silenceNonFinite (replaced.getWritePointer (c), Input::length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < Input::length; ++i)
            ASSERT_TRUE (sameBits (replaced.getSample (c, i), input.withZeros.getSample (c, i))) << c << " " << i;

    // The chain sees and passes on what it sees with zeros in their place, bit for bit.
    RecordingProcessor bad, zeros;
    for (auto* p : { &bad, &zeros })
        p->prepareToPlay (48000.0, preparedBlock);
    run (bad, input.withBad);
    run (zeros, input.withZeros);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        ASSERT_EQ ((int) bad.seen[c].size(), Input::length);
        for (int i = 0; i < Input::length; ++i)
        {
            ASSERT_TRUE (sameBits (bad.seen[c][(size_t) i], zeros.seen[c][(size_t) i])) << i;
            ASSERT_TRUE (sameBits (input.withBad.getSample (c, i), input.withZeros.getSample (c, i))) << i;
        }

        EXPECT_EQ (bad.inputPeaks[c].load(), std::numeric_limits<float>::max());
    }
}

// Bypassed, the chain still runs (on a copy) and the output is the input at the latency: the bad
// samples come out as silence there too.
TEST (FrameInput, BypassedTheDelayedDryCarriesSilenceForThem)
{
    Input input;
    RecordingProcessor p;
    p.prepareToPlay (48000.0, preparedBlock);
    p.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    run (p, input.withBad);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        for (int i = 0; i < Input::length; ++i)
        {
            const float expected = i < latency ? 0.0f : input.withZeros.getSample (c, i - latency);
            ASSERT_TRUE (sameBits (input.withBad.getSample (c, i), expected)) << i;
        }
        for (int i = 0; i < Input::length; ++i)
            ASSERT_TRUE (std::isfinite (p.seen[c][(size_t) i])) << i;
    }
}
