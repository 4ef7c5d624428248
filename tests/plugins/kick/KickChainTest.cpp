// The kick processor in-process: what its chain does that a listener hears, and what it publishes.

#include "plugins/kick/KickProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorState.h"
#include "tests/support/TimelinePlayHead.h"
#include "tests/plugins/kick/KickSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace kicktest;

namespace
{
class KickChain : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    TimelinePlayHead playHead;
    std::unique_ptr<KickProcessor> kick;

    void SetUp() override { kick = make(); }

    // A new instance; the old one is released first, as a host does.
    std::unique_ptr<KickProcessor> make()
    {
        if (kick != nullptr)
            kick->releaseResources();
        auto k = std::make_unique<KickProcessor>();
        k->setPlayHead (&playHead);
        return k;
    }

    void TearDown() override
    {
        kick->releaseResources();
        kick->setPlayHead (nullptr);
    }

    void set (const char* id, float value) { ASSERT_TRUE (processorstate::setPlain (kick->parameters, id, value)) << id; }

    // Runs a mono track through both channels in host blocks, the timeline moving from start;
    // before each block, beforeBlock (position, first sample, length) runs. Returns channel 0.
    template <typename Before>
    std::vector<float> run (const Track& track, int64_t start, int blockSize, Before&& beforeBlock)
    {
        auto left = track.x, right = track.x;
        float* channels[2] = { left.data(), right.data() };
        processorstate::runInBlocks (*kick, channels, 2, track.size(), blockSize, [&] (int from, int n)
        {
            playHead.time = start + from;
            beforeBlock (playHead.time, from, n);
        });
        return left;
    }

    std::vector<float> run (const Track& track, int64_t start = 0, int blockSize = 512)
    {
        return run (track, start, blockSize, [] (int64_t, int, int) {});
    }
};

// RMS of x through a filter over [from, to) seconds.
double filteredRms (const std::vector<float>& x, BiquadCoefficients filter, double from, double to)
{
    Biquad f;
    f.setCoefficients (filter);
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f.processSample (x[i]);
    return rms (y, samples (from), samples (to));
}

// Below about 130 Hz.
double lowBand (const std::vector<float>& x, double from, double to)
{
    return filteredRms (x, BiquadCoefficients::lowPass (fs, 130.0f, 0.7071f), from, to);
}
} // namespace

// Kicks 80 ms apart: from the fourth on, the low end of each is cut short before the next.
TEST_F (KickChain, AKickRollEightyMillisecondsApartLosesItsLowEndFromTheFourthHit)
{
    constexpr double first = 0.3, spacing = 0.080;
    constexpr int hits = 8;
    Track roll (first + spacing * hits + 0.5);
    for (int h = 0; h < hits; ++h)
        roll.add (first + h * spacing, kickHit (0.6f, true, 0.08, h + 1));

    std::vector<float> out[2];
    for (const int blast : { 0, 1 })
    {
        kick = make();
        set ("blast", (float) blast);
        kick->prepareToPlay (fs, 512);
        out[blast] = run (roll, 1'000'000 + blast * 1'000'000);
    }

    const double latency = kick->getLatencySamples() / fs;
    for (int h = 0; h < hits; ++h)
    {
        SCOPED_TRACE ("hit " + juce::String (h + 1));
        // The late part of each interval, where a cut has reached its depth.
        const double from = first + h * spacing + latency + 0.045, to = from + 0.030;
        const double change = toDb (lowBand (out[1], from, to)) - toDb (lowBand (out[0], from, to));
        if (h < 3)
            EXPECT_NEAR (change, 0.0, 0.1);
        else
            EXPECT_LT (change, -3.0);
    }
}

