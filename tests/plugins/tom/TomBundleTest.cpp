// The tom bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleHost.h"
#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bundletest;

namespace
{
// Each row gives the parameter's id, display name, kind, range, step, a further factor, default,
// unit and, for choices, their labels; the same table drives the order, state, NaN and migration
// checks below.
const ParameterTable tomParameters = {
    { "tomType", "Tom", Kind::choice, 0, 2, 1, 1, 1, "", { "Rack 1", "Rack 2", "Floor" } },
    { "input", "Input", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "bleed", "Bleed", Kind::number, 0, 100, 0.1f, 1, 35, "%" },
    { "gateThr", "Gate", Kind::number, 0, 40, 0.1f, 1, 15, "dB alle huipun" },
    { "gateTail", "Tail", Kind::number, 20, 900, 1, 0.6f, 600, "ms" },
    { "gateRange", "Range", Kind::number, 0, 40, 0.1f, 1, 15, "dB" },
    { "gateHold", "Hold", Kind::number, 5, 300, 1, 1, 250, "ms" },
    { "tune", "Tune", Kind::number, 55, 280, 0.1f, 0.6f, 110, "Hz" },
    { "body", "Body", Kind::number, 0, 12, 0.01f, 1, 4, "dB" },
    { "florDepth", "Nevada", Kind::number, 0, 18, 0.01f, 1, 5, "dB" },
    { "florWidth", "Nevada Width", Kind::number, 0, 100, 0.1f, 1, 55, "%" },
    { "stick", "Stick", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "attack", "Attack", Kind::number, 0, 100, 0.1f, 1, 40, "%" },
    { "clickDrive", "Drive", Kind::number, 14, 46, 0.1f, 1, 38, "dB" },
    { "excite", "Excite", Kind::number, 0, 100, 0.1f, 1, 65, "%" },
    { "air", "Air", Kind::number, -12, 12, 0.01f, 1, 2, "dB" },
    { "squeeze", "Squeeze", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "ratio", "Ratio", Kind::number, 1, 10, 0.01f, 1, 4, ":1" },
    { "dynamite", "Dynamite", Kind::number, 0, 100, 0.1f, 1, 50, "%" },
    { "violence", "Violence", Kind::number, -100, 100, 0.1f, 1, 30, "%" },
    { "slam", "Slam", Kind::number, 0, 100, 0.1f, 1, 20, "%" },
    { "revVolume", "Room", Kind::number, 0, 100, 0.1f, 1, 60, "%" },
    { "revGate", "Gate", Kind::number, 0, 400, 1, 1, 0, "ms" },
    { "nasa", "Nasa", Kind::number, 0, 200, 0.1f, 1, 140, "%" },
    { "orgasm", "Orgasm", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "revPre", "Pre-Delay", Kind::number, 0, 150, 0.1f, 1, 22, "ms" },
    { "revSustain", "Sustain", Kind::number, 0, 100, 0.1f, 1, 45, "%" },
    { "america", "America", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "kanava", "Channel", Kind::number, 0, 100, 0.1f, 1, 50, "%" },
    { "output", "Level", Kind::number, -24, 12, 0.01f, 1, -5, "dB" },
    { "ceiling", "Ceiling", Kind::number, -12, 0, 0.01f, 1, -0.3f, "dB" },
    { "mix", "Mix", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "pan", "Pan", Kind::number, -100, 100, 0.1f, 1, 0, "%" },
    { "satSlot", "Link", Kind::number, 1, 8, 1, 1, 1, "" },
    { "satAmount", "Satellite", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "satListen", "Listen", Kind::choice, 0, 2, 1, 1, 0, "", { "Off", "Sat", "Bleed" } },
    { "eqOn", "EQ", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "gateOn", "Gate", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "dynOn", "Comp", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Transient", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "revOn", "Room", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "satOn", "Satellite", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "syncOn", "Sync", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "nevadaOn", "Nevada", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "stickOn", "Stick", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", Kind::toggle, 0, 1, 1, 1, 1, "" },
};

} // namespace

// The fixture passes itself as the base's template argument, so the base can reach the two static
// members below at compile time without an instance.
class TomBundle : public SharedBundleTest<TomBundle>
{
public:
    static constexpr const char* bundleTarget = "HalvoTom";
    static constexpr const char* bundleName = "tom";

protected:
    // A reference to the unique_ptr itself, not to the host, so if the shared pointer is given a
    // new host, tom sees the new one.
    std::unique_ptr<BundleHost>& tom = shared();
};

TEST_F (TomBundle, ShowsItsNameCategoryAndVersion)
{
    expectDescription (*tom, "Halvoro Tom");
}

TEST_F (TomBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*tom, tomParameters);
}

