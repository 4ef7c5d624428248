// The overhead/room's editor opened and closed through the built bundle, as a DAW does while it
// plays, with the role automated while the window is open.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

TEST (OverheadEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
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
    host->startAudioThread();

    // Twice over: a second window of the same instance must find nothing left of the first.
    for (int round = 0; round < 2; ++round)
    {
        auto* editor = host->openEditor();
        ASSERT_NE (editor, nullptr);

        // A new instance opens in SUPER EASY, and its window size reaches the host.
        EXPECT_EQ (editor->getWidth(), 1356) << round;
        EXPECT_EQ (editor->getHeight(), 468) << round;

        // Its timers (meter, lamps, role watch, SUPER EASY view) run against the audio thread while
        // the host automates the role.
        const int before = host->getAudioBlocksProcessed();
        role->setValueNotifyingHost (round == 0 ? 1.0f : 0.0f);
        BundleHost::pumpMessages (400);
        EXPECT_GT (host->getAudioBlocksProcessed(), before + 10);

        host->closeEditor();
        BundleHost::pumpMessages (50);
    }

    // Automation moved the role only: the Room starting settings come only with a click.
    EXPECT_FLOAT_EQ (slam->getValue(), slamBefore);

    const int before = host->getAudioBlocksProcessed();
    BundleHost::pumpMessages (200);
    EXPECT_GT (host->getAudioBlocksProcessed(), before + 5);
    host->stopAudioThread();
}
