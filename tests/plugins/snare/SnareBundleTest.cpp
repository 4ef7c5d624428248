// The snare bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bundletest;

namespace
{
constexpr auto choice = Kind::choice;
constexpr auto number = Kind::number;
constexpr auto toggle = Kind::toggle;

// The host's parameter order.
const ParameterTable snareParameters = {
    { "input", "Input", number, -24, 12, 0.01f, 1, -1.14f, "dB" },
    { "bleed", "Bleed", number, 0, 100, 0.1f, 1, 100, "%" },
    { "america", "America", number, 0, 12, 0.01f, 1, 5.58f, "dB" },
    { "lowFreq", "Body Freq", number, 180, 270, 0.1f, 1, 194.1f, "Hz" },
    { "lowGain", "Body", number, 0, 15, 0.01f, 1, 6.06f, "dB" },
    { "florFreq", "Florida", number, 200, 800, 0.1f, 0.5f, 251.2f, "Hz" },
    { "florDepth", "Box Cut", number, 0, 24, 0.01f, 1, 4.71f, "dB" },
    { "florSteep", "Wall", number, 2, 20, 0.01f, 1, 10.35f, "Q" },
    { "florTail", "Panhandle", number, 0, 100, 0.1f, 1, 50, "%" },
    { "hiFreq", "Crack Freq", number, 1000, 6500, 1, 0.6f, 4600, "Hz" },
    { "hiWidth", "Crack Width", number, 0.2f, 2, 0.001f, 1, 0.601f, "Q" },
    { "hiGain", "Crack", number, 0, 12, 0.01f, 1, 7.54f, "dB" },
    { "excite", "Excite", number, 0, 100, 0.1f, 1, 0, "%" },
    { "shelfFreq", "Air Freq", number, 4000, 16000, 1, 0.5f, 8227, "Hz" },
    { "shelfGain", "Air", number, -12, 12, 0.01f, 1, 11.04f, "dB" },
    { "loDepth", "Body Comp", number, 0, 12, 0.01f, 1, 1.54f, "dB" },
    { "loRatio", "Body Ratio", number, 1, 10, 0.01f, 1, 3.28f, ":1" },
    { "loAtk", "Body Atk", number, 0.5f, 50, 0.01f, 0.5f, 5.49f, "ms" },
    { "loRel", "Body Rel", number, 10, 500, 0.1f, 0.6f, 11.4f, "ms" },
    { "hiDepth", "Crack Comp", number, 0, 12, 0.01f, 1, 4.95f, "dB" },
    { "hiRatio", "Crack Ratio", number, 1, 10, 0.01f, 1, 7.15f, ":1" },
    { "hiAtk", "Crack Atk", number, 0.5f, 50, 0.01f, 0.5f, 3, "ms" },
    { "hiRel", "Crack Rel", number, 10, 500, 0.1f, 0.6f, 10, "ms" },
    { "dynamite", "Dynamite", number, 0, 100, 0.1f, 1, 26.8f, "%" },
    { "violence", "Violence", number, -100, 100, 0.1f, 1, 15.2f, "%" },
    { "slam", "Slam", number, 0, 100, 0.1f, 1, 14.4f, "%" },
    { "revVolume", "Verb", number, 0, 100, 0.1f, 1, 30.8f, "%" },
    { "revPre", "Pre-Delay", number, 0, 150, 0.1f, 1, 33.6f, "ms" },
    { "revSustain", "Sustain", number, 0, 100, 0.1f, 1, 30.2f, "%" },
    { "nasa", "Nasa", number, 0, 200, 0.1f, 1, 130, "%" },
    { "orgasm", "Orgasm", number, 0, 100, 0.1f, 1, 30, "%" },
    { "revGate", "Gate", number, 0, 400, 1, 1, 104, "ms" },
    { "output", "Output", number, -24, 12, 0.01f, 1, -1.11f, "dB" },
    { "ceiling", "Ceiling", number, -12, 0, 0.01f, 1, -1.64f, "dB" },
    { "mix", "Mix", number, 0, 100, 0.1f, 1, 100, "%" },
    { "satSlot", "Link", number, 1, 8, 1, 1, 1, "" },
    { "satAmount", "Satellite", number, 0, 100, 0.1f, 1, 100, "%" },
    { "satListen", "Listen", choice, 0, 2, 1, 1, 0, "", { "Off", "Sat", "Bleed" } },
    { "eqOn", "EQ", toggle, 0, 1, 1, 1, 1, "" },
    { "dynOn", "Comp", toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Transient", toggle, 0, 1, 1, 1, 1, "" },
    { "revOn", "Verb", toggle, 0, 1, 1, 1, 1, "" },
    { "satOn", "Satellite", toggle, 0, 1, 1, 1, 1, "" },
    { "syncOn", "Sync", toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", toggle, 0, 1, 1, 1, 0, "" },
    { "florOn", "Florida", toggle, 0, 1, 1, 1, 1, "" },
    { "crackOn", "Crack", toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", toggle, 0, 1, 1, 1, 1, "" },
    { "hiDynOn", "Crack Comp", toggle, 0, 1, 1, 1, 1, "" },
};


// Sets an environment switch for the life of the object and puts the old value back after it.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        hadValue = std::getenv (name) != nullptr;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv (name, previous.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    juce::String previous;
    bool hadValue = false;
};
} // namespace

class SnareBundle : public SharedBundleTest<SnareBundle>
{
public:
    static constexpr const char* bundleTarget = "HalvoSnare";
    static constexpr const char* bundleName = "snare";

protected:
    std::unique_ptr<BundleHost>& host = shared();
};

TEST_F (SnareBundle, ShowsItsNameCategoryAndVersion)
{
    expectDescription (*host, "Halvoro Snare");
}

TEST (SnareBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    expectOnlyTheEntryPointsExported ("HalvoSnare", "Halvoro Snare");
}

TEST_F (SnareBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*host, snareParameters);
}

// The limiter's 2 ms, the alignment's 5 ms either way, the read-behind and the canceller's block.
TEST_F (SnareBundle, ReportsLatencyAndTailAsTheHostReadsThemAfterPrepare)
{
    expectLatenciesAndTail (*host,
                     // The suite's common latency (the hi-hat's path), not the snare's own path.
                     { { 48000.0, 2048, 3504 }, { 44100.0, 512, 2445 }, { 96000.0, 512, 3936 }, { 48000.0, 512, 2480 } },
                     2.5);
}

TEST_F (SnareBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();
    juce::String error;
    auto other = load (error);
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*host, *other, snareParameters);
}

