#include "plugins/overhead-room/OverheadProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

float dB (float x) { return dynamics::fromDb (x); }

class OverheadChain : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<OverheadProcessor> overhead = std::make_unique<OverheadProcessor>();

    void set (const char* id, float value) { ASSERT_TRUE (processorstate::setPlain (overhead->parameters, id, value)) << id; }

    void prepare (double rate = fs, int blockSize = 512) { overhead->prepareToPlay (rate, blockSize); }

    // Runs left and right through in host blocks of blockSize samples, in place.
    void run (std::vector<float>& left, std::vector<float>& right, int blockSize = 512)
    {
        float* channels[2] = { left.data(), right.data() };
        processorstate::runInBlocks (*overhead, channels, 2, (int) left.size(), blockSize);
    }

    void runSilence (int numSamples)
    {
        std::vector<float> l ((size_t) numSamples, 0.0f), r ((size_t) numSamples, 0.0f);
        run (l, r);
    }

    juce::ValueTree savedState() { return processorstate::saved (*overhead); }
    void loadState (const juce::ValueTree& tree) { processorstate::load (*overhead, tree); }
};

// Bend moves both cuts by its semitones; the corners stay within 20 Hz .. 0.45 fs at any rate.
TEST_F (OverheadChain, FilterDesignsFollowTheirKnobsWithinTheRate)
{
    struct Case { float bend; float valleyHz; float mississippiHz; };
    for (const auto c : { Case { 12.0f, 2600.0f, 4800.0f }, Case { -12.0f, 650.0f, 1200.0f }, Case { 0.0f, 1300.0f, 2400.0f } })
    {
        SCOPED_TRACE (c.bend);
        set ("bend", c.bend);
        prepare();
        // A peak's gain is its magnitude at its centre.
        EXPECT_NEAR (overhead->getValleyPeak().coeffs.magnitudeAt (c.valleyHz, fs), dB (-2.9f), 1.0e-3);
        EXPECT_NEAR (overhead->getMississippiPeak().coeffs.magnitudeAt (c.mississippiHz, fs), dB (-8.3f), 1.0e-3);
    }

    // A second-order section of Q q passes q at its corner.
    set ("west", 20.0f);
    set ("east", 20000.0f);
    prepare (32000.0);
    EXPECT_NEAR (overhead->getWestStage().coeffs.magnitudeAt (20.0, 32000.0), 0.7071, 1.0e-3);
    EXPECT_NEAR (overhead->getEastStage().coeffs.magnitudeAt (14400.0, 32000.0), butterworthQ1, 1.0e-3);
}

// The switches set depths and amounts; the times follow their knobs at the rate of the last prepare.
TEST_F (OverheadChain, SwitchesAndKnobsBecomeModuleSettings)
{
    prepare();
    EXPECT_FLOAT_EQ (overhead->rockiesBand.liftDb, 1.7f);
    EXPECT_FLOAT_EQ (overhead->rockiesBand.depthDb, 4.0f);
    EXPECT_FLOAT_EQ (overhead->kansasBand.depthDb, 6.0f);
    EXPECT_FLOAT_EQ (overhead->harshBand.depthDb, 6.0f);
    EXPECT_FLOAT_EQ (overhead->glueCompressor.amountDb, 4.0f);

    set ("dynOn", 0.0f);
    set ("glueOn", 0.0f);
    set ("nasa", 200.0f);
    set ("slam", 100.0f);
    set ("compAtk", 10.0f);
    set ("duckRel", 400.0f);
    prepare (96000.0);

    EXPECT_FLOAT_EQ (overhead->rockiesBand.liftDb, 1.7f) << "the lifts belong to the EQ";
    EXPECT_FLOAT_EQ (overhead->kansasBand.liftDb, 2.8f);
    for (const float depth : { overhead->rockiesBand.depthDb, overhead->kansasBand.depthDb, overhead->harshBand.depthDb,
                               overhead->washBand.depthDb, overhead->glueCompressor.amountDb })
        EXPECT_EQ (depth, 0.0f);
    EXPECT_FLOAT_EQ (overhead->getMonoLow().width, 2.0f);
    EXPECT_FLOAT_EQ (overhead->smashCompressor.amountDb, 24.0f);
    EXPECT_FLOAT_EQ (overhead->rockiesBand.fastAttack, onePoleCoefficient (0.010, 96000.0));
    EXPECT_FLOAT_EQ (overhead->snareDuck.gainRelease, onePoleCoefficient (0.4, 96000.0));
    EXPECT_FLOAT_EQ (overhead->kickDuck.gainRelease, onePoleCoefficient (0.4, 96000.0));
    EXPECT_EQ (overhead->getDuckOffset(), 576);
}

