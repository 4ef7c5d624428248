// A lock restored from a project: the follower plays at it from its first block, whichever of it
// and the hub the host runs first, and holds it until its analyser finds a lock of its own or no
// hub has been read for two seconds of its processing. A lock found by the analyser stays saved
// through a silent hub on the same terms.

#include "engine/link/SyncEngine.h"
#include "tests/engine/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using virveli::SyncAnalyser;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int holdSamples = 96000; // two seconds

struct Pair
{
    SyncEngine hub, follower;
    std::vector<float> x = std::vector<float> ((size_t) blockSize, 0.1f);
    int64_t pos = 1 << 20;

    // The follower is a kick (polarity corrected) restored at lag 30 with the polarity inverted.
    Pair()
    {
        linktest::clearLinkRecords();
        hub.prepare (blockSize, 1024, 0, true, fs, { 100.0f, 1500.0f }, 5.0f);
        follower.prepare (blockSize, 1024, 1, true, fs, { 50.0f, 400.0f }, 5.0f);
        follower.restoreLock (30, -1.0f);
    }

    // One host cycle: which engines run, in which order.
    void cycle (bool hubRuns, bool followerFirst)
    {
        const float* channels[] = { x.data(), x.data() };
        if (followerFirst)
            follower.process (true, pos, blockSize, channels, 2);
        if (hubRuns)
            hub.process (true, pos, blockSize, channels, 2);
        if (! followerFirst)
            follower.process (true, pos, blockSize, channels, 2);
        pos += blockSize;
    }

    bool playsTheRestoredLock() const
    {
        for (const auto& line : follower.alignDelay)
            if (line.delay != 210 || line.gain != -1.0f || line.fadeRemaining != 0)
                return false;
        return true;
    }

    juce::var savedLag() const
    {
        juce::ValueTree tree ("PARAMS");
        saveSyncState (tree, follower);
        return tree.getProperty ("syncLag");
    }
};
} // namespace

// The lines take the lock in the first block at once (they carry nothing yet to fade from), and
// keep it while the hub publishes, in either order of the host.
TEST (RestoredLock, PlaysFromTheFirstBlockWhicheverRunsFirst)
{
    for (const bool followerFirst : { true, false })
    {
        SCOPED_TRACE (followerFirst ? "follower first" : "hub first");
        Pair p;
        for (int block = 0; block < 400; ++block)
        {
            p.cycle (true, followerFirst);
            ASSERT_TRUE (p.playsTheRestoredLock()) << "block " << block;
            ASSERT_TRUE (p.follower.holdsRestoredLock()) << "block " << block;
        }
        EXPECT_EQ ((int) p.savedLag(), 30);
    }
}

// Without a hub the lock holds for two seconds of the follower's own processing; a hub read in
// between starts the count again. Then it gives way as a measured lock does when its hub goes: the
// lines stay, and the state (and a saved project) no longer carries it.
TEST (RestoredLock, WithoutAHubItHoldsForTwoSecondsOfProcessing)
{
    Pair p;
    const int blocksInHold = holdSamples / blockSize; // 187.5

    for (int block = 0; block < blocksInHold; ++block)
        p.cycle (false, true);
    ASSERT_TRUE (p.follower.holdsRestoredLock());

    // The hub runs once; the follower still reads it readDelay behind, then never again.
    p.cycle (true, false);
    int missing = 0;
    while (p.follower.holdsRestoredLock() && missing < 2 * holdSamples)
    {
        ASSERT_EQ (p.follower.analyser.state.load(), SyncAnalyser::locked);
        p.cycle (false, true);
        missing = p.follower.hubReadOk ? 0 : missing + blockSize;
    }
    EXPECT_GE (missing, holdSamples);
    EXPECT_LT (missing, holdSamples + blockSize);

    EXPECT_FALSE (p.follower.holdsRestoredLock());
    EXPECT_EQ (p.follower.analyser.state.load(), SyncAnalyser::noReference);
    EXPECT_TRUE (p.playsTheRestoredLock());
    EXPECT_TRUE (p.savedLag().isVoid());
}

