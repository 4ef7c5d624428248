// The suite end to end, several bundles in one process as a DAW holds them: the snare is the hub
// on sync channel 0 and the other microphones of the kit align to it through the link segment.

#include "tests/host/LinkedSession.h"
#include "tests/host/NeutralSettings.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bundletest;

namespace
{
constexpr double sampleRate = LinkedSession::sampleRate;
constexpr int preparedBlock = LinkedSession::preparedBlock;

const Settings syncOn { { "syncOn", 1.0f } };
const Settings snareNeutral = neutral::with (neutral::snare, syncOn);
const Settings tomNeutral = neutral::with (neutral::tom, syncOn);
const Settings kickNeutral = neutral::with (neutral::kick, syncOn);
const Settings bottomNeutral = neutral::with (neutral::bottom, syncOn);
const Settings hihatNeutral = neutral::with (neutral::hihat, syncOn);
const Settings overheadNeutral = neutral::with (neutral::overhead, syncOn);
} // namespace

class SnareHubSuite : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment"; }
};

// 120 bpm hits on the snare. A tom hears them 30 samples later, a kick 17 samples earlier and
// inverted. Both lock to their lag (and the kick to its polarity) within a few seconds; from then
// on, with every latency compensated, their outputs meet the snare's to the sample.
TEST_F (SnareHubSuite, FollowersLockToTheHubAndComeOutAlignedWithIt)
{
    LinkedSession session;
    session.add ("snare", 0, false).host = session.load ("HalvoSnare", snareNeutral);
    session.add ("tom", 30, false).host = session.load ("HalvoTom", tomNeutral);

    auto& kick = session.add ("kick", -17, true);
    kick.host = session.load ("HalvoKick", kickNeutral);
    kick.lockPolarity = kick.signBeforeLock = -1.0f;

    for (const auto& t : session.tracks)
        ASSERT_NE (t->host, nullptr) << t->name;

    session.feed (snareTrack ((int) (10.0 * sampleRate), 17, 0.002f, { 24000 }));
    expectFollowersAlignToTheHub (session, 4.0);
}

// The hub publishes its trimmed input. Switched to Sync off it gives channel 0 back within one
// sub-block, and the next snare that runs with Sync on takes the channel over.
TEST_F (SnareHubSuite, SyncOffGivesTheHubBackAndASecondSnareTakesIt)
{
    LinkedSession session;
    auto first = session.load ("HalvoSnare", {});
    auto second = session.load ("HalvoSnare", {});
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

// The whole kit under either host convention: whether the host labels a block with the time of
// its input or with the time its output is heard (its input then lying its latency later), every
// follower locks to its own lag and polarity and comes out aligned with the hub. The tom hears the
// hits 37 samples late, the kick 23 early and inverted, the bottom microphone 41 late and facing
// the top one, the hat 53 early and inverted, the overheads 71 late.
class SnareHubUnderHostTime : public SnareHubSuite, public ::testing::WithParamInterface<HostTime>
{
};

TEST_P (SnareHubUnderHostTime, EveryFollowerLandsOnItsLagAndPolarity)
{
    LinkedSession session (GetParam());
    session.add ("snare", 0, false).host = session.load ("HalvoSnare", snareNeutral);
    session.add ("tom", 37, false).host = session.load ("HalvoTom", tomNeutral);

    auto& kick = session.add ("kick", -23, true);
    kick.host = session.load ("HalvoKick", kickNeutral);
    kick.lockPolarity = kick.signBeforeLock = -1.0f;

    session.add ("snare bottom", 41, true).host = session.load ("HalvoBottom", bottomNeutral);

    auto& hihat = session.add ("hihat", -53, true);
    hihat.host = session.load ("HalvoHihat", hihatNeutral);
    hihat.lockPolarity = hihat.signBeforeLock = -1.0f;

    session.add ("overhead", 71, false).host = session.load ("HalvoOverhead", overheadNeutral);

    for (const auto& t : session.tracks)
    {
        ASSERT_NE (t->host, nullptr) << t->name;
        EXPECT_EQ (t->host->getLatency(), session.tracks.front()->host->getLatency()) << t->name;
    }

    session.feed (snareTrack ((int) (10.0 * sampleRate), 29, 0.002f, { 24000 }));
    expectFollowersAlignToTheHub (session, 4.0);
}

INSTANTIATE_TEST_SUITE_P (Hosts, SnareHubUnderHostTime, ::testing::Values (HostTime::input, HostTime::output),
                          [] (const auto& info) { return info.param == HostTime::input ? "InputTime" : "OutputTime"; });