// The role ramps over 30 ms; a project opened in the Room role starts there.
TEST_F (OverheadChain, TheRoleRampsOverThirtyMilliseconds)
{
    prepare();
    EXPECT_EQ (overhead->getRoleMix(), 0.0f);

    set ("role", 1.0f);
    runSilence (1439);
    EXPECT_GT (overhead->getRoleMix(), 0.99f);
    EXPECT_LT (overhead->getRoleMix(), 1.0f);
    runSilence (1);
    EXPECT_EQ (overhead->getRoleMix(), 1.0f);

    overhead = std::make_unique<OverheadProcessor>();
    set ("role", 1.0f);
    prepare();
    EXPECT_EQ (overhead->getRoleMix(), 1.0f);
    EXPECT_NEAR (overhead->getTailLengthSeconds(), 1.5, 1.0e-12);
}

// The lag splits between the sides around the neutral delay D: the earlier side waits the longer.
// Off (or on one channel) both sides wait D and the lock is dropped.
TEST_F (OverheadChain, CentreLagSplitsBetweenTheSides)
{
    struct Case { int lag; int left; int right; };
    for (const auto c : { Case { 7, 237, 244 }, Case { 1, 240, 241 }, Case { -10, 245, 235 }, Case { 1000, 0, 480 } })
    {
        SCOPED_TRACE (c.lag);
        auto tree = savedState();
        tree.setProperty ("keskiLag", c.lag, nullptr);
        loadState (tree);
        prepare();
        runSilence (512);
        EXPECT_EQ (overhead->centerDelay[0].delay, c.left);
        EXPECT_EQ (overhead->centerDelay[1].delay, c.right);
    }

    set ("centerOn", 0.0f);
    runSilence (512);
    EXPECT_EQ (overhead->centerDelay[0].delay, 240);
    EXPECT_EQ (overhead->centerDelay[1].delay, 240);
    EXPECT_EQ (overhead->centerAnalyser.state.load(), virveli::SyncAnalyser::noReference);

    // The loaded lag is still pending: the next prepare locks on it again.
    set ("centerOn", 1.0f);
    prepare (96000.0);
    EXPECT_EQ (overhead->centerAnalyser.lag.load(), 960);
    EXPECT_EQ ((int) savedState().getProperty ("keskiLag"), 480);
}

// "satSlot" picks the slot from the first block on; the average of the two sides goes there, and
// the name is written once per change of name or slot.
TEST_F (OverheadChain, TransmitsTheMonoMixAndPublishesTheNameOnce)
{
    prepare();
    auto& transmitter = overhead->getTransmitter();

    for (const auto& [slotParameter, index] : { std::pair { 1.0f, 0 }, std::pair { 8.0f, 7 }, std::pair { 2.0f, 1 } })
    {
        set ("satSlot", slotParameter);
        runSilence (64);
        EXPECT_EQ (transmitter.getSlot(), index);
    }

    auto& slot = linkLayout().slots[1];
    const auto counter = slot.writeCounter.load();
    std::vector<float> left (100, 1.0f), right (100, -1.0f);
    run (left, right);
    EXPECT_EQ (slot.peak.load(), 0.0f);
    EXPECT_EQ (slot.writeCounter.load(), counter + 1);
    EXPECT_EQ (slot.present.load(), 1);

    overhead->updateTrackProperties ({ "Room", juce::Colours::red });
    transmitter.publishPendingName();
    char name[SatelliteSlot::nameBytes];
    readSatelliteName (1, name);
    EXPECT_STREQ (name, "Room");

    std::memset (slot.name, 0, sizeof (slot.name));
    overhead->updateTrackProperties ({ "", juce::Colours::green }); // a colour change only
    transmitter.publishPendingName();
    readSatelliteName (1, name);
    EXPECT_STREQ (name, "");
    EXPECT_EQ (transmitter.getTrackName(), "Room");
}

