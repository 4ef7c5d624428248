// The overhead/room's editor opened and closed through the built bundle, as a DAW does while it
// plays, with the role automated while the window is open.

#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

TEST (OverheadEditorBundle, OpensAndClosesCleanlyWhileAudioRunsAndTheRoleIsAutomated)
{
    juce::String error;
    auto host = BundleHost::load (bundleFile ("HalvoOverhead"), error);
    ASSERT_NE (host, nullptr) << error;
    ASSERT_TRUE (host->prepare (48000.0, 256));
    auto* role = host->findParameter ("role");
    auto* slam = host->findParameter ("slam");
    ASSERT_NE (role, nullptr);
    ASSERT_NE (slam, nullptr);
    const float slamBefore = slam->getValue();

    // A new instance opens in SUPER EASY; its timers (meter, lamps, role watch, SUPER EASY view)
    // run against the audio thread while the host moves the role to Room and back.
    bundletest::expectEditorOpensAndClosesWhileAudioRuns (*host, 1356, 468, [role] (int round)
    {
        role->setValueNotifyingHost (round == 0 ? 1.0f : 0.0f);
    });

    // Automation moved the role only: the Room starting settings come only with a click.
    EXPECT_FLOAT_EQ (slam->getValue(), slamBefore);
}
