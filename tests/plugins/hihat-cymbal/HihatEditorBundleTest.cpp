// The hi-hat's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleTestSupport.h"

// The hi-hat's own editor, not a generic one: a new instance opens in SUPER EASY at 1356 x 468.
TEST (HihatEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
{
    bundletest::expectEditorOpensAndClosesWhileAudioRuns ("HalvoHihat", 1356, 468);
}
