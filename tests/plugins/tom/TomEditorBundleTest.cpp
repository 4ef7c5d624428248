// The tom's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

TEST (TomEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
{
    juce::String error;
    auto host = BundleHost::load (bundleFile ("HalvoTom"), error);
    ASSERT_NE (host, nullptr) << error;
    ASSERT_TRUE (host->prepare (48000.0, 256));

    // A new instance opens in SUPER EASY; its timers (meter, lamps, input status, SUPER EASY view)
    // run against the audio thread.
    bundletest::expectEditorOpensAndClosesWhileAudioRuns (*host, 1356, 468);
}
