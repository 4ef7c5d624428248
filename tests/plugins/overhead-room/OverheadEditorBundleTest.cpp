// The overhead/room's editor opened and closed through the built bundle, as a DAW does while it
// plays, with the role automated while the window is open.

#include "tests/host/BundleTestSupport.h"

// A new instance opens in SUPER EASY. The host moves the role to Room in the first window and back
// in the second: the editor follows on its timer, and automation brings no starting settings.
TEST (OverheadEditorBundle, OpensAndClosesCleanlyWhileAudioRunsAndTheRoleIsAutomated)
{
    float slamAtStart = -1.0f;

    bundletest::expectEditorOpensAndClosesWhileAudioRuns ("HalvoOverhead", 1356, 468,
                                                          [&] (BundleHost& host, int round)
    {
        auto* role = host.findParameter ("role");
        auto* slam = host.findParameter ("slam");
        ASSERT_NE (role, nullptr);
        ASSERT_NE (slam, nullptr);

        if (round == 0)
            slamAtStart = slam->getValue();
        else
            EXPECT_FLOAT_EQ (slam->getValue(), slamAtStart); // after a whole window in Room

        role->setValueNotifyingHost (round == 0 ? 1.0f : 0.0f);
    });
}
