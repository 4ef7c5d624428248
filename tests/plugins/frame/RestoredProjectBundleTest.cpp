// A reopened project: the built bundles play a restored lock from their first block, whichever
// track the host runs first, and a saved project carries the lock keys exactly while the lock
// they describe holds.

#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/LinkedSession.h"
#include "tests/host/NeutralSettings.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

using namespace bundletest;

namespace
{
constexpr double fs = LinkedSession::sampleRate;

class RestoredProject : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment"; }
    // What these tests published would otherwise sound in later tests of the process that read
    // behind the start of their own stretch of timeline.
    void TearDown() override { linktest::clearLinkRecords(); }
};
} // namespace

// A kick that hears the snare 17 samples early and inverted, reopened locked to it: before the
// first hit (its noise bed) and over the hits, it comes out aligned with the snare and the right
// way up, whether the host runs it before the snare in every cycle or after it. Its analyser
// has not locked yet by then; the project's lock is what aligns it, and is saved again.
TEST_F (RestoredProject, AFollowerPlaysItsLockFromTheFirstBlockInEitherOrder)
{
    const auto hits = snareTrack ((int) (1.2 * fs), 29, 0.002f, { 24000 });

    for (const bool followerFirst : { true, false })
    {
        SCOPED_TRACE (followerFirst ? "the kick runs first" : "the snare runs first");
        LinkedSession session;
        const auto addSnare = [&] { session.add ("snare", 0, false).host = session.load ("HalvoSnare", neutral::snare); };
        const auto addKick = [&]
        {
            auto& kick = session.add ("kick", -17, true);
            kick.host = session.load ("HalvoKick", neutral::kick);
            if (kick.host != nullptr)
                kick.host->loadPluginChunk (projectStateOf (*kick.host, { { "syncLag", -17 }, { "syncPol", -1.0 } }));
        };
        if (followerFirst)
            addKick();
        addSnare();
        if (! followerFirst)
            addKick();

        for (const auto& t : session.tracks)
            ASSERT_NE (t->host, nullptr) << t->name;
        auto& kick = *session.tracks[followerFirst ? 0 : 1];
        auto& snare = *session.tracks[followerFirst ? 1 : 0];

        session.feed (hits);
        session.play (0, (int) hits.size());

        const int firstHit = (int) (0.5 * fs);
        EXPECT_EQ (compensatedDelay (kick, snare, 0, firstHit), 0) << "the bed before the first hit";
        EXPECT_EQ (compensatedDelay (kick, snare, firstHit, (int) hits.size()), 0) << "the hits";
        EXPECT_EQ ((int) savedProperty (*kick.host, "syncLag"), -17);
        EXPECT_EQ ((double) savedProperty (*kick.host, "syncPol"), -1.0);
    }
}

