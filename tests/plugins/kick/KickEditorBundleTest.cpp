// The kick's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleTestSupport.h"

// The kick's own editor, not a generic one: a new instance opens in SUPER EASY at 1356 x 468.
TEST (KickEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
{
    bundletest::expectEditorOpensAndClosesWhileAudioRuns ("HalvoKick", 1356, 468);
}