// A snare on the hub's channel dips the kick's snare bands while it sounds, but not around the
// kick's own hits.
TEST_F (KickChain, ASnareOnTheHubBetweenKicksDipsTheKick)
{
    constexpr double length = 2.0;
    const double kicksAt[] = { 0.25, 0.75, 1.25 };
    const double snaresAt[] = { 0.5, 1.0, 1.5 };

    Track snare (length), input (length);
    for (const double t : snaresAt)
        snare.add (t, snareHit (0.7f));
    for (const double t : kicksAt)
        input.add (t, kickHit (0.6f, false, 0.12));
    // The snare bleeds into the kick microphone.
    for (int i = 0; i < input.size(); ++i)
        input.x[(size_t) i] += 0.3f * snare.x[(size_t) i];

    std::vector<float> out[2];
    for (const int duck : { 0, 1 })
    {
        kick = make();
        set ("syncOn", 0.0f);
        set ("snareDuck", duck ? 12.0f : 0.0f);
        kick->prepareToPlay (fs, 512);

        SyncEngine hub;
        hub.prepare (512, 1024, 0, true, fs, SyncBand { 100.0f, 1500.0f }, 5.0f);
        const int64_t start = 10'000'000 + duck * 1'000'000;

        // The hub has run a while before the kick starts.
        std::vector<float> silence (512, 0.0f);
        for (int64_t pos = start - 4096; pos < start; pos += 512)
        {
            const float* channels[1] = { silence.data() };
            hub.process (true, pos, 512, channels, 1);
        }

        out[duck] = run (input, start, 512, [&] (int64_t pos, int from, int n)
        {
            const float* channels[1] = { snare.x.data() + from };
            hub.process (true, pos, n, channels, 1);
        });

        EXPECT_TRUE (kick->isSnareReadFresh());
        EXPECT_EQ (hub.analyser.state.load(), virveli::SyncAnalyser::hub);
        hub.release();
    }

    const double latency = kick->getLatencySamples() / fs;
    // Around the duck's 2.2 kHz band.
    const auto band = BiquadCoefficients::bandPass (fs, 2200.0f, 0.9f);
    const auto change = [&] (double at)
    {
        const double from = at + latency, to = from + 0.030;
        return toDb (filteredRms (out[1], band, from, to)) - toDb (filteredRms (out[0], band, from, to));
    };

    for (const double t : snaresAt)
        EXPECT_LT (change (t), -3.0) << "snare at " << t;
    for (const double t : kicksAt)
        EXPECT_NEAR (change (t), 0.0, 0.2) << "kick at " << t;
}

// A long host block is cut into sub-blocks; each publishes its part of the output on channel 5 at
// its own place in the timeline, bypassed or not.
TEST_F (KickChain, EachSubBlockPublishesItsPartOfTheOutputOnChannelFive)
{
    auto& channel = linkLayout().channels[KickProcessor::outputChannel];

    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processing");
        kick = make();
        kick->prepareToPlay (fs, 512);
        Track track (0.2);
        track.add (0.01, kickHit (0.7f));

        // The chain's own output, for the bypassed run, where the host hears the dry input.
        std::vector<float> processed;
        if (bypassed)
        {
            processed = run (track, 40'000'000);
            kick = make();
            set ("bypass", 1.0f);
            kick->prepareToPlay (fs, 512);
        }

        const auto before = channel.writeCounter.load();
        const int64_t start = bypassed ? 42'000'000 : 40'000'000;
        const auto out = run (track, start, 1500);

        // Host blocks of 1500 samples are sub-blocks of 512, 512 and 476.
        int subBlocks = 0;
        for (int from = 0; from < track.size(); from += 1500)
            subBlocks += (std::min (1500, track.size() - from) + 511) / 512;
        EXPECT_EQ (channel.writeCounter.load() - before, subBlocks);
        EXPECT_EQ (channel.lastWritten.load(), start + track.size() - 1);
        EXPECT_EQ (channel.owner.load(), kick->kickChannelId);

        const auto& expected = bypassed ? processed : out;
        int wrong = 0;
        for (int i = 0; i < track.size(); ++i)
            wrong += channel.ring[(size_t) ((start + i) & SyncChannel::ringMask)].load() != expected[(size_t) i];
        EXPECT_EQ (wrong, 0);
    }
}

TEST_F (KickChain, ReleasingGivesChannelFiveBackAtOnce)
{
    auto& channel = linkLayout().channels[KickProcessor::outputChannel];
    kick->prepareToPlay (fs, 512);
    Track track (0.05);
    run (track, 50'000'000);
    ASSERT_EQ (channel.owner.load(), kick->kickChannelId);
    EXPECT_EQ (kick->kickChannelHeld.load(), 1);

    kick->releaseResources();
    EXPECT_EQ (channel.owner.load(), 0);
    EXPECT_EQ (kick->kickChannelHeld.load(), 0);

    auto other = std::make_unique<KickProcessor>();
    other->setPlayHead (&playHead);
    other->prepareToPlay (fs, 512);
    std::swap (kick, other);
    run (track, 51'000'000);
    EXPECT_EQ (channel.owner.load(), kick->kickChannelId);
    other->setPlayHead (nullptr);
}

