// The tom bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleTestSupport.h"
#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr auto choice = ParameterKind::choice;
constexpr auto number = ParameterKind::number;
constexpr auto toggle = ParameterKind::toggle;

// The host's parameter order.
const ParameterRow tomParameters[] = {
    { "tomType", "Tom", choice, 0, 2, 1, 1, 1, "", { "Rack 1", "Rack 2", "Floor" } },
    { "input", "Input", number, -24, 12, 0.01f, 1, 0, "dB" },
    { "bleed", "Bleed", number, 0, 100, 0.1f, 1, 35, "%" },
    { "gateThr", "Gate", number, 0, 40, 0.1f, 1, 15, "dB alle huipun" },
    { "gateTail", "Tail", number, 20, 900, 1, 0.6f, 600, "ms" },
    { "gateRange", "Range", number, 0, 40, 0.1f, 1, 15, "dB" },
    { "gateHold", "Hold", number, 5, 300, 1, 1, 250, "ms" },
    { "tune", "Tune", number, 55, 280, 0.1f, 0.6f, 110, "Hz" },
    { "body", "Body", number, 0, 12, 0.01f, 1, 4, "dB" },
    { "florDepth", "Nevada", number, 0, 18, 0.01f, 1, 5, "dB" },
    { "florWidth", "Nevada Width", number, 0, 100, 0.1f, 1, 55, "%" },
    { "stick", "Stick", number, 0, 12, 0.01f, 1, 3, "dB" },
    { "attack", "Attack", number, 0, 100, 0.1f, 1, 40, "%" },
    { "clickDrive", "Drive", number, 14, 46, 0.1f, 1, 38, "dB" },
    { "excite", "Excite", number, 0, 100, 0.1f, 1, 65, "%" },
    { "air", "Air", number, -12, 12, 0.01f, 1, 2, "dB" },
    { "squeeze", "Squeeze", number, 0, 12, 0.01f, 1, 3, "dB" },
    { "ratio", "Ratio", number, 1, 10, 0.01f, 1, 4, ":1" },
    { "dynamite", "Dynamite", number, 0, 100, 0.1f, 1, 50, "%" },
    { "violence", "Violence", number, -100, 100, 0.1f, 1, 30, "%" },
    { "slam", "Slam", number, 0, 100, 0.1f, 1, 20, "%" },
    { "revVolume", "Room", number, 0, 100, 0.1f, 1, 60, "%" },
    { "revGate", "Gate", number, 0, 400, 1, 1, 0, "ms" },
    { "nasa", "Nasa", number, 0, 200, 0.1f, 1, 140, "%" },
    { "orgasm", "Orgasm", number, 0, 100, 0.1f, 1, 0, "%" },
    { "revPre", "Pre-Delay", number, 0, 150, 0.1f, 1, 22, "ms" },
    { "revSustain", "Sustain", number, 0, 100, 0.1f, 1, 45, "%" },
    { "america", "America", number, 0, 12, 0.01f, 1, 3, "dB" },
    { "kanava", "Channel", number, 0, 100, 0.1f, 1, 50, "%" },
    { "output", "Level", number, -24, 12, 0.01f, 1, -5, "dB" },
    { "ceiling", "Ceiling", number, -12, 0, 0.01f, 1, -0.3f, "dB" },
    { "mix", "Mix", number, 0, 100, 0.1f, 1, 100, "%" },
    { "pan", "Pan", number, -100, 100, 0.1f, 1, 0, "%" },
    { "satSlot", "Link", number, 1, 8, 1, 1, 1, "" },
    { "satAmount", "Satellite", number, 0, 100, 0.1f, 1, 100, "%" },
    { "satListen", "Listen", choice, 0, 2, 1, 1, 0, "", { "Off", "Sat", "Bleed" } },
    { "eqOn", "EQ", toggle, 0, 1, 1, 1, 1, "" },
    { "gateOn", "Gate", toggle, 0, 1, 1, 1, 1, "" },
    { "dynOn", "Comp", toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Transient", toggle, 0, 1, 1, 1, 1, "" },
    { "revOn", "Room", toggle, 0, 1, 1, 1, 1, "" },
    { "satOn", "Satellite", toggle, 0, 1, 1, 1, 0, "" },
    { "syncOn", "Sync", toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", toggle, 0, 1, 1, 1, 0, "" },
    { "nevadaOn", "Nevada", toggle, 0, 1, 1, 1, 1, "" },
    { "stickOn", "Stick", toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", toggle, 0, 1, 1, 1, 1, "" },
};

const ParameterTable tomTable (tomParameters);
} // namespace

struct TomBundleTarget
{
    static constexpr const char* target = "HalvoTom";
};

class TomBundle : public SharedBundleTest<TomBundleTarget>
{
};

TEST_F (TomBundle, ShowsItsNameCategoryAndVersion)
{
    expectSuiteDescription (*host, "Halvoro Tom");
}

TEST_F (TomBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*host, tomTable);
}

TEST_F (TomBundle, ReportsLatencyAndTailAsTheHostReadsThemAfterPrepare)
{
    expectLatencies (*host, { { 44100.0, 512, 1808 }, { 48000.0, 2048, 2880 }, { 48000.0, 512, 1856 } }, 2.5);
}

TEST_F (TomBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();
    expectStateRoundTrip (*host, tomTable, bundleFile ("HalvoTom"));
}

TEST_F (TomBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesIgnored (*host, tomTable);
}

TEST_F (TomBundle, ANaNInAStateNeverReachesTheOutput)
{
    fresh();
    // Every parameter in a current state, and the two that an old state still converts.
    expectNoNonFiniteOutputFromStates (*host, tomTable, { "revVolume", "excite" });
}

TEST_F (TomBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheDelayedInput (*host);
}

TEST_F (TomBundle, WithEveryModuleNeutralAnImpulseArrivesAtTheLatency)
{
    // Switches of every module off; what has no switch set to do nothing. The high-pass always
    // runs, so it goes as low as the knobs allow (Floor, lowest tune): an impulse comes out as
    // nearly the same impulse.
    Settings neutral { { "tomType", 1.0f } };
    for (const auto* id : { "gateOn", "eqOn", "stickOn", "dynOn", "transOn", "revOn", "limOn", "satOn", "syncOn",
                            "slam", "orgasm", "bleed", "tune" })
        neutral.emplace_back (id, 0.0f);

    expectImpulseAtLatency (*host, neutral, 0.02f, 0.05f);
}

TEST_F (TomBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    // Every knob that adds sound turned up.
    Settings loud { { "violence", 0.0f }, { "revGate", 0.1f } };
    for (const auto* id : { "input", "orgasm", "kanava", "slam", "dynamite", "body", "florDepth", "stick",
                            "attack", "excite", "air", "america", "squeeze", "ratio", "satOn", "nasa" })
        loud.emplace_back (id, 1.0f);

    expectNoiseStaysFinite (*host,
                            { { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
                              { 48000.0, 64, { 64, 17 } },
                              { 48000.0, 1024, { 1024, 64, 700 } },
                              { 96000.0, 1024, { 256, 1024, 64, 999 } } },
                            loud);
}

TEST_F (TomBundle, MigratesOldStates)
{
    // 0: a state from before the version was stored. The room moved from a 0..40 scale to
    // 0..100 in version 2; the excite scale changed everywhere but in version 3.
    expectMigration (*host, tomTable, "revVolume", 10.0f, "excite", 12.0f,
                     { { 0, 50.0f, 52.0f }, { 1, 50.0f, 52.0f }, { 2, 10.0f, 52.0f }, { 3, 10.0f, 12.0f }, { 4, 10.0f, 12.0f } });
}
