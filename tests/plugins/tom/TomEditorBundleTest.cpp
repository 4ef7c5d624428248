// The tom's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

TEST (TomEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
{
    juce::String error;
    auto host = BundleHost::load (bundleFile ("HalvoTom"), error);
    ASSERT_NE (host, nullptr) << error;
    ASSERT_TRUE (host->prepare (48000.0, 256));
    host->startAudioThread();

    // Twice over: a second window of the same instance must find nothing left of the first.
    for (int round = 0; round < 2; ++round)
    {
        auto* editor = host->openEditor();
        ASSERT_NE (editor, nullptr);

        // The plug-in's own window size reaches the host: a new instance opens in SUPER EASY.
        EXPECT_EQ (editor->getWidth(), 1356) << round;
        EXPECT_EQ (editor->getHeight(), 468) << round;

        // Its timers (meter, lamps, input status, SUPER EASY view) run against the audio thread.
        const int before = host->getAudioBlocksProcessed();
        BundleHost::pumpMessages (400);
        EXPECT_GT (host->getAudioBlocksProcessed(), before + 10);

        host->closeEditor();
        BundleHost::pumpMessages (50);
    }

    // The audio goes on after the window closed.
    const int before = host->getAudioBlocksProcessed();
    BundleHost::pumpMessages (200);
    EXPECT_GT (host->getAudioBlocksProcessed(), before + 5);
    host->stopAudioThread();
}