// A host that takes an instance away without releasing it must not leave channel 5 held for the
// ten seconds a live publisher keeps it.
TEST_F (KickChain, AnInstanceTakenAwayGivesChannelFiveBack)
{
    auto& channel = linkLayout().channels[KickProcessor::outputChannel];
    kick->prepareToPlay (fs, 512);
    run (Track (0.05), 52'000'000);
    ASSERT_EQ (channel.owner.load(), kick->kickChannelId);

    kick->setPlayHead (nullptr);
    kick.reset();
    EXPECT_EQ (channel.owner.load(), 0);
    kick = make();
}

TEST_F (KickChain, MonoLayoutsGiveBothSidesTheSameSignal)
{
    using Set = juce::AudioChannelSet;
    for (const auto& out : { Set::mono(), Set::stereo() })
    {
        SCOPED_TRACE (out.getDescription());
        kick = make();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::mono());
        layout.outputBuses.add (out);
        ASSERT_TRUE (kick->setBusesLayout (layout));
        kick->prepareToPlay (fs, 512);

        Track track (0.5);
        track.add (0.05, kickHit (0.8f));
        auto left = track.x, right = track.x;
        juce::MidiBuffer midi;
        for (int from = 0; from < track.size(); from += 512)
        {
            float* channels[2] = { left.data() + from, right.data() + from };
            juce::AudioBuffer<float> buffer (channels, out.size(), std::min (512, track.size() - from));
            kick->processBlock (buffer, midi);
        }

        if (out == Set::stereo())
        {
            EXPECT_EQ (left, right);
        }
        EXPECT_GT (rms (left, 0, track.size()), 0.01);
        EXPECT_EQ (kick->inputPeaks[0].load(), kick->inputPeaks[1].load());
        EXPECT_EQ (kick->outputPeaks[0].load(), kick->outputPeaks[1].load());
    }
}

// HALVO_BODY "0" keeps the body layer from ever playing; HALVO_CLICK_DET moves both hit bands.
TEST_F (KickChain, TheTuningSwitchesReachTheModulesAtPrepare)
{
    setenv ("HALVO_BODY", "0", 1);
    setenv ("HALVO_CLICK_DET", "120", 1);
    set ("thump", 12.0f);
    kick->prepareToPlay (fs, 512);
    unsetenv ("HALVO_BODY");
    unsetenv ("HALVO_CLICK_DET");

    EXPECT_TRUE (kick->body.disabled);
    EXPECT_EQ (kick->click.detector.coeffs.a1, BiquadCoefficients::bandPass (fs, 120.0f, 0.45f).a1);
    EXPECT_EQ (kick->knockPath.detector.coeffs.a1, BiquadCoefficients::bandPass (fs, 120.0f, 0.45f).a1);

    Track track (0.5);
    track.add (0.05, kickHit (0.8f));
    run (track);
    EXPECT_EQ (kick->body.position, -1.0) << "the body layer played";

    kick->prepareToPlay (fs, 512);
    EXPECT_FALSE (kick->body.disabled);
    EXPECT_EQ (kick->click.detector.coeffs.a1, BiquadCoefficients::bandPass (fs, 90.0f, 0.7f).a1);
    run (track);
    EXPECT_GT (kick->body.position, 0.0) << "the body layer never played";
}

TEST_F (KickChain, ProcessingAllocatesNothingEvenForLongHostBlocks)
{
    set ("revOn", 1.0f);
    set ("revVolume", 60.0f);
    set ("revGate", 50.0f);
    set ("gateOn", 1.0f);
    set ("thump", 6.0f);
    set ("knock", 50.0f);
    set ("snareDuck", 6.0f);
    kick->prepareToPlay (fs, 256);

    Track track (0.6);
    track.add (0.0, kickHit (0.8f));
    juce::AudioBuffer<float> buffer (2, 3000);
    juce::MidiBuffer midi;

    for (int round = 0; round < 6; ++round)
    {
        // The host moves knobs between blocks; every filter group rebuilds in the next block.
        set ("tune", 50.0f + 12.0f * (float) round);
        set ("scoopWide", 10.0f * (float) round);
        set ("kanava", 20.0f * (float) round);
        set ("sub", (float) round);
        set ("clickFreq", 1000.0f + 300.0f * (float) round);
        set ("clickFrom", 120.0f + 40.0f * (float) round);
        set ("america", (float) round);
        set ("limOn", round == 2 ? 0.0f : 1.0f);
        set ("bypass", round >= 4 ? 1.0f : 0.0f);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, track.x.data() + 3000 * round, 3000);

        playHead.time = 60'000'000 + 3000 * round;
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, round % 2 == 0 ? 3000 : 200);
        allocations::startCounting();
        kick->processBlock (block, midi);
        EXPECT_EQ (allocations::stopCounting(), 0) << "round " << round;
    }
}