// "limOn" off makes Level and Mix neutral and holds the limiter at rest; its delay stays.
TEST_F (OverheadChain, LimiterOffLeavesLevelMixAndCeilingOut)
{
    for (const auto* id : { "eqOn", "dynOn", "glueOn", "transOn", "duckOn", "syncOn", "slam", "limOn" })
        set (id, 0.0f);
    set ("output", -12.0f);
    set ("mix", 0.0f);
    set ("ceiling", -12.0f);
    prepare();

    const int latency = overhead->getLatencySamples();
    std::vector<float> left ((size_t) latency + 2000, 0.0f), right = left;
    left[100] = right[100] = 0.9f;
    run (left, right);

    EXPECT_NEAR (left[(size_t) (100 + latency)], 0.9f, 1.0e-5f);
    EXPECT_NEAR (right[(size_t) (100 + latency)], 0.9f, 1.0e-5f);
    EXPECT_EQ (overhead->limiter.meter.load(), 0.0f);
}

TEST_F (OverheadChain, MonoInAndOutRuns)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (overhead->setBusesLayout (mono));
    prepare();

    juce::AudioBuffer<float> buffer (1, 4096);
    juce::Random random (9);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    juce::MidiBuffer midi;
    overhead->processBlock (buffer, midi);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    EXPECT_EQ (overhead->outputPeaks[1].load(), overhead->outputPeaks[0].load());
    EXPECT_GT (overhead->outputPeaks[0].load(), 0.0f);
    EXPECT_EQ (overhead->centerAnalyser.state.load(), virveli::SyncAnalyser::noReference);
}

// Both roles, every module on, host blocks longer than the prepared size: nothing is allocated.
TEST_F (OverheadChain, ProcessingAllocatesNothing)
{
    set ("gritOn", 1.0f);
    set ("mix", 50.0f);
    prepare (fs, 256);

    std::vector<float> left (3000), right (3000);
    juce::Random random (4);
    for (auto& x : left)
        x = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    right = left;

    for (const float role : { 0.0f, 1.0f })
    {
        set ("role", role);
        auto l = left, r = right;
        float* channels[2] = { l.data(), r.data() };
        juce::AudioBuffer<float> buffer (channels, 2, (int) l.size());
        juce::MidiBuffer midi;

        allocations::startCounting();
        overhead->processBlock (buffer, midi);
        EXPECT_EQ (allocations::stopCounting(), 0) << "role " << role;
    }
}

//==============================================================================
// At its slow average the smash leaves the signal near unity; below it the signal is lifted by up
// to its amount, held back right after a loud passage by 0.4 of the reduction, released over 400 ms.
TEST (SmashCompressor, LiftsWhatLiesBelowTheAverageAndHoldsAfterALoudPassage)
{
    overhead::SmashCompressor smash;
    smash.prepare (fs);
    smash.amountDb = 6.0f;

    juce::Random random (2);
    float x[2], * channels[2] = { &x[0], &x[1] };
    const auto step = [&] (float amplitude)
    {
        x[0] = x[1] = amplitude * (random.nextFloat() * 2.0f - 1.0f);
        return dynamics::toDb (smash.process (channels, 2, 0), -100.0f);
    };

    float gain = 0.0f;
    for (int i = 0; i < (int) (3.0 * fs); ++i)
        gain = step (0.5f);
    EXPECT_LT (gain, 2.0f) << "a steady signal sits near its average";
    const float held = smash.holdDb;

    for (int i = 0; i < (int) (0.4 * fs); ++i)
        gain = step (0.01f);
    EXPECT_GT (held, 1.0f);
    EXPECT_NEAR (gain, 6.0f - held * std::exp (-1.0f), 0.1f);

    for (int i = 0; i < (int) (2.0 * fs); ++i)
        gain = step (0.01f);
    EXPECT_NEAR (gain, 6.0f, 0.02f);

    smash.amountDb = 0.0f;
    EXPECT_EQ (smash.process (channels, 2, 0), 1.0f);
    EXPECT_EQ (smash.reductionDb.load(), 0.0f);
}

