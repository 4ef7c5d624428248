// The kick bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleTestSupport.h"

using namespace bundletest;

namespace
{
// The host's parameter order.
const ParameterTable kickParameters = {
    { "input", "Input", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "bleed", "Bleed", Kind::number, 0, 100, 0.1f, 1, 50.2f, "%" },
    { "gateThr", "Gate", Kind::number, 0, 40, 0.1f, 1, 12.1f, "dB alle huipun" },
    { "gateTail", "Tail", Kind::number, 20, 600, 1, 0.6f, 325, "ms" },
    { "gateRange", "Range", Kind::number, 0, 40, 0.1f, 1, 15, "dB" },
    { "gateHold", "Hold", Kind::number, 5, 300, 1, 1, 5, "ms" },
    { "sub", "Sub", Kind::number, -12, 9, 0.01f, 1, 0, "dB" },
    { "tune", "Tune", Kind::number, 50, 130, 0.1f, 1, 50, "Hz" },
    { "thump", "Thump", Kind::number, 0, 12, 0.01f, 1, 0, "dB" },
    { "scoop", "Texas", Kind::number, 0, 18, 0.01f, 1, 12.67f, "dB" },
    { "scoopWide", "Texas Width", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "scoopPlace", "Texas Place", Kind::number, -12, 12, 0.1f, 1, -5.3f, "st" },
    { "click", "Click", Kind::number, 0, 100, 0.1f, 1, 40, "%" },
    { "clickFreq", "Tone", Kind::number, 800, 4000, 1, 0.6f, 991, "Hz" },
    { "clickTight", "Tight", Kind::number, 4, 60, 0.1f, 0.6f, 30, "ms" },
    { "clickDrive", "Drive", Kind::number, 20, 52, 0.1f, 1, 33.6f, "dB" },
    { "clickFrom", "From", Kind::number, 100, 400, 1, 1, 196, "Hz" },
    { "knock", "Knock", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "snap", "Snap", Kind::number, 0, 100, 0.1f, 1, 50, "%" },
    { "squeeze", "Squeeze", Kind::number, 0, 12, 0.01f, 1, 3.24f, "dB" },
    { "slam", "Slam", Kind::number, 0, 100, 0.1f, 1, 40, "%" },
    { "dynamite", "Dynamite", Kind::number, 0, 100, 0.1f, 1, 4.4f, "%" },
    { "violence", "Violence", Kind::number, -100, 100, 0.1f, 1, -4.8f, "%" },
    { "revVolume", "Room", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "revGate", "Gate", Kind::number, 0, 400, 1, 1, 0, "ms" },
    { "nasa", "Nasa", Kind::number, 0, 200, 0.1f, 1, 100, "%" },
    { "revSustain", "Sustain", Kind::number, 0, 100, 0.1f, 1, 93.2f, "%" },
    { "america", "America", Kind::number, 0, 12, 0.01f, 1, 3.28f, "dB" },
    { "kanava", "Channel", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "output", "Level", Kind::number, -24, 12, 0.01f, 1, -6.15f, "dB" },
    { "ceiling", "Ceiling", Kind::number, -12, 0, 0.01f, 1, 0, "dB" },
    { "mix", "Mix", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "satSlot", "Link", Kind::number, 1, 8, 1, 1, 1, "" },
    { "satAmount", "Satellite", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "satListen", "Listen", Kind::choice, 0, 2, 1, 1, 0, "", { "Off", "Sat", "Bleed" } },
    { "eqOn", "EQ", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "gateOn", "Gate", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "dynOn", "Comp", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Transient", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "revOn", "Room", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "satOn", "Satellite", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "syncOn", "Sync", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "texOn", "Texas", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "clickOn", "Click", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "blast", "Blast", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "snareDuck", "Snare Duck", Kind::number, 0, 12, 0.01f, 1, 0, "dB" },
};
} // namespace

// Fixture for the kick tests: its member kick binds to the reference that shared() returns, so
// every KickBundle test works on that one host, and most of them call fresh() before touching it.
class KickBundle : public SharedBundleTest<KickBundle>
{
public:
    // The same target name appears again as a literal in the export test at the end, so the two
    // have to change together.
    static constexpr const char* bundleTarget = "HalvoKick";
    static constexpr const char* bundleName = "kick";

protected:
    // A reference, not an owning pointer: resetting or reloading through it acts on the host every
    // test of this fixture shares.
    std::unique_ptr<BundleHost>& kick = shared();
};

TEST_F (KickBundle, ShowsItsNameCategoryAndVersion)
{
    expectDescription (*kick, "Halvoro Kick");
}

TEST_F (KickBundle, ShowsTheFortyNineParametersInOrder)
{
    // The count is checked first and is fatal, so a table that gained or lost an entry stops here
    // instead of giving a run of mismatches by position.
    ASSERT_EQ (kickParameters.size(), 49u);
    expectParameterTable (*kick, kickParameters);
}

// Each case is rate, block size and expected latency in samples; 1024 at 48 kHz expects the same
// 2480 as 512 while 2048 expects 3504, so the value does not simply follow the block size.
TEST_F (KickBundle, ReportsLatencyAndTailAsTheHostReadsThemAfterPrepare)
{
    // The suite's common latency (the hi-hat's path), not the kick's own 1904, 2928 and 1853.
    expectLatenciesAndTail (*kick, { { 48000.0, 512, 2480 }, { 48000.0, 2048, 3504 }, { 44100.0, 512, 2445 },
                                     { 48000.0, 1024, 2480 } }, 2.5);
}

TEST_F (KickBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();

    juce::String error;
    // A second instance of the same bundle; on failure it is null and error holds the reason.
    auto other = load (error);
    // Fatal, so the comparison below never reaches through a null instance.
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*kick, *other, kickParameters);
}

