/*
 * Tests the processor helpers: a ring that delays the dry input for bypass, migration of older
 * saved parameter trees, float parameter creation, and waiting for a convolution's impulse
 * response to load. The bypass test writes each block into the ring and then reads back into the
 * same buffer. Every output sample is compared with the input from exactly delay samples earlier,
 * which a formula computes. The migration tests build a parameter tree by hand, run migrateState
 * with two ids and a factor, and read the values and the version property back. The convolution
 * tests time the wait, once on a valid in-memory WAV and once on bytes that are not a WAV.
 */
#include "engine/helpers/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// The value of input sample t: distinct everywhere, so any misplaced index shows.
float signalAt (int channel, long t) { return (float) (t + 1) + (channel == 1 ? 0.5f : 0.0f); }

// One bypass configuration. The host buffer may have more channels than the processor has inputs.
// Channels from inputs upward are filled with 99, so a read that leaks them fails the checks.
struct RingRun
{
    int inputs;       // processor's total input channels
    int bufferChans;  // channels of the host buffer
    // The delay in samples, used both as the ring's prepare request and as its delay.
    int delay;
};

// Runs six rounds of eight blocks, 1961 samples per round. Block sizes range from 1 to 1024, so
// some blocks are shorter than the delays under test and some are longer. t counts samples from
// the start and gives each block's expected content through signalAt.
void runBypass (const RingRun& run)
{
    BypassRing ring;
    ring.prepare (run.delay);
    ring.setDelay (run.delay);
    // The ring carries at most two channels. With a single input there is one ring channel, and
    // both outputs are expected to carry input channel 0.
    const int ringChannels = std::min (run.inputs, 2);

    const int blocks[] = { 1, 7, 64, 333, 512, 17, 1024, 3 };
    long t = 0;
    for (int round = 0; round < 6; ++round)
        for (int n : blocks)
        {
            // A fresh buffer per block, so a channel above the ring's that readDelayedDry does not
            // clear still holds 99 or input and fails the zero check below.
            juce::AudioBuffer<float> buffer (run.bufferChans, n);
            for (int c = 0; c < run.bufferChans; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, c < run.inputs ? signalAt (c, t + i) : 99.0f);

            // Writing before reading is what lets delay 0 return the same block's input, which the
            // run with delay 0 expects.
            ring.write (buffer, run.inputs);
            readDelayedDry (ring, buffer, ringChannels);

            for (int i = 0; i < n; ++i)
            {
                // A negative src lies before the first write, where the ring must give silence.
                // For example, with delay 777 at t + i = 10, src is -767 and 0 is expected.
                const long src = t + i - run.delay;
                const float left = src < 0 ? 0.0f : signalAt (0, src);
                // With one ring channel, the right output repeats the left's source, channel 0,
                // instead of reading channel 1.
                const float right = src < 0 ? 0.0f : signalAt (ringChannels >= 2 ? 1 : 0, src);
                ASSERT_EQ (buffer.getSample (0, i), left) << "t=" << t + i;
                if (run.bufferChans > 1)
                {
                    ASSERT_EQ (buffer.getSample (1, i), right) << "t=" << t + i;
                }
                // Channels beyond the two the ring covers must come back cleared, not left at 99
                // or at the input.
                for (int c = 2; c < run.bufferChans; ++c)
                    ASSERT_EQ (buffer.getSample (c, i), 0.0f);
            }
            t += n;
        }
}
} // namespace

TEST (BypassRing, GivesTheInputOfExactlyDelaySamplesAgo)
{
    const RingRun runs[] = {
        { 2, 2, 1856 },  // stereo, a typical latency, blocks straddling the ring's wrap
        { 2, 2, 0 },     // no latency: the same block's input
        { 1, 2, 777 },   // mono input: both outputs carry it
        { 2, 4, 31 },    // extra output channels stay silent
        { 1, 1, 5 },     // mono in, mono out
    };
    for (const auto& run : runs)
    {
        // Labels any failure with the run's inputs, channels and delay, because all runs share one
        // test.
        SCOPED_TRACE (testing::Message() << "inputs " << run.inputs << " channels " << run.bufferChans << " delay " << run.delay);
        runBypass (run);
    }
}