// A new instance opens its editor in the easy view, and the state always says which version
// wrote it.
TEST_F (SnareBundle, SavedStateCarriesItsVersionAndView)
{
    juce::String error;
    auto other = load (error);
    ASSERT_NE (other, nullptr) << error;
    EXPECT_EQ ((int) savedProperty (*other, "versio"), 4);
    EXPECT_EQ ((int) savedProperty (*other, "uiNakyma"), 1);
}

TEST_F (SnareBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*host, snareParameters);
}

TEST_F (SnareBundle, ANaNInAStateNeverReachesTheOutput)
{
    fresh();
    // Every parameter in a current state, and the two that an old state still converts.
    expectNaNStatesNeverHeard (*host, snareParameters, { { "revVolume", 0 }, { "excite", 0 } });
}

TEST_F (SnareBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheInputAtTheLatency (*host);
}

// The room moved from a 0..40 scale to 0..100 in version 2; Excite was rescaled everywhere but in
// version 3, and never beyond its range.
TEST_F (SnareBundle, MigratesOldStates)
{
    const auto withValues = [] (int versio, const char* revVolume, const char* excite, float revVolumeAfter, float exciteAfter)
    {
        return MigrationCase { versio, { { "revVolume", revVolume }, { "excite", excite } },
                               { { "revVolume", revVolumeAfter }, { "excite", exciteAfter }, { "lowFreq", 194.1f } } };
    };

    expectMigrations (*host, snareParameters,
                      { withValues (0, "10", "12", 50.0f, 39.6f), withValues (1, "10", "12", 50.0f, 39.6f),
                        withValues (2, "10", "12", 10.0f, 39.6f), withValues (3, "10", "12", 10.0f, 12.0f),
                        withValues (4, "10", "12", 10.0f, 12.0f), withValues (1, "90", "40", 100.0f, 100.0f),
                        withValues (2, "90", "40", 90.0f, 100.0f) },
                      1.0e-5f);
}

