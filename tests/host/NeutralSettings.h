#pragma once

#include "tests/host/BundleTestSupport.h"

// Each linked plug-in with every module that has a switch off and the rest as neutral as its knobs
// allow, so that its output is nearly its input at the latency (and its alignment). Sync and the
// satellite are left to the test: later settings of a list win.
namespace bundletest::neutral
{
inline const Settings snare { { "eqOn", 0.0f }, { "dynOn", 0.0f }, { "transOn", 0.0f }, { "revOn", 0.0f },
                              { "limOn", 0.0f }, { "satOn", 0.0f }, { "slam", 0.0f }, { "orgasm", 0.0f },
                              { "bleed", 0.0f } };
inline const Settings tom { { "gateOn", 0.0f }, { "eqOn", 0.0f }, { "stickOn", 0.0f }, { "dynOn", 0.0f },
                            { "transOn", 0.0f }, { "revOn", 0.0f }, { "limOn", 0.0f }, { "satOn", 0.0f },
                            { "slam", 0.0f }, { "orgasm", 0.0f }, { "bleed", 0.0f }, { "tune", 0.0f },
                            { "tomType", 1.0f } };
inline const Settings kick { { "gateOn", 0.0f }, { "eqOn", 0.0f }, { "dynOn", 0.0f }, { "transOn", 0.0f },
                             { "revOn", 0.0f }, { "limOn", 0.0f }, { "satOn", 0.0f }, { "clickOn", 0.0f },
                             { "texOn", 0.0f }, { "blast", 0.0f }, { "slam", 0.0f }, { "bleed", 0.0f },
                             { "snareDuck", 0.0f }, { "knock", 0.0f }, { "snap", 0.0f }, { "click", 0.0f } };
// The polarity switch stays on: a bottom microphone faces the top one.
inline const Settings bottom { { "eqOn", 0.0f }, { "tubeOn", 0.0f }, { "gateOn", 0.0f }, { "dynOn", 0.0f },
                               { "transOn", 0.0f }, { "limOn", 0.0f }, { "cut", 0.0f } };
// The tamer at rest and the duck off.
inline const Settings hihat { { "eqOn", 0.0f }, { "glueOn", 0.0f }, { "transOn", 0.0f }, { "limOn", 0.0f },
                              { "nevadaOn", 0.0f }, { "duckOn", 0.0f } };
inline const Settings overhead { { "eqOn", 0.0f }, { "dynOn", 0.0f }, { "glueOn", 0.0f }, { "transOn", 0.0f },
                                 { "monoLowOn", 0.0f }, { "limOn", 0.0f }, { "slam", 0.0f }, { "duckOn", 0.0f } };

// settings, then more.
inline Settings with (Settings settings, const Settings& more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}
} // namespace bundletest::neutral