// The analyser's own lock takes over (crossfaded, as every later change); Sync off or becoming the
// hub ends the restored lock too.
TEST (RestoredLock, GivesWayToTheAnalysersLockToSyncOffAndToTheHubRole)
{
    {
        Pair p;
        p.cycle (true, true);
        for (int vote = 0; vote < SyncAnalyser::votesNeeded; ++vote)
            p.follower.analyser.addVote (-17, 1.0f);
        p.cycle (true, true);

        EXPECT_FALSE (p.follower.holdsRestoredLock());
        for (const auto& line : p.follower.alignDelay)
        {
            EXPECT_EQ (line.delay, 257);
            EXPECT_EQ (line.gain, 1.0f);
            EXPECT_EQ (line.fadeRemaining, line.fadeLength);
        }
        EXPECT_EQ ((int) p.savedLag(), -17);
    }
    {
        Pair p;
        p.cycle (true, true);
        const float* channels[] = { p.x.data(), p.x.data() };
        p.follower.process (false, p.pos, blockSize, channels, 2);
        EXPECT_FALSE (p.follower.holdsRestoredLock());
        EXPECT_TRUE (p.savedLag().isVoid());
    }
    {
        // A snare that followed another snare, reopened without it: it becomes the hub.
        linktest::clearLinkRecords();
        SyncEngine snare;
        snare.prepare (blockSize, 1024, 0, true, fs, { 100.0f, 1500.0f }, 5.0f);
        snare.restoreLock (12, 1.0f);
        const std::vector<float> x ((size_t) blockSize, 0.1f);
        const float* channels[] = { x.data(), x.data() };
        snare.process (true, 0, blockSize, channels, 2);
        EXPECT_TRUE (snare.holdsHubClaim.load());
        EXPECT_FALSE (snare.holdsRestoredLock());
        EXPECT_EQ (snare.alignDelay[0].delay, snare.maxLag);
        juce::ValueTree tree ("PARAMS");
        saveSyncState (tree, snare);
        EXPECT_FALSE (tree.hasProperty ("syncLag"));
        snare.release();
    }
}

// A lock the analyser found stays in a saved project while the hub is silent (the analyser then
// reports no reference and the lines stay at the lock), until no hub has been read for two seconds
// or Sync is switched off.
TEST (MeasuredLock, StaysSavedWhileTheHubIsSilentAndGoesWithTheHubOrSyncOff)
{
    const auto measuredLock = [] (Pair& p)
    {
        p.cycle (true, true);
        for (int vote = 0; vote < SyncAnalyser::votesNeeded; ++vote)
            p.follower.analyser.addVote (-17, 1.0f);
        p.cycle (true, true);
        ASSERT_FALSE (p.follower.holdsRestoredLock());

        // What the analyser reports once its windows carry no snare.
        p.follower.analyser.state = SyncAnalyser::noReference;
        for (int block = 0; block < 20; ++block)
            p.cycle (true, true);
        EXPECT_EQ (p.follower.alignDelay[0].delay, 257);
        EXPECT_EQ ((int) p.savedLag(), -17);
    };
    {
        Pair p;
        measuredLock (p);
        int missing = 0;
        while (! p.savedLag().isVoid() && missing < 2 * holdSamples)
        {
            p.cycle (false, true);
            missing = p.follower.hubReadOk ? 0 : missing + blockSize; // it reads readDelay behind
        }
        EXPECT_GE (missing, holdSamples);
        EXPECT_LT (missing, holdSamples + blockSize);
        EXPECT_EQ (p.follower.alignDelay[0].delay, 257);
    }
    {
        Pair p;
        measuredLock (p);
        const float* channels[] = { p.x.data(), p.x.data() };
        p.follower.process (false, p.pos, blockSize, channels, 2);
        EXPECT_TRUE (p.savedLag().isVoid());
    }
}