TEST_F (SnareBundle, WithEveryModuleNeutralAnImpulseArrivesAtTheLatency)
{
    fresh();

    // The 60 Hz high-pass always runs; an impulse comes out as nearly the same impulse.
    applySettings (*host, { { "eqOn", 0.0f }, { "dynOn", 0.0f }, { "transOn", 0.0f }, { "revOn", 0.0f },
                            { "limOn", 0.0f }, { "satOn", 0.0f }, { "syncOn", 0.0f }, { "slam", 0.0f },
                            { "orgasm", 0.0f }, { "bleed", 0.0f }, { "input", 24.0f / 36.0f } });
    host->flushParameters();
    // Ramps jump to their targets and every line starts empty.
    ASSERT_TRUE (host->prepare (48000.0, 512));
    expectImpulseAtTheLatency (*host, 0.02f, 0.05f);
}

TEST_F (SnareBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    const std::vector<NoiseCase> cases = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    // Defaults first, then every knob that adds sound turned up.
    expectNoiseStaysFiniteAndNormal (*host, cases, [] (double rate, int block) { fresh (rate, block); }, [this]
    {
        applySettings (*host, { { "violence", 0.0f }, { "revGate", 0.01f }, { "florSteep", 1.0f }, { "hiWidth", 0.0f } });
        for (const auto* id : { "input", "orgasm", "slam", "dynamite", "lowGain", "florDepth", "florTail", "hiGain",
                                "excite", "shelfGain", "america", "loDepth", "hiDepth", "loRatio", "hiRatio",
                                "revVolume", "revSustain", "nasa", "output", "ceiling" })
            set (id, 1.0f);
    });
}

// VIRVELI_KAMMIO sets the chamber's share of the room. A value that is not a finite number counts
// as unset: the output is the same as without the switch, to the bit, and finite; a finite value
// does change the room.
TEST_F (SnareBundle, ANonFiniteChamberShareCountsAsUnset)
{
    const auto run = [this] (const char* chamber)
    {
        const ScopedEnvironment environment ("VIRVELI_KAMMIO", chamber);
        EXPECT_TRUE (resetToDefaults (*host));
        applySettings (*host, { { "satOn", 0.0f }, { "revVolume", 1.0f } });
        host->flushParameters();
        EXPECT_TRUE (host->prepare (48000.0, 512));

        juce::AudioBuffer<float> buffer (2, 24000);
        buffer.clear();
        const auto hits = snareTrack (buffer.getNumSamples(), 9, 0.002f, { 9000 });
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, hits.data(), buffer.getNumSamples());
        host->process (buffer);
        return buffer;
    };

    const auto unset = run (nullptr);
    ASSERT_EQ (firstBadSample (unset), "");

    // Unset again first: a prepared snare plays the same input the same way.
    for (const auto* text : { (const char*) nullptr, "nan", "NaN", "inf", "-inf" })
    {
        SCOPED_TRACE (text == nullptr ? "unset" : text);
        const auto output = run (text);
        EXPECT_EQ (firstBadSample (output), "");

        int differing = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                differing += output.getSample (c, i) != unset.getSample (c, i);
        EXPECT_EQ (differing, 0);
    }

    const auto allChamber = run ("1");
    double difference = 0.0;
    for (int i = 0; i < allChamber.getNumSamples(); ++i)
        difference += std::abs (allChamber.getSample (0, i) - unset.getSample (0, i));
    EXPECT_GT (difference, 1.0);
}