// The lock keys of a saved project, after the project was reopened and played a few blocks:
// carried while the lock holds, absent once it does not.
TEST_F (RestoredProject, ASavedProjectCarriesTheLockKeysExactlyWhileTheLockHolds)
{
    // Where another snare, the hub, runs in the host's order (the test plays it).
    enum class Hub { none, ahead, after };

    struct Case
    {
        const char* what;
        const char* target;
        std::vector<std::pair<const char*, juce::var>> project;
        std::vector<std::pair<const char*, float>> switches; // stored in the project
        bool prepared;
        Hub hub;
        const char* key;
        juce::var saved; // void: absent
    };

    const std::vector<std::pair<const char*, juce::var>> snareLock { { "syncLag", 12 }, { "syncPol", -1.0 } };
    const std::vector<std::pair<const char*, juce::var>> tomLock { { "syncLag", 30 }, { "syncPol", 1.0 } };
    const Case cases[] = {
        { "a snare that followed another snare, reopened alone: it is the hub", "HalvoSnare", snareLock, {}, true,
          Hub::none, "syncLag", {} },
        { "the same snare still following the other one", "HalvoSnare", snareLock, {}, true, Hub::ahead, "syncLag", 12 },
        { "an overhead with Center off", "HalvoOverhead", { { "keskiLag", 7 } }, { { "centerOn", 0.0f } }, true,
          Hub::ahead, "keskiLag", {} },
        { "an overhead with Center on", "HalvoOverhead", { { "keskiLag", 7 } }, { { "centerOn", 1.0f } }, true,
          Hub::ahead, "keskiLag", 7 },
        { "an overhead with Center off, not yet prepared", "HalvoOverhead", { { "keskiLag", 7 } },
          { { "centerOn", 0.0f } }, false, Hub::none, "keskiLag", {} },
        { "a tom reopened locked, not yet prepared", "HalvoTom", tomLock, {}, false, Hub::none, "syncLag", 30 },
        { "a tom reopened locked, playing before its hub", "HalvoTom", tomLock, {}, true, Hub::after, "syncLag", 30 },
        { "a tom reopened locked, with Sync off", "HalvoTom", tomLock, { { "syncOn", 0.0f } }, true, Hub::after,
          "syncLag", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        auto reopened = BundleHost::load (bundleFile (c.target), error);
        ASSERT_NE (reopened, nullptr) << error;
        reopened->loadPluginChunk (projectStateOf (*reopened, c.project, c.switches));

        if (c.prepared)
        {
            ASSERT_TRUE (reopened->prepare (fs, 512));
            reopened->startTimeline (freshTimelineStretch());
            const int32_t id = newInstanceId();
            const auto hub = noise (4096, 3, 0.3f);
            const Party otherSnare = [&] (juce::int64 pos, int from, int n)
            {
                if (claimChannel (0, id))
                    writeChannel (0, pos, hub.data() + from, n, 0.3f);
            };

            juce::AudioBuffer<float> buffer (2, 4096);
            fillNoise (buffer, 4, 0.3f);
            play (*reopened, buffer, { 512 }, c.hub == Hub::ahead ? otherSnare : Party(),
                  c.hub == Hub::after ? otherSnare : Party());
            releaseChannel (0, id);
        }

        EXPECT_EQ (savedProperty (*reopened, c.key).toString(), c.saved.toString());
        if (juce::String (c.key) == "syncLag")
        {
            EXPECT_EQ (savedProperty (*reopened, "syncPol").isVoid(), c.saved.isVoid());
        }

        reopened.reset(); // gives back its claims
    }
}

// A follower that has locked keeps playing its lock while the snare track falls silent, and the
// project saved then carries it: the snare's track ending before the others, or the song ending in
// silence with the transport still rolling. Its analyser, hearing no snare, reports no reference.
TEST_F (RestoredProject, ALockStaysInTheProjectWhileTheSnareIsSilent)
{
    const int silentFrom = (int) (3.5 * fs), length = (int) (5.0 * fs);
    const auto hits = snareTrack (length, 17, 0.002f, { 24000 });

    for (const bool everyTrack : { false, true })
    {
        SCOPED_TRACE (everyTrack ? "the song ends in silence" : "the snare track ends");
        LinkedSession session;
        auto& hub = session.add ("snare", 0, false);
        hub.host = session.load ("HalvoSnare", neutral::snare);
        auto& tom = session.add ("tom", 30, false);
        tom.host = session.load ("HalvoTom", neutral::tom);
        ASSERT_TRUE (hub.host != nullptr && tom.host != nullptr);

        session.feed (hits);
        for (auto& t : session.tracks)
            if (everyTrack || &*t == &hub)
                t->output.clear (silentFrom, length - silentFrom);

        // In steps the analysers keep up with, as in real time.
        const auto playTo = [&] (int from, int to)
        {
            for (int s = from; s < to; s += 8192)
            {
                session.play (s, std::min (to, s + 8192));
                BundleHost::pumpMessages (45);
            }
        };
        playTo (0, silentFrom);
        ASSERT_EQ ((int) savedProperty (*tom.host, "syncLag"), 30) << "not locked before the silence";
        playTo (silentFrom, length);

        EXPECT_EQ ((int) savedProperty (*tom.host, "syncLag"), 30);
        EXPECT_EQ ((double) savedProperty (*tom.host, "syncPol"), 1.0);
    }
}