// The Texas box around the fundamental: three cuts tied to Tune and Place, one fixed, each limited.
TEST_F (KickChain, TexasCutsFollowTuneWidthAndPlace)
{
    struct Cut { float frequency, q, db; };
    struct Case { float scoop, wide, place; Cut cuts[5]; };
    const Case cases[] = {
        { 18.0f, 100.0f, 0.0f, { { 166.5f, 2.8f, -8.1f }, { 250.0f, 0.55f, -7.2f }, { 405.0f, 0.5f, -7.2f },
                                 { 500.0f, 3.3f, -10.8f }, { 200.0f, 4.0f, -9.9f } } },
        // The default place takes the tune-tied cuts down to their lower limits.
        { 10.0f, 0.0f, -5.3f, { { 150.0f, 3.6f, -4.5f }, { 240.0f, 1.0f, -4.0f }, { 292.8f, 0.9f, -4.0f },
                                { 500.0f, 4.0f, -6.0f }, { 200.0f, 4.0f, -5.5f } } },
        { 0.0f, 50.0f, 0.0f, { { 166.5f, 3.2f, 0.0f }, { 250.0f, 0.775f, 0.0f }, { 355.0f, 0.7f, 0.0f },
                               { 500.0f, 3.65f, 0.0f }, { 200.0f, 4.0f, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scoop) + " dB, " + juce::String (c.wide) + " %, " + juce::String (c.place) + " st");
        set ("tune", 50.0f);
        set ("scoop", c.scoop);
        set ("scoopWide", c.wide);
        set ("scoopPlace", c.place);
        kick->prepareToPlay (fs, 512);

        for (int k = 0; k < 5; ++k)
        {
            const auto expected = BiquadCoefficients::peak (fs, c.cuts[k].frequency, c.cuts[k].q,
                                                            std::pow (10.0f, c.cuts[k].db / 20.0f));
            for (const double f : { 60.0, 150.0, 250.0, 400.0, 900.0 })
                EXPECT_NEAR (kick->texasFilter (k).coeffs.magnitudeAt (f, fs), expected.magnitudeAt (f, fs), 2.0e-4)
                    << "cut " << k + 1 << " at " << f << " Hz";
        }

        // The shelf gives back below the box what the cuts took at the fundamental, never less than unity.
        double taken = 1.0;
        for (int k = 0; k < 5; ++k)
            taken *= kick->texasFilter (k).coeffs.magnitudeAt (50.0, fs);
        // (A float shelf this low is a little off at DC.)
        const double shelf = kick->texasFilter (5).coeffs.magnitudeAt (0.0, fs);
        const double wanted = std::clamp (1.0 / taken, 1.0, 8.0);
        EXPECT_NEAR (shelf, wanted, 2.0e-3 * wanted);
    }
}

TEST_F (KickChain, TheUpdateFollowsTheKnobLaws)
{
    kick->prepareToPlay (fs, 512);
    struct Case { float click, clickLevel, thump, bodyLevel, knock, knockGain, snap, snapLevel; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 40.0f, 0.12f, 0.01f, 0.76578f, 100.0f, 0.7f, 100.0f, 0.33f },
        { 40.1f, 0.1204f, 6.0f, 1.2325f, 50.0f, 0.24749f, 50.0f, 0.13404f },
        { 100.0f, 1.1f, 12.0f, 1.7f, 25.0f, 0.0875f, 10.0f, 0.016539f },
    };

    for (const auto& c : cases)
    {
        set ("click", c.click);
        set ("thump", c.thump);
        set ("knock", c.knock);
        set ("snap", c.snap);
        kick->updateParameters();
        EXPECT_NEAR (kick->click.clickLevel, c.clickLevel, 1.0e-4f) << c.click;
        EXPECT_NEAR (kick->body.level, c.bodyLevel, 1.0e-4f) << c.thump;
        EXPECT_NEAR (kick->knockPath.knockGain, c.knockGain, 1.0e-4f) << c.knock;
        EXPECT_NEAR (kick->snap.snapLevel, c.snapLevel, 1.0e-4f) << c.snap;
    }
}