// Each entry is sample rate, prepared block size and expected latency; the latency depends on the
// block size as well as the rate: at 48 kHz it is 1024 samples longer at 2048 than at 512 (3504 −
// 2480).
TEST_F (TomBundle, ReportsLatencyAndTailAsTheHostReadsThemAfterPrepare)
{
    // The suite's common latency (the hi-hat's path), not the tom's own 1808, 2880 and 1856.
    expectLatenciesAndTail (*tom, { { 44100.0, 512, 2445 }, { 48000.0, 2048, 3504 }, { 48000.0, 512, 2480 } }, 2.5);
}

TEST_F (TomBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    // Called first, as in the other tests that change or rely on parameter values, because every
    // test shares the one host.
    fresh();

    juce::String error;
    auto other = load (error);
    // Stops here on a failed load so the comparison below never dereferences a null host.
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*tom, *other, tomParameters);
}

TEST_F (TomBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*tom, tomParameters);
}

TEST_F (TomBundle, ANaNInAStateNeverReachesTheOutput)
{
    fresh();
    // Every parameter in a current state, and the two that an old state still converts.
    expectNaNStatesNeverHeard (*tom, tomParameters, { { "revVolume", 0 }, { "excite", 0 } });
}

TEST_F (TomBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheInputAtTheLatency (*tom);
}

// set takes normalised 0..1 values, so 0 puts a knob at the bottom of its range.
TEST_F (TomBundle, WithEveryModuleNeutralAnImpulseArrivesAtTheLatency)
{
    fresh();

    // Switches of every module off; what has no switch set to do nothing. The high-pass always
    // runs, so it goes as low as the knobs allow (Floor, lowest tune): an impulse comes out as
    // nearly the same impulse.
    for (const auto* id : { "gateOn", "eqOn", "stickOn", "dynOn", "transOn", "revOn", "limOn", "satOn", "syncOn" })
        set (id, 0.0f);

    // Zero here means 0 % for slam, orgasm and bleed and 55 Hz, the lowest tune.
    for (const auto* id : { "slam", "orgasm", "bleed", "tune" })
        set (id, 0.0f);

    // 1.0 is the top of the 0..2 choice range, index 2, Floor.
    set ("tomType", 1.0f);
    // Must come before prepare, so that the values prepare jumps its ramps to are the ones just
    // set.
    tom->flushParameters();
    // Ramps jump to their targets and every line starts empty.
    ASSERT_TRUE (tom->prepare (48000.0, 512));
    expectImpulseAtTheLatency (*tom, 0.02f, 0.05f);
}

TEST_F (TomBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    // Each case is a sample rate, the block size prepared and the block sizes then processed in
    // turn; none exceeds the prepared size, and odd sizes such as 333, 17 and 999 make blocks end
    // off any power of two.
    const std::vector<NoiseCase> cases = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 48000.0, 1024, { 1024, 64, 700 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    // Defaults first, then every knob that adds sound turned up.
    expectNoiseStaysFiniteAndNormal (*tom, cases, [] (double rate, int block) { fresh (rate, block); }, []
    {
        // Normalised 1.0 drives each to its maximum, for example input +12 dB, ratio 10:1 and nasa
        // 200 %; for satOn it switches the satellite on.
        for (const auto* id : { "input", "orgasm", "kanava", "slam", "dynamite", "body", "florDepth", "stick",
                                "attack", "excite", "air", "america", "squeeze", "ratio", "satOn", "nasa" })
            set (id, 1.0f);

        // 0.0 is violence's minimum, −100 %, the opposite end of its −100..100 range.
        set ("violence", 0.0f);
        set ("revGate", 0.1f);
    });
}

TEST_F (TomBundle, MigratesOldStates)
{
    // The room moved from a 0..40 scale to 0..100 in version 2; the excite scale changed
    // everywhere but in version 3.
    const auto withValues = [] (int versio, float revVolume, float excite)
    {
        // The saved state holds the strings "10" and "12"; the expected values follow, with tune
        // checked at its default of 110 because no state here sets it.
        return MigrationCase { versio, { { "revVolume", "10" }, { "excite", "12" } },
                               { { "revVolume", revVolume }, { "excite", excite }, { "tune", 110.0f } } };
    };

    // Versions 0 and 1 convert both values, version 2 keeps the room at 10 but still converts
    // excite, and versions 3 and 4 keep both; values are compared within 1e-5.
    expectMigrations (*tom, tomParameters,
                      { withValues (0, 50.0f, 52.0f), withValues (1, 50.0f, 52.0f), withValues (2, 10.0f, 52.0f),
                        withValues (3, 10.0f, 12.0f), withValues (4, 10.0f, 12.0f) },
                      1.0e-5f);
}
