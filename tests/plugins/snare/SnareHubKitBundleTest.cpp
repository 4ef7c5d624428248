// A whole kit through the suite, every bundle in one process: each microphone hears every drum, so
// each follower's microphone carries its own drum loudest and the snare only as bleed, and during
// the tom fills the snare is not played at all. Every follower must still align to the snare.

#include "tests/host/KitSession.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace bundletest;

namespace
{
struct KitCase
{
    const char* name;
    double sampleRate;
    bool invertKickAndHat;
};

void PrintTo (const KitCase& c, std::ostream* os) { *os << c.name; }

class SnareHubKit : public ::testing::TestWithParam<KitCase>
{
protected:
    void SetUp() override { ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment"; }
};
} // namespace

// Every follower's first lock is the snare's lag and polarity, to a sample, and it stays there at
// least 95 % of the time from then on, fills and all; the overhead's centring likewise holds the
// snare's left-right difference. The snare bottom, whose polarity switch turns everything but the
// snare upside down, aligns within the first bars and never lets go; inverted microphones are
// flipped.
TEST_P (SnareHubKit, EveryFollowerAlignsToTheSnareThroughFillsAndKickPatterns)
{
    const auto& c = GetParam();
    drumkit::Options options;
    options.sampleRate = c.sampleRate;
    options.invertKickAndHat = c.invertKickAndHat;
    options.seconds = 30.0;
    const auto kit = drumkit::makeKit (options);

    KitSession session (kit);
    ASSERT_FALSE (session.tracks.empty());
    session.run();
    std::cout << session.report() << std::flush;

    const double fs = kit.sampleRate;

    for (auto it = session.tracks.begin() + 1; it != session.tracks.end(); ++it)
    {
        const auto& t = **it;
        SCOPED_TRACE (t.name);
        const auto sync = t.syncRecord();
        ASSERT_GE (sync.firstLock, 0) << "never locked";
        EXPECT_NEAR (sync.first.lag, t.snareLag, 1);
        EXPECT_EQ (sync.first.polarity, t.snarePolarity);
        EXPECT_GE (sync.shareOnSnare, 0.95);

        if (t.left == drumkit::snareBottom)
        {
            EXPECT_LT (sync.firstLock / fs, 8.0) << "not within the first bars";
            EXPECT_EQ (sync.shareOnSnare, 1.0) << "let go of the snare";
        }

        if (t.centres)
        {
            const auto centre = t.centreRecord();
            ASSERT_GE (centre.firstLock, 0) << "the centring never locked";
            EXPECT_NEAR (centre.first.lag, t.snareCentre, 1);
            EXPECT_GE (centre.shareOnSnare, 0.95);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Kits, SnareHubKit,
                          testing::Values (KitCase { "At48k", 48000.0, false }, KitCase { "At44k1", 44100.0, false },
                                           KitCase { "KickAndHatInvertedAt48k", 48000.0, true }),
                          [] (const testing::TestParamInfo<KitCase>& info) { return std::string (info.param.name); });