// With no inputs and no channels, a write only advances the index by the block length. A later
// one-channel buffer with inputs 0 is still recorded on channel 0, at the index the empty write
// reached.
TEST (BypassRing, NeverTouchesAChannelTheBufferLacks)
{
    BypassRing ring;
    ring.prepare (10);
    juce::AudioBuffer<float> empty (0, 64);
    ring.write (empty, 0);  // no inputs, no channels: only the index moves
    EXPECT_EQ (ring.writeIndex, 64);
    readDelayedDry (ring, empty, 0);

    juce::AudioBuffer<float> one (1, 8);
    one.clear();
    one.setSample (0, 0, 1.0f);
    ring.write (one, 0);  // no inputs: channel 0 still recorded
    EXPECT_EQ (ring.channel0[64], 1.0f);
}

// A negative request still yields a ring of 16386 samples with delay 0. A delay past the ring is
// limited to size - 1, the largest that can be read back.
TEST (BypassRing, DelayIsClampedIntoTheRing)
{
    BypassRing ring;
    ring.prepare (-5);
    EXPECT_EQ (ring.size, 16386);
    EXPECT_EQ (ring.delay, 0);
    ring.setDelay (100000);
    EXPECT_EQ (ring.delay, ring.size - 1);
}

namespace
{
// Builds a tree shaped like saved state: PARAMS with one PARAM child per parameter, each holding
// an id and a value. A void version leaves the property off, which the migration cases treat as
// the oldest state. outGain is a third parameter that migration must not touch.
juce::ValueTree makeState (juce::var version, float a, float b, float other)
{
    juce::ValueTree tree ("PARAMS");
    if (! version.isVoid())
        tree.setProperty ("versio", version, nullptr);
    auto add = [&tree] (const char* id, float v)
    {
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", id, nullptr);
        p.setProperty ("value", v, nullptr);
        tree.appendChild (p, nullptr);
    };
    add ("revVolume", a);
    add ("excite", b);
    add ("outGain", other);
    return tree;
}

float valueOf (const juce::ValueTree& tree, const char* id)
{
    return (float) tree.getChildWithProperty ("id", id).getProperty ("value");
}
} // namespace

// The cases expect the first id's step to run only below version 2 and the excite step below
// version 3. excite is multiplied by the factor, so 12 becomes 52 and 30 becomes 130, which is
// limited to 100. Both results are kept within 0..100, so negative inputs end at 0.
TEST (MigrateState, ConvertsOlderVersionsAsTheTableSays)
{
    struct Case
    {
        juce::var version;
        float a, b;
        float wantA, wantB;
    };
    const Case cases[] = {
        { juce::var(), 40.0f, 12.0f, 100.0f, 52.0f },  // no version: both run
        { juce::var(), 0.4f, 30.0f, 10.0f, 100.0f },   // 0.4 -> 10; idB clamps at 100
        { juce::var(), -3.0f, -1.0f, 0.0f, 0.0f },     // negatives become 0
        { 1, 10.0f, 12.0f, 50.0f, 52.0f },
        { 2, 10.0f, 12.0f, 10.0f, 52.0f },             // only idB
        { 3, 10.0f, 12.0f, 10.0f, 12.0f },             // neither
        { 4, 10.0f, 12.0f, 10.0f, 12.0f },             // current: untouched
        { 7, 10.0f, 12.0f, 10.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        auto tree = makeState (c.version, c.a, c.b, 3.0f);
        migrateState (tree, "revVolume", "excite", 4.3333335f);
        SCOPED_TRACE (c.version.toString());
        EXPECT_NEAR (valueOf (tree, "revVolume"), c.wantA, 1e-4f);
        EXPECT_NEAR (valueOf (tree, "excite"), c.wantB, 1e-4f);
        EXPECT_EQ (valueOf (tree, "outGain"), 3.0f);
        // A void version or one up to 3 is rewritten as 4; a version above 3 stays as it was, so 7
        // stays 7.
        const int wantVersion = (! c.version.isVoid() && (int) c.version > 3) ? (int) c.version : 4;
        EXPECT_EQ ((int) tree.getProperty ("versio"), wantVersion);
    }
}

// A null first id leaves revVolume at 40 while excite still scales, 12 × 2 = 24. A PARAM with no
// value property is migrated as 0, and the version is still written as 4.
TEST (MigrateState, NullIdsSkipTheirStepAndMissingValuesReadAsZero)
{
    auto tree = makeState (juce::var(), 40.0f, 12.0f, 3.0f);
    migrateState (tree, nullptr, "excite", 2.0f);
    EXPECT_EQ (valueOf (tree, "revVolume"), 40.0f);
    EXPECT_EQ (valueOf (tree, "excite"), 24.0f);

    juce::ValueTree bare ("PARAMS");
    juce::ValueTree p ("PARAM");
    p.setProperty ("id", "revVolume", nullptr);
    bare.appendChild (p, nullptr);
    migrateState (bare, "revVolume", nullptr, 1.0f);
    EXPECT_EQ (valueOf (bare, "revVolume"), 0.0f);
    EXPECT_EQ ((int) bare.getProperty ("versio"), 4);
}

TEST (AddFloatParameter, CarriesVersionHintUnitAndDefault)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addFloatParameter (layout, "outGain", "Output", { -24.0f, 24.0f, 0.1f }, "dB", 1.5f);
    addFloatParameter (layout, "mix", "Mix", { 0.0f, 100.0f }, "", 100.0f);

    // A minimal AudioProcessor, only there because AudioProcessorValueTreeState needs a processor
    // to attach its parameters to.
    struct Dummy : juce::AudioProcessor
    {
        Dummy() : juce::AudioProcessor (BusesProperties()) {}
        const juce::String getName() const override { return "d"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } processor;
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "PARAMS", std::move (layout));

    auto* out = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter ("outGain"));
    ASSERT_NE (out, nullptr);
    // addFloatParameter gives every parameter version hint 1; getName with a 100-character limit
    // returns the full name.
    EXPECT_EQ (out->getVersionHint(), 1);
    EXPECT_EQ (out->getName (100), "Output");
    EXPECT_EQ (out->getLabel(), "dB");
    // No state has been loaded, so the value read is the default passed to addFloatParameter.
    EXPECT_FLOAT_EQ (out->get(), 1.5f);
    EXPECT_EQ (tree.getParameter ("mix")->getLabel(), "");
}

