// One NaN or infinity in a plug-in's input costs nothing: the built bundles, as a DAW holds them
// with their links in play, play exactly what they play with a 0 in its place, and none of it
// reaches the link.

#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/LinkedSession.h"
#include "tests/host/NeutralSettings.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

using namespace bundletest;

namespace
{
constexpr double fs = 48000.0;
constexpr int length = 24000; // shorter than the eight windows any analyser needs to lock
constexpr int badAt = 37;
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

constexpr float slot5 = 4.0f / 7.0f; // "satSlot" 1..8
constexpr float listenSat = 0.5f;    // "satListen" Off, Sat, Bleed
constexpr float full = 1.0f;         // "bdThru" Off, Half, Full; "role" Overhead, Room

// Each plug-in with the modules the damage reached switched on, on top of its defaults. Every
// follower is reopened locked to the hub (12 samples), so its alignment moves from the first block.
struct Row
{
    const char* target;
    Settings settings;
    bool follower = true;
};

const Row rows[] = {
    { "HalvoTom", { { "satOn", 1.0f }, { "satSlot", slot5 }, { "satListen", listenSat }, { "revOn", 1.0f } } },
    { "HalvoKick", { { "satOn", 1.0f }, { "satSlot", slot5 }, { "satListen", listenSat }, { "revOn", 1.0f },
                     { "snareDuck", 0.5f } } },
    { "HalvoSnare", { { "satOn", 1.0f }, { "satSlot", slot5 }, { "satListen", listenSat }, { "revOn", 1.0f } }, false },
    { "HalvoBottom", { { "satOn", 1.0f }, { "satSlot", slot5 }, { "satListen", listenSat }, { "dynOn", 1.0f } } },
    { "HalvoOverhead", { { "role", full }, { "glueOn", 1.0f }, { "monoLowOn", 1.0f }, { "duckOn", 1.0f },
                         { "centerOn", 1.0f } } },
    { "HalvoHihat", { { "tameOn", 1.0f }, { "glueOn", 1.0f }, { "duckOn", 1.0f } } },
    { "HalvoDrumBus", { { "tameOn", 1.0f }, { "monoLowOn", 1.0f }, { "compOn", 1.0f }, { "bdThru", full } }, false },
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << row.target;
}

bool everyLinkSampleFinite()
{
    auto& link = linkLayout();
    for (const auto& channel : link.channels)
        for (const auto& x : channel.ring)
            if (! std::isfinite (x.load (std::memory_order_relaxed)))
                return false;
    for (const auto& slot : link.slots)
        for (const auto& x : slot.ring)
            if (! std::isfinite (x.load (std::memory_order_relaxed)))
                return false;
    return true;
}

// One run of a fresh instance on a cleared link, the sample at badAt of channel 0 set to bad. The
// test plays the rest of the session ahead of it in every host block: the snare hub, the kick
// (its own signal and its finished output) and a cymbal microphone on satellite slot 5.
juce::AudioBuffer<float> run (const Row& row, float bad)
{
    linktest::clearLinkRecords();
    juce::AudioBuffer<float> buffer (2, length);

    auto host = loadPrepared (row.target);
    if (host == nullptr)
        return buffer;

    // Prepared again with the settings, so that their ramps start at their targets.
    applySettings (*host, row.settings);
    host->flushParameters();
    EXPECT_TRUE (host->prepare (fs, 512));
    if (row.follower)
        host->loadPluginChunk (projectStateOf (*host, { { "syncLag", 12 }, { "syncPol", 1.0 } }));
    host->startTimeline (1 << 22);

    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, noise (length, 1 + c, 0.5f).data(), length);
    buffer.setSample (0, badAt, bad);

    const auto hub = noise (length, 11, 0.4f), kick = noise (length, 12, 0.6f), cymbals = noise (length, 13, 0.3f);
    const int32_t id = newInstanceId();
    const bool snare = juce::String (row.target) == "HalvoSnare", kickPlugin = juce::String (row.target) == "HalvoKick";

    play (*host, buffer, hostBlocks, [&] (juce::int64 pos, int start, int n)
    {
        const auto publish = [&] (int channel, const std::vector<float>& x)
        {
            ASSERT_TRUE (claimChannel (channel, id));
            writeChannel (channel, pos, x.data() + start, n, 0.6f);
        };
        if (! snare)
            publish (0, hub);
        if (! kickPlugin)
        {
            publish (1, kick);
            publish (5, kick);
        }
        const float* mono[] = { cymbals.data() + start };
        transmitSatellite (4, pos, mono, 1, n, false);
    }, {});

    EXPECT_TRUE (everyLinkSampleFinite()) << "a non-finite sample reached the link";
    return buffer;
}

// What the tests publish would otherwise sound in later tests of the process that read behind the
// start of their own stretch of timeline.
template <typename Base>
class OnTheLink : public Base
{
protected:
    void SetUp() override { ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment"; }
    void TearDown() override { linktest::clearLinkRecords(); }
};

class NonFiniteInput : public OnTheLink<::testing::TestWithParam<Row>>
{
};

class NonFiniteHub : public OnTheLink<::testing::Test>
{
};
} // namespace

TEST_P (NonFiniteInput, OneBadSampleGivesTheOutputOfASilentOne)
{
    const auto& row = GetParam();
    const auto reference = run (row, 0.0f);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        const auto output = run (row, bad);

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE ("channel " + juce::String (c));
            int nonFinite = 0, different = 0;
            for (int i = 0; i < length; ++i)
            {
                const float y = output.getSample (c, i), r = reference.getSample (c, i);
                nonFinite += ! std::isfinite (y);
                different += std::memcmp (&y, &r, sizeof (float)) != 0;
            }
            EXPECT_EQ (nonFinite, 0);
            EXPECT_EQ (different, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryPlugin, NonFiniteInput, ::testing::ValuesIn (rows),
                          [] (const ::testing::TestParamInfo<Row>& info) { return std::string (info.param.target); });

// The hub publishes what it hears: a NaN on the snare's track once stopped every follower from
// ever locking. Now the follower locks at the same lag as without it, at the same check of the
// session (which looks every 8192 samples; a busy machine may let the analyser finish one later).
TEST_F (NonFiniteHub, TheFollowerLocksAsWithoutTheBadSample)
{
    const auto hits = snareTrack ((int) (10.0 * fs), 17, 0.002f, { 24000 });

    int lockedAt[2] = { -1, -1 };
    for (const bool bad : { false, true })
    {
        SCOPED_TRACE (bad ? "a NaN in the hub's input" : "clean");
        LinkedSession session;
        auto& hub = session.add ("snare", 0, false);
        hub.host = session.load ("HalvoSnare", neutral::snare);
        auto& tom = session.add ("tom", 30, false);
        tom.host = session.load ("HalvoTom", neutral::tom);
        ASSERT_TRUE (hub.host != nullptr && tom.host != nullptr);

        session.feed (hits);
        if (bad)
            hub.output.setSample (0, badAt, std::numeric_limits<float>::quiet_NaN());

        session.playUntilLocked();
        ASSERT_GE (tom.lockedAt, 0) << "no lock";
        EXPECT_EQ ((int) savedProperty (*tom.host, "syncLag"), 30);
        lockedAt[bad] = tom.lockedAt;
    }

    std::cout << "[   lock   ] tom locked after " << lockedAt[0] / fs << " s of hits, " << lockedAt[1] / fs
              << " s with a NaN in the hub's input\n";
    EXPECT_LE (std::abs (lockedAt[1] - lockedAt[0]), 8192);
}
