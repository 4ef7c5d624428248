// The suite end to end, several bundles in one process as a DAW holds them: the snare is the hub
// on sync channel 0 and the other microphones of the kit align to it through the link segment.

#include "tests/host/BundleTestSupport.h"

#include "engine/link/LinkSegment.h"
#include "engine/link/SyncEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int maxLag = 240; // 5 ms, every follower's reach
constexpr int readDelay = 1024;

// Host blocks of changing length, each at most the prepared size.
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

// The kick bundle plays its own part once this tree builds it: switch this on then. Until then
// the test process stands in for it with the engine's sync engine on the kick's channel, which
// corrects polarity as the kick does.
constexpr bool kickBundleReady = false;

// Every module with a switch off and the rest as neutral as the knobs allow, so that each output
// is nearly its input at the latency (and its alignment).
const Settings snareNeutral { { "eqOn", 0.0f }, { "dynOn", 0.0f }, { "transOn", 0.0f }, { "revOn", 0.0f },
                              { "limOn", 0.0f }, { "satOn", 0.0f }, { "slam", 0.0f }, { "orgasm", 0.0f },
                              { "bleed", 0.0f }, { "syncOn", 1.0f } };
const Settings tomNeutral { { "gateOn", 0.0f }, { "eqOn", 0.0f }, { "stickOn", 0.0f }, { "dynOn", 0.0f },
                            { "transOn", 0.0f }, { "revOn", 0.0f }, { "limOn", 0.0f }, { "satOn", 0.0f },
                            { "slam", 0.0f }, { "orgasm", 0.0f }, { "bleed", 0.0f }, { "tune", 0.0f },
                            { "tomType", 1.0f }, { "syncOn", 1.0f } };
const Settings kickNeutral { { "gateOn", 0.0f }, { "eqOn", 0.0f }, { "dynOn", 0.0f }, { "transOn", 0.0f },
                             { "revOn", 0.0f }, { "limOn", 0.0f }, { "satOn", 0.0f }, { "clickOn", 0.0f },
                             { "blast", 0.0f }, { "slam", 0.0f }, { "bleed", 0.0f }, { "snareDuck", 0.0f },
                             { "syncOn", 1.0f } };

// One microphone of the session: a bundle, or the test's own sync engine standing in for one.
struct Track
{
    Track (const char* trackName, int trackLag, bool trackInverted) : name (trackName), lag (trackLag), inverted (trackInverted) {}

    const char* name;
    int lag;       // how much later than the snare's this microphone hears each hit (negative: earlier)
    bool inverted; // wired the other way round
    std::unique_ptr<BundleHost> host;
    std::unique_ptr<SyncEngine> standIn;
    juce::AudioBuffer<float> input, output;
    int latency = 0;
    int lockedAt = -1;
    int lastUnlocked = 0;

    bool isLocked()
    {
        if (host != nullptr)
            return ! savedProperty (*host, "syncLag").isVoid();
        return standIn->analyser.state.load() == virveli::SyncAnalyser::locked;
    }

    // One host block at timeline position pos, in place.
    void process (juce::int64 pos, int start, int n)
    {
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);

        if (host != nullptr)
        {
            host->processBlock (view);
            return;
        }

        float* channel = view.getWritePointer (0);
        const float* channels[] = { channel };
        standIn->process (true, pos, n, channels, 1);
        for (int i = 0; i < n; ++i)
            channel[i] = standIn->alignDelay[0].processSample (channel[i]);
    }
};

std::unique_ptr<BundleHost> loadPrepared (const char* target, const Settings& settings, juce::int64 timelineStart)
{
    juce::String error;
    auto host = BundleHost::load (bundleFile (target), error);
    EXPECT_NE (host, nullptr) << target << ": " << error;
    if (host == nullptr)
        return nullptr;

    applySettings (*host, settings);
    host->flushParameters();
    EXPECT_TRUE (host->prepare (sampleRate, preparedBlock));
    host->startTimeline (timelineStart);
    return host;
}

// The snare's hits as a microphone lag samples later (and maybe inverted) hears them, on both
// channels.
juce::AudioBuffer<float> heard (const std::vector<float>& snare, int lag, bool inverted)
{
    const int length = (int) snare.size();
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();

    for (int i = std::max (0, lag); i < std::min (length, length + lag); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, (inverted ? -1.0f : 1.0f) * snare[(size_t) (i - lag)]);

    return buffer;
}

