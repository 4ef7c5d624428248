// The built tom bundle meets the rest of the suite through the link segment. This test process
// maps the same segment with the engine's own code and plays the other parties: a reader of the
// tom's channel, the snare hub and a satellite transmitter, each at the host's timeline.

#include "tests/host/BundleHost.h"
#include "tests/host/BundleTestSupport.h"
#include "tests/host/LinkedSession.h"

#include "engine/link/LinkSegment.h"
#include "engine/link/SyncEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int readDelay = 1024; // every reader's read-behind: max (1024, prepared block)

// Host blocks of changing length, each at most the prepared size.
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

using bundletest::bestDelay;
using bundletest::noise;
using bundletest::snareTrack;
} // namespace

class TomLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment";
        loadTom();
    }

    // A new tom instance, prepared, on a stretch of timeline of its own (tests of one process
    // share the segment).
    void loadTom()
    {
        tom.reset();
        tom = bundletest::loadPrepared ("HalvoTom", sampleRate, preparedBlock);
        ASSERT_NE (tom, nullptr);

        // The bundle mapped the same object as this process.
        EXPECT_GE (linkLayout().header.attachCount.load(), 2);

        timelineStart = bundletest::freshTimelineStretch();
    }

    void TearDown() override { tom.reset(); }

    void set (const char* id, float normalisedValue)
    {
        ASSERT_TRUE (tom->setParameter (id, normalisedValue)) << id;
    }

    // The buffer through the tom in the test's host blocks; the parties as bundletest::play has them.
    using Party = bundletest::Party;

    void play (juce::AudioBuffer<float>& buffer, const Party& before, const Party& after, int from = 0,
               int to = -1)
    {
        bundletest::play (*tom, buffer, hostBlocks, before, after, from, to);
    }

    juce::var savedProperty (const char* name) { return bundletest::savedProperty (*tom, name); }

    std::unique_ptr<BundleHost> tom;
    juce::int64 timelineStart = 0;
};

// Another plug-in reading channel 3 the engine's way, readDelay behind its own position, finds
// the average of the tom's input channels at the host's positions, Sync on or off.
TEST_F (TomLink, PublishesItsInputOnChannelThreeAtTheHostsTimeline)
{
    const int length = 20000;
    juce::AudioBuffer<float> input (2, length);
    const auto left = noise (length, 21, 0.6f), right = noise (length, 22, 0.3f);
    input.copyFrom (0, 0, left.data(), length);
    input.copyFrom (1, 0, right.data(), length);

    auto& own = linkLayout().channels[3];

    for (const bool syncOn : { true, false })
    {
        SCOPED_TRACE (syncOn ? "sync on" : "sync off");
        set ("syncOn", syncOn ? 1.0f : 0.0f);
        tom->flushParameters();
        tom->startTimeline (timelineStart);
        const auto fallbackBefore = linkLayout().header.fallbackTimeline.load();

        std::vector<float> mono ((size_t) length), read ((size_t) preparedBlock);
        for (int i = 0; i < length; ++i)
            mono[(size_t) i] = (left[(size_t) i] + right[(size_t) i]) / 2.0f;

        ChannelReadState reader;
        int refused = 0, wrong = 0, wrongPeaks = 0, wrongEnds = 0;
        juce::AudioBuffer<float> buffer (input);

        play (buffer, {}, [&] (juce::int64 pos, int start, int n)
        {
            wrongEnds += own.lastWritten.load() != pos + n - 1;
            float peak = 0.0f;
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::abs (mono[(size_t) (start + i)]));
            wrongPeaks += own.peak.load() != peak;

            if (start < readDelay)
                return; // before this test's stretch of timeline

            refused += ! readChannel (3, pos - readDelay, read.data(), n, reader, sampleRate);
            for (int i = 0; i < n; ++i)
                wrong += read[(size_t) i] != mono[(size_t) (start - readDelay + i)];
        });

        EXPECT_EQ (refused, 0);
        EXPECT_EQ (wrong, 0);
        EXPECT_EQ (wrongPeaks, 0);
        EXPECT_EQ (wrongEnds, 0);
        EXPECT_NE (own.owner.load(), 0);
        EXPECT_EQ (linkLayout().header.fallbackTimeline.load(), fallbackBefore) << "the tom left the host's time";

        timelineStart += 2 * length;
    }
}

// JUCE's VST3 client always tells the plug-in a time, 0 when the host gives none: a host without a
// timeline stands the tom at position 0 instead of moving it on the segment's shared counter.
TEST_F (TomLink, WithoutAHostTimelineItStandsAtPositionZero)
{
    tom->stopTimeline();
    const auto fallbackBefore = linkLayout().header.fallbackTimeline.load();
    auto& own = linkLayout().channels[3];

    juce::AudioBuffer<float> buffer (2, 5000);
    const auto x = noise (buffer.getNumSamples(), 23, 0.5f);
    buffer.copyFrom (0, 0, x.data(), buffer.getNumSamples());
    buffer.copyFrom (1, 0, x.data(), buffer.getNumSamples());

    int wrongEnds = 0, wrong = 0;

    play (buffer, {}, [&] (juce::int64, int start, int n)
    {
        wrongEnds += own.lastWritten.load() != n - 1;
        for (int i = 0; i < n; ++i)
            wrong += own.ring[(size_t) i].load() != x[(size_t) (start + i)];
    });

    EXPECT_EQ (wrongEnds, 0);
    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (linkLayout().header.fallbackTimeline.load(), fallbackBefore);
}

