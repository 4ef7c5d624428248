// The tom's editor opened and closed through the built bundle, as a DAW does while it plays.

#include "tests/host/BundleTestSupport.h"

// A new instance opens in SUPER EASY.
TEST (TomEditorBundle, OpensAndClosesCleanlyWhileAudioRuns)
{
    bundletest::expectEditorOpensAndClosesWhileAudioRuns ("HalvoTom", 1356, 468);
}