TEST (TiltEq, DipsTheLowMidsAndLiftsThePresenceByFixedShares)
{
    overhead::TiltEq tilt;
    tilt.prepare (fs);
    EXPECT_NEAR (tilt.lowPeak.coeffs.magnitudeAt (250.0, fs), 1.0, 1.0e-6);

    tilt.setGain (5.0f);
    EXPECT_NEAR (tilt.lowPeak.coeffs.magnitudeAt (250.0, fs), dB (-2.0f), 1.0e-4);
    EXPECT_NEAR (tilt.highPeak.coeffs.magnitudeAt (3000.0, fs), dB (1.25f), 1.0e-4);
}

// Full depth once the key's fast level reaches 75 % of its slow one, none below 30 %.
TEST (DuckEnvelope, ReachesItsDepthOnAHitAndNothingOnADecay)
{
    DuckEnvelope duck;
    duck.prepare (fs);
    duck.depthDb = 6.0f;

    float gain = 1.0f, lowest = 1.0f;
    for (int i = 0; i < 480; ++i) // a hit: the key jumps from silence
        lowest = std::min (lowest, gain = duck.process (i % 2 == 0 ? 0.8f : -0.8f));
    EXPECT_NEAR (lowest, dB (-6.0f), 1.0e-3f);
    EXPECT_NEAR (duck.publishedDb.load(), 6.0f, 1.0e-3f);

    // The key falls to a tenth and stays: far below its slow level, the duck lets go.
    for (int i = 0; i < (int) fs; ++i)
        gain = duck.process (0.08f);
    EXPECT_GT (gain, dB (-0.05f));

    duck.depthDb = 0.0f;
    EXPECT_EQ (duck.process (0.8f), 1.0f);
    EXPECT_EQ (duck.publishedDb.load(), 0.0f);
}

// Nasa 0 is mono, 100 with Mono Low off passes the pair untouched, 200 doubles the side; Mono Low
// takes out the side's lows only.
TEST (MonoLow, NarrowsWidensAndMonosTheLows)
{
    // The side signal's level through the stage once the smoothing has settled.
    const auto sideGain = [] (float target, float width, double frequency)
    {
        overhead::MonoLow monoLow;
        monoLow.target = target;
        monoLow.width = width;
        monoLow.prepare (fs, 100.0f);

        double peak = 0.0;
        for (int i = 0; i < (int) fs; ++i)
        {
            const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / fs);
            float l = 0.25f + s, r = 0.25f - s;
            float* channels[2] = { &l, &r };
            monoLow.process (channels, 2, 0);
            EXPECT_FLOAT_EQ (l + r, 0.5f) << "the mid signal passes";
            if (i > (int) (0.5 * fs))
                peak = std::max (peak, (double) std::abs ((l - r) * 0.5f));
        }
        return peak;
    };

    for (const float width : { 0.0f, 1.0f, 2.0f })
        for (const double frequency : { 40.0, 5000.0 })
            EXPECT_NEAR (sideGain (0.0f, width, frequency), width, 1.0e-3) << width << " " << frequency;

    EXPECT_LT (sideGain (1.0f, 1.0f, 20.0), 0.3);
    EXPECT_LT (sideGain (1.0f, 1.0f, 40.0), 0.6);
    EXPECT_NEAR (sideGain (1.0f, 1.0f, 5000.0), 1.0, 0.01);
}

// A second of silence in and out puts the room to sleep; the first input above -90 dBFS wakes it in
// the same sample.
TEST (RoomSend, SleepsAfterASecondOfSilenceAndWakesOnInput)
{
    overhead::RoomSend room;
    room.prepare (fs);

    float l = 0.5f, r = 0.5f;
    float* channels[2] = { &l, &r };
    room.process (channels, 2, 0, 1.0f);

    int sleptAfter = -1;
    for (int i = 0; i < (int) (3.0 * fs) && sleptAfter < 0; ++i)
    {
        l = r = 0.0f;
        room.process (channels, 2, 0, 1.0f);
        if (room.asleep)
            sleptAfter = i;
    }
    ASSERT_GT (sleptAfter, (int) fs);
    EXPECT_LT (sleptAfter, (int) (2.5 * fs));

    l = r = 0.0f;
    room.process (channels, 2, 0, 1.0f);
    EXPECT_EQ (l, 0.0f) << "asleep, it adds nothing";

    l = r = 0.001f;
    room.process (channels, 2, 0, 1.0f);
    EXPECT_FALSE (room.asleep);
}
} // namespace