TEST_F (KickBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*kick, kickParameters);
}

TEST_F (KickBundle, ANaNInAStateNeverReachesTheOutput)
{
    fresh();
    // The ones that an old state still converts, too.
    expectNaNStatesNeverHeard (*kick, kickParameters, { { "revVolume", 1 }, { "click", 3 }, { "gateRange", 3 }, { "gateOn", 3 } });
}

TEST_F (KickBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheInputAtTheLatency (*kick);
}

TEST_F (KickBundle, WithEveryModuleNeutralAnImpulseArrivesAtTheLatency)
{
    fresh();

    // Switches of every module off; what has no switch set to do nothing.
    for (const auto* id : { "gateOn", "eqOn", "dynOn", "transOn", "revOn", "limOn", "satOn", "syncOn", "clickOn", "blast" })
        set (id, 0.0f);
    // Thump at zero also keeps the body layer silent and its detector idle.
    for (const auto* id : { "slam", "bleed", "thump" })
        set (id, 0.0f);

    // Parameter changes are flushed before prepare, so the latency and the impulse path are taken
    // with every module already off.
    kick->flushParameters();
    // The same rate and block size for which the latency test expects 2480 samples.
    ASSERT_TRUE (kick->prepare (48000.0, 512));
    expectImpulseAtTheLatency (*kick, 1.0e-6f, 1.0e-6f);
}

TEST_F (KickBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    // Odd lengths such as 17, 333 and 999 in the inner lists sit beside powers of two, so partial
    // and uneven blocks get exercised too.
    const std::vector<NoiseCase> cases = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 48000.0, 1024, { 1024, 64, 700 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
        { 22050.0, 256, { 256, 31 } },
    };

    // Defaults first, then every knob that adds sound turned up.
    expectNoiseStaysFiniteAndNormal (*kick, cases, [] (double rate, int block) { fresh (rate, block); }, []
    {
        // revOn and gateOn are in this list because the table gives both a default of off.
        for (const auto* id : { "input", "sub", "thump", "tune", "click", "clickDrive", "knock", "snap", "squeeze",
                                "slam", "dynamite", "revVolume", "nasa", "revSustain", "america", "snareDuck",
                                "revOn", "gateOn" })
            set (id, 1.0f);

        // Violence runs from -100 to 100, unlike the others, so it gets its own value instead of
        // 1.0.
        set ("violence", 0.0f);
        // The table's default for revGate is 0, so the room's gate gets a nonzero setting here.
        set ("revGate", 0.1f);
    });
}

// The kick's own migration of old states: the click law, the gate without range, and the room's
// old scale.
TEST_F (KickBundle, MigratesOldStates)
{
    // Every click case is stored at state version 3; by the expected values, 40 and below come
    // back unchanged while higher ones are pulled down, e.g. 100 becomes 64.81 and 60 becomes
    // 50.98, whereas the version 4 case keeps 100.
    const auto clickCase = [] (const char* stored, float expected)
    { return MigrationCase { 3, { { "click", stored } }, { { "click", expected } } }; };

    // At version 3 a stored range of 0 switches the gate off and gives the range 15, the table's
    // default, while 5 keeps the gate on at 5; at version 4 a range of 0 stays 0 with the gate on.
    const auto gateCase = [] (int versio, const char* range, float gateOn, float expectedRange)
    { return MigrationCase { versio, { { "gateOn", "1" }, { "gateRange", range } }, { { "gateOn", gateOn }, { "gateRange", expectedRange } } }; };

    // The room cases show the old scale: revVolume 10 stored at version 1 comes back as 50, at
    // version 2 it stays 10.
    expectMigrations (*kick, kickParameters,
                      { clickCase ("100", 64.81f), clickCase ("60", 50.98f), clickCase ("41", 40.67f),
                        clickCase ("40", 40.0f), clickCase ("12", 12.0f),
                        MigrationCase { 4, { { "click", "100" } }, { { "click", 100.0f } } },
                        gateCase (3, "0", 0.0f, 15.0f), gateCase (3, "5", 1.0f, 5.0f), gateCase (4, "0", 1.0f, 0.0f),
                        MigrationCase { 1, { { "revVolume", "10" } }, { { "revVolume", 50.0f } } },
                        MigrationCase { 2, { { "revVolume", "10" } }, { { "revVolume", 10.0f } } } },
                      0.0006f);
}

TEST (KickBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    // The same target and product names as the fixture's bundleTarget and the description test
    // use.
    expectOnlyTheEntryPointsExported ("HalvoKick", "Halvoro Kick");
}
