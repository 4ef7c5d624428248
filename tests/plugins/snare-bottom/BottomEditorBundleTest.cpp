// The snare bottom's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleTestSupport.h"

// The snare bottom's own editor, not a generic one: a new instance opens in SUPER EASY at 1356 x 468.
TEST (BottomEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
{
    bundletest::expectEditorOpensAndClosesWhileAudioRuns ("HalvoBottom", 1356, 468);
}
