// The snare's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleTestSupport.h"

// The snare's own editor, not a generic one: a new instance opens in SUPER EASY at 1356 x 468.
// The host switches Sync off in the first window and on in the second, so the sync lamp reads a
// hub claim that comes and goes while the audio thread runs.
TEST (SnareEditorBundle, OpensAndClosesCleanlyWhileAudioRunsAndTheHubComesAndGoes)
{
    bundletest::expectEditorOpensAndClosesWhileAudioRuns ("HalvoSnare", 1356, 468, [] (BundleHost& host, int round)
    {
        auto* sync = host.findParameter ("syncOn");
        ASSERT_NE (sync, nullptr);
        sync->setValueNotifyingHost (round == 0 ? 0.0f : 1.0f);
    });
}