// The test runs a snare's sync engine as the hub on channel 0 and feeds the tom the same track a
// known lag later (or earlier). The tom locks onto that lag, saves it at 48 kHz, and its output
// moves from the input at the latency to the input at the latency less the lag: in line with the
// hub.
TEST_F (TomLink, LocksOntoTheHubAndShiftsItsOutputByTheLag)
{
    const int maxLag = 240; // 5 ms
    const int length = (int) (12.0 * sampleRate);
    const auto snare = snareTrack (length, 5);

    // Positive: the tom's microphone hears each hit after the snare's.
    const int lags[] = { 37, -50 };

    for (const int lag : lags)
    {
        SCOPED_TRACE ("lag " + juce::String (lag));

        if (lag != lags[0])
            loadTom(); // a lock, once found, outlives a new prepare

        // Every module that has a switch off, the rest as neutral as the knobs allow, so the output
        // is nearly the input at the latency (and its alignment).
        for (const auto* id : { "gateOn", "eqOn", "stickOn", "dynOn", "transOn", "revOn", "limOn", "satOn" })
            set (id, 0.0f);
        for (const auto* id : { "slam", "orgasm", "bleed", "tune" })
            set (id, 0.0f);
        set ("tomType", 1.0f);
        set ("syncOn", 1.0f);
        tom->flushParameters();
        ASSERT_TRUE (tom->prepare (sampleRate, preparedBlock));
        EXPECT_TRUE (savedProperty ("syncLag").isVoid());
        const int latency = tom->getLatency();

        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = std::max (0, lag); i < std::min (length, length + lag); ++i)
                buffer.setSample (c, i, snare[(size_t) (i - lag)]);
        const juce::AudioBuffer<float> input (buffer);

        SyncEngine hub;
        hub.prepare (preparedBlock, readDelay, 0, true, sampleRate, SyncBand { 100.0f, 1500.0f }, 5.0f);
        tom->startTimeline (timelineStart);

        const Party snarePlugin = [&] (juce::int64 pos, int start, int n)
        {
            const float* channels[] = { snare.data() + start };
            hub.process (true, pos, n, channels, 1);
        };

        // The analyser takes its windows from a queue every 40 ms; a host running many times
        // faster than real time would overflow it, so the feed gives it one such wake after
        // every 8192 samples, even on a busy machine.
        constexpr int step = 8192;
        int end = 0, lastUnlocked = 0, lockedAt = -1;

        while (end < length && lockedAt < 0)
        {
            const int from = end;
            end = std::min (length, end + step);
            play (buffer, snarePlugin, {}, from, end);
            BundleHost::pumpMessages (45);

            if (savedProperty ("syncLag").isVoid())
                lastUnlocked = end;
            else
                lockedAt = end;
        }

        ASSERT_GE (lockedAt, 0) << "no lock within " << length / sampleRate << " s";
        EXPECT_EQ (hub.analyser.state.load(), virveli::SyncAnalyser::hub);
        EXPECT_EQ (linkLayout().channels[0].owner.load(), hub.instanceId);
        EXPECT_NE (linkLayout().channels[3].owner.load(), hub.instanceId);
        EXPECT_EQ ((int) savedProperty ("syncLag"), lag);
        EXPECT_EQ ((double) savedProperty ("syncPol"), 1.0);

        // A further second with the lock.
        end = std::min (length, lockedAt + (int) sampleRate);
        play (buffer, snarePlugin, {}, lockedAt, end);

        const float* out = buffer.getReadPointer (0);
        const float* in = input.getReadPointer (0);
        const int lo = latency - maxLag - 8, hi = latency + maxLag + 8;

        ASSERT_GT (lastUnlocked, latency + 20000) << "locked too soon to see the unaligned output";
        EXPECT_EQ (bestDelay (out, in, latency, lastUnlocked, lo, hi), latency);

        // The lines move within a 10 ms crossfade of the lock, and the output follows them after
        // the chain's remaining delays.
        EXPECT_EQ (bestDelay (out, in, lockedAt + 4800, end, lo, hi), latency - lag);
    }
}

// A transmitter later in the host's order (a cymbal or room microphone) sends on satellite slot 5
// and another on slot 1. The tom receives slot 5 and, listening to "Sat", outputs exactly that
// signal, read readDelay behind its own position, in place of its own (and then padded from its
// path's 1856 samples to the latency).
TEST_F (TomLink, ListeningToItsSatelliteItOutputsThatSlotsSignal)
{
    bundletest::expectListeningToSatPlaysTheSlot (*tom, timelineStart, 1856);
}