// Where the follower's output, moved back by its latency as the host's delay compensation does,
// best meets the snare's, moved back by the snare's latency, over [from, to) of that compensated
// time; sign -1 looks for the follower inverted.
int compensatedDelay (const Track& follower, const Track& snare, int from, int to, float sign = 1.0f)
{
    const int length = std::min (follower.output.getNumSamples() - follower.latency,
                                 snare.output.getNumSamples() - snare.latency);
    std::vector<float> a ((size_t) length), b ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        a[(size_t) i] = sign * follower.output.getSample (0, i + follower.latency);
        b[(size_t) i] = snare.output.getSample (0, i + snare.latency);
    }

    const int margin = maxLag + 8;
    return bestDelay (a.data(), b.data(), std::max (from, margin), std::min (to, length - margin), -margin, margin);
}
} // namespace

class SnareHubSuite : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment"; }

    // A stretch of timeline no earlier test of this process has written.
    static juce::int64 freshTimeline()
    {
        static juce::int64 next = 400'000'000;
        next += 50'000'000;
        return next;
    }
};

// 120 bpm hits on the snare. A tom hears them 30 samples later, a kick 17 samples earlier and
// inverted. Both lock to their lag (and the kick to its polarity) within a few seconds; from then
// on, with every latency compensated, their outputs meet the snare's to the sample.
TEST_F (SnareHubSuite, FollowersLockToTheHubAndComeOutAlignedWithIt)
{
    const int length = (int) (10.0 * sampleRate);
    const auto hits = snareTrack (length, 17, sampleRate, { 24000 });
    const auto start = freshTimeline();

    std::vector<Track> tracks;
    tracks.emplace_back ("snare", 0, false);
    tracks.emplace_back ("tom", 30, false);
    tracks.emplace_back ("kick", -17, true);

    tracks[0].host = loadPrepared ("HalvoSnare", snareNeutral, start);
    tracks[1].host = loadPrepared ("HalvoTom", tomNeutral, start);
    if (kickBundleReady)
    {
        tracks[2].host = loadPrepared ("HalvoKick", kickNeutral, start);
    }
    else
    {
        tracks[2].standIn = std::make_unique<SyncEngine>();
        tracks[2].standIn->prepare (preparedBlock, readDelay, 1, true, sampleRate, SyncBand { 40.0f, 400.0f }, 5.0f);
    }

    for (auto& t : tracks)
    {
        if (t.host == nullptr && t.standIn == nullptr)
            GTEST_FAIL() << "cannot load the " << t.name;
        t.input = heard (hits, t.lag, t.inverted);
        t.output = t.input;
        t.latency = t.host != nullptr ? t.host->getLatency() : maxLag;
    }

    // Plays [from, to) in host blocks; the parts of a DAW's session run one after another.
    size_t nextBlock = 0;
    const auto play = [&] (int from, int to)
    {
        for (int s = from; s < to;)
        {
            const int n = std::min (hostBlocks[nextBlock++ % hostBlocks.size()], to - s);
            const auto pos = tracks[0].host->getTimelinePosition();
            for (auto& t : tracks)
                t.process (pos, s, n);
            s += n;
        }
    };

    // The analysers take their windows from a queue every 40 ms; the feed gives them one such wake
    // after every 8192 samples, so a host running many times faster than real time never
    // overflows them.
    constexpr int step = 8192;
    int end = 0;
    const auto allLocked = [&] { return std::all_of (tracks.begin() + 1, tracks.end(), [] (const Track& t) { return t.lockedAt >= 0; }); };

    while (end < length && ! allLocked())
    {
        const int from = end;
        end = std::min (length, end + step);
        play (from, end);
        BundleHost::pumpMessages (45);

        for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
        {
            if (it->lockedAt >= 0)
                continue;
            if (it->isLocked())
                it->lockedAt = end;
            else
                it->lastUnlocked = end;
        }
    }

    for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
    {
        ASSERT_GE (it->lockedAt, 0) << it->name << ": no lock within " << length / sampleRate << " s";
        std::cout << "[   lock   ] " << it->name << (it->host != nullptr ? "" : " (stand-in)") << " locked after "
                  << it->lockedAt / sampleRate << " s of 120 bpm hits (first hit at 0.5 s)\n";
        EXPECT_LT (it->lockedAt / sampleRate, 4.0) << it->name;
    }

    // The hub writes no lock into its state; the followers their lags and polarities.
    auto& snare = tracks[0];
    EXPECT_TRUE (savedProperty (*snare.host, "syncLag").isVoid());
    EXPECT_NE (linkLayout().channels[0].owner.load(), 0);

    for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
    {
        SCOPED_TRACE (it->name);
        if (it->host != nullptr)
        {
            EXPECT_EQ ((int) savedProperty (*it->host, "syncLag"), it->lag);
            EXPECT_EQ ((double) savedProperty (*it->host, "syncPol"), it->inverted ? -1.0 : 1.0);
        }
        else
        {
            EXPECT_EQ (it->standIn->analyser.lag.load(), it->lag);
            EXPECT_EQ (it->standIn->analyser.polarity.load(), it->inverted ? -1.0f : 1.0f);
        }
    }

    // A further 1.5 s with the locks.
    const int lastLock = std::max (tracks[1].lockedAt, tracks[2].lockedAt);
    const int stop = std::min (length, lastLock + (int) (1.5 * sampleRate));
    play (end, stop);

    for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
    {
        SCOPED_TRACE (it->name);
        const float sign = it->inverted ? -1.0f : 1.0f;

        // Before the lock the output keeps the microphone's own timing (and wiring)...
        ASSERT_GT (it->lastUnlocked - readDelay, 2 * 24000) << "locked too soon to see the unaligned output";
        EXPECT_EQ (compensatedDelay (*it, snare, 0, it->lastUnlocked - readDelay - 2 * maxLag, sign), it->lag);

        // ...and once the lines have moved (a 10 ms crossfade) it meets the snare's.
        EXPECT_EQ (compensatedDelay (*it, snare, it->lockedAt + 480, stop), 0);
    }
}

