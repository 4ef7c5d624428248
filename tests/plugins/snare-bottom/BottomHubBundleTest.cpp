// The snare bottom follows the snare hub in the same process, through the link segment.

#include "tests/host/LinkedSession.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

using namespace bundletest;

// A bottom microphone faces the top one: it hears the snare's hits inverted, here also 20 samples
// later. With its polarity switch on, as by default, it locks to the lag with a positive polarity
// and from then on comes out aligned with the snare, to the sample and the right way up. (Had the
// link been given the signal before the switch, it would have locked inverted, and a follower
// that does not correct polarity would then never have moved.)
TEST (BottomHub, AnInvertedBottomMicrophoneLocksAndComesOutAlignedWithThePolaritySwitchOn)
{
    ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment";

    LinkedSession session;
    session.add ("snare", 0, false).host = session.load ("HalvoSnare", { { "eqOn", 0.0f }, { "dynOn", 0.0f },
        { "transOn", 0.0f }, { "revOn", 0.0f }, { "limOn", 0.0f }, { "satOn", 0.0f }, { "slam", 0.0f },
        { "orgasm", 0.0f }, { "bleed", 0.0f } });

    // Polarity and Sync stay at their defaults (on).
    session.add ("snare bottom", 20, true).host = session.load ("HalvoBottom", { { "eqOn", 0.0f }, { "tubeOn", 0.0f },
        { "gateOn", 0.0f }, { "dynOn", 0.0f }, { "transOn", 0.0f }, { "limOn", 0.0f }, { "cut", 0.0f } });

    for (const auto& t : session.tracks)
        ASSERT_NE (t->host, nullptr) << t->name;

    session.feed (snareTrack ((int) (10.0 * LinkedSession::sampleRate), 23, 0.002f, { 24000 }));
    expectFollowersAlignToTheHub (session, 4.0);
}