// Loads a 4800-sample stereo response of two exponential decays and expects the wait to end well
// before its limit, with the new response in use.
TEST (WaitForImpulseResponse, ReturnsWithTheResponseInUse)
{
    juce::dsp::Convolution convolution;
    const juce::dsp::ProcessSpec processSpec { 48000.0, 512, 2 };
    convolution.prepare (processSpec);

    // A 48 kHz stereo WAV of 0.1 s, made in memory.
    juce::MemoryBlock wav;
    {
        juce::WavAudioFormat format;
        // Created with new because the writer, once created, owns the stream and deletes it with
        // itself.
        auto* stream = new juce::MemoryOutputStream (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (2, 4800);
        for (int i = 0; i < 4800; ++i)
            tone.setSample (0, i, 0.5f * std::exp (-i / 800.0f)), tone.setSample (1, i, 0.4f * std::exp (-i / 700.0f));
        // The writer is destroyed at the end of this block, which completes the WAV bytes in wav
        // before loadImpulseResponse reads them.
        writer->writeFromAudioSampleBuffer (tone, 0, 4800);
    }

    loadImpulseResponse (convolution, wav.getData(), wav.getSize(), 20.0);
    const auto start = std::chrono::steady_clock::now();
    waitForImpulseResponse (convolution, processSpec);
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (2900));
    // A size of at least 1000 shows the 4800-sample response is loaded; the failing case expects
    // less than 1000.
    EXPECT_GE (convolution.getCurrentIRSize(), 1000);
}

TEST (WaitForImpulseResponse, GivesUpAfterAboutThreeSeconds)
{
    juce::dsp::Convolution convolution;
    const juce::dsp::ProcessSpec processSpec { 48000.0, 256, 2 };
    convolution.prepare (processSpec);

    // Not a WAV; sizeof includes the terminating null byte.
    const char garbage[] = "not a wave file at all";
    loadImpulseResponse (convolution, garbage, sizeof (garbage), 20.0);  // leaves it untouched

    const auto start = std::chrono::steady_clock::now();
    waitForImpulseResponse (convolution, processSpec);
    // The bad load never completes, so the wait must run close to its full three seconds. The 4.5
    // s upper bound allows for scheduling delay.
    const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_GE (took, 2.9);
    EXPECT_LT (took, 4.5);
    EXPECT_LT (convolution.getCurrentIRSize(), 1000);
}