// The hub publishes its trimmed input. Switched to Sync off it gives channel 0 back within one
// sub-block, and the next snare that runs with Sync on takes the channel over.
TEST_F (SnareHubSuite, SyncOffGivesTheHubBackAndASecondSnareTakesIt)
{
    const auto start = freshTimeline();
    auto first = loadPrepared ("HalvoSnare", {}, start);
    auto second = loadPrepared ("HalvoSnare", {}, start);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    auto& hub = linkLayout().channels[0];
    juce::AudioBuffer<float> block (2, preparedBlock);
    const auto next = [&] (BundleHost& snare, int seed)
    {
        fillNoise (block, seed, 0.4f);
        snare.processBlock (block);
    };

    // The first snare to run takes the hub and publishes the average of its trimmed channels.
    fillNoise (block, 1, 0.4f);
    const juce::AudioBuffer<float> input (block);
    const auto pos = first->getTimelinePosition();
    first->processBlock (block);

    const auto firstId = hub.owner.load();
    ASSERT_NE (firstId, 0);
    const float trim = juce::Decibels::decibelsToGain (-1.14f);
    int wrong = 0;
    for (int i = 0; i < preparedBlock; ++i)
    {
        const float expected = trim * 0.5f * (input.getSample (0, i) + input.getSample (1, i));
        wrong += std::abs (hub.ring[(size_t) ((pos + i) & SyncChannel::ringMask)].load() - expected) > 1.0e-6f;
    }
    EXPECT_EQ (wrong, 0);

    // The second one finds the channel taken and follows.
    next (*second, 2);
    EXPECT_EQ (hub.owner.load(), firstId);
    EXPECT_TRUE (savedProperty (*second, "syncLag").isVoid());

    ASSERT_TRUE (first->setParameter ("syncOn", 0.0f));
    next (*first, 3);
    EXPECT_EQ (hub.owner.load(), 0) << "the hub was not given back within one sub-block";

    next (*second, 4);
    const auto secondId = hub.owner.load();
    EXPECT_NE (secondId, 0);
    EXPECT_NE (secondId, firstId);

    // Back on, the first snare now finds the second one the hub.
    ASSERT_TRUE (first->setParameter ("syncOn", 1.0f));
    next (*first, 5);
    next (*second, 6);
    EXPECT_EQ (hub.owner.load(), secondId);

    // Released by the host, the channel is free again.
    second->release();
    EXPECT_EQ (hub.owner.load(), 0);
}
