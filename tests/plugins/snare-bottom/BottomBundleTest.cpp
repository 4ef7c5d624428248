// The snare-bottom bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/LinkedSession.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bundletest;

namespace
{
constexpr auto choice = Kind::choice;
constexpr auto number = Kind::number;
constexpr auto toggle = Kind::toggle;

// The host's parameter order.
const ParameterTable bottomParameters = {
    { "input", "Input", number, -24, 12, 0.01f, 1, 0, "dB" },
    { "cut", "Cut", number, 60, 600, 1, 0.5f, 140, "Hz" },
    { "eq500", "500", number, -12, 9, 0.01f, 1, -2, "dB" },
    { "eq1k", "1K", number, -6, 12, 0.01f, 1, 2, "dB" },
    { "eq2k", "2K", number, -6, 12, 0.01f, 1, 2, "dB" },
    { "eq4k", "4K", number, -6, 12, 0.01f, 1, 3, "dB" },
    { "air", "Air", number, 0, 18, 0.01f, 1, 3, "dB" },
    { "sizzle", "Sizzle", number, 0, 100, 0.1f, 1, 15, "%" },
    { "overhead", "Overhead", number, 0, 100, 0.1f, 1, 30, "%" },
    { "tube", "Tube", number, 0, 100, 0.1f, 1, 20, "%" },
    { "gateThr", "Gate", number, 0, 40, 0.1f, 1, 14, "dB alle huipun" },
    { "gateTail", "Tail", number, 20, 600, 1, 0.6f, 140, "ms" },
    { "gateRange", "Range", number, 0, 40, 0.1f, 1, 18, "dB" },
    { "gateRatio", "Ratio", number, 1.5f, 10, 0.01f, 1, 4, ":1" },
    { "gateHold", "Hold", number, 5, 200, 1, 1, 40, "ms" },
    { "honkFreq", "Place", number, 500, 1500, 1, 0.6f, 850, "Hz" },
    { "honkCut", "Honk", number, 0, 18, 0.01f, 1, 3, "dB" },
    { "honkWidth", "Width", number, 0.7f, 6, 0.01f, 1, 2.4f, "Q" },
    { "glue", "Glue", number, 0, 12, 0.01f, 1, 3, "dB" },
    { "glueAtk", "Attack", number, 1, 60, 0.01f, 0.5f, 1, "ms" },
    { "glueRel", "Release", number, 20, 500, 0.1f, 0.6f, 300, "ms" },
    { "snap", "Snap", number, 0, 100, 0.1f, 1, 40, "%" },
    { "rattle", "Rattle", number, -100, 100, 0.1f, 1, 0, "%" },
    { "output", "Level", number, -24, 12, 0.01f, 1, 0, "dB" },
    { "ceiling", "Ceiling", number, -12, 0, 0.01f, 1, -0.3f, "dB" },
    { "mix", "Mix", number, 0, 100, 0.1f, 1, 100, "%" },
    { "satSlot", "Link", number, 1, 8, 1, 1, 1, "" },
    { "satAmount", "Satellite", number, 0, 100, 0.1f, 1, 100, "%" },
    { "satListen", "Listen", choice, 0, 2, 1, 1, 0, "", { "Off", "Sat", "Bleed" } },
    { "polarity", "Polarity", toggle, 0, 1, 1, 1, 1, "" },
    { "eqOn", "EQ", toggle, 0, 1, 1, 1, 1, "" },
    { "tubeOn", "Tube", toggle, 0, 1, 1, 1, 1, "" },
    { "gateOn", "Gate", toggle, 0, 1, 1, 1, 1, "" },
    { "dynOn", "Comp", toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Snap", toggle, 0, 1, 1, 1, 1, "" },
    { "satOn", "Satellite", toggle, 0, 1, 1, 1, 0, "" },
    { "syncOn", "Sync", toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", toggle, 0, 1, 1, 1, 0, "" },
    { "ohOn", "Overhead", toggle, 0, 1, 1, 1, 1, "" },
    { "airOn", "Air", toggle, 0, 1, 1, 1, 1, "" },
    { "honkOn", "Honk", toggle, 0, 1, 1, 1, 1, "" },
};


// Every module with a switch off, the Cut as low as it goes and the ceiling at full scale: the
// output is nearly the input at the latency.
const Settings bottomNeutral { { "polarity", 0.0f }, { "eqOn", 0.0f }, { "tubeOn", 0.0f }, { "gateOn", 0.0f },
                               { "dynOn", 0.0f }, { "transOn", 0.0f }, { "cut", 0.0f }, { "ceiling", 1.0f } };
} // namespace

class BottomBundle : public SharedBundleTest<BottomBundle>
{
public:
    static constexpr const char* bundleTarget = "HalvoBottom";
    static constexpr const char* bundleName = "snare bottom";

protected:
    std::unique_ptr<BundleHost>& host = shared();
};

TEST_F (BottomBundle, ShowsItsNameCategoryAndVersion)
{
    expectDescription (*host, "Halvoro Snare Bottom");
}

TEST (BottomBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    expectOnlyTheEntryPointsExported ("HalvoBottom", "Halvoro Snare Bottom");
}

TEST_F (BottomBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*host, bottomParameters);
}

TEST_F (BottomBundle, TakesMonoToMonoAndStereoToStereoOnly)
{
    // A host asks the plug-in only while it is not playing. (A bus the host switches off is never
    // refused through VST3: the wrapper feeds it silence.)
    host->release();

    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool taken; };

    const Case cases[] = { { Set::mono(), Set::mono(), true },      { Set::stereo(), Set::stereo(), true },
                           { Set::mono(), Set::stereo(), false },   { Set::stereo(), Set::mono(), false },
                           { Set::stereo(), Set::create5point1(), false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (host->getInstance().checkBusesLayoutSupported (layout), c.taken);
    }
}

// The limiter's 2 ms, the alignment's 5 ms either way, the read-behind and the canceller's block;
// no tail.
TEST_F (BottomBundle, ReportsLatencyAndTailAsTheHostReadsThemAfterPrepare)
{
    // The suite's common latency (the hi-hat's path), not the bottom's own 2640, 1616 and 1588.
    expectLatenciesAndTail (*host, { { 48000.0, 2048, 3504 }, { 48000.0, 1024, 2480 }, { 44100.0, 512, 2445 }, { 48000.0, 512, 2480 } },
                     0.0);
}

// No switch moves the latency, neither the reported one nor where the signal comes out: the
// limiter's delay line stays in the path when it is off, the cancellers' block when the
// satellite is off, the alignment's neutral delay without a hub.
TEST_F (BottomBundle, EverySwitchKeepsTheLatency)
{
    for (const auto& row : bottomParameters)
    {
        if (row.kind != Kind::toggle || juce::String (row.id) == "bypass")
            continue;

        SCOPED_TRACE (row.id);
        ASSERT_TRUE (resetToDefaults (*host));
        ASSERT_TRUE (host->setParameter (row.id, 1.0f - row.defaultValue));
        host->flushParameters();
        ASSERT_TRUE (host->prepare (48000.0, 512));
        EXPECT_EQ (host->getLatency(), 2480);
    }

    for (const float limOn : { 0.0f, 1.0f })
        for (const float satOn : { 0.0f, 1.0f })
            for (const float syncOn : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (juce::String ("limOn ") + juce::String (limOn) + ", satOn " + juce::String (satOn)
                              + ", syncOn " + juce::String (syncOn));
                ASSERT_TRUE (resetToDefaults (*host));
                applySettings (*host, bottomNeutral);
                applySettings (*host, { { "limOn", limOn }, { "satOn", satOn }, { "syncOn", syncOn } });
                host->flushParameters();
                ASSERT_TRUE (host->prepare (48000.0, 512));
                expectImpulseAtTheLatency (*host, 0.02f, 0.05f);
            }
}

TEST_F (BottomBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();
    juce::String error;
    auto other = load (error);
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*host, *other, bottomParameters);
}

TEST_F (BottomBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*host, bottomParameters);
}

TEST_F (BottomBundle, ANaNInAStateNeverReachesTheOutput)
{
    fresh();
    expectNaNStatesNeverHeard (*host, bottomParameters, { { "sizzle", 0 } });
}

TEST_F (BottomBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheInputAtTheLatency (*host);
}

// Sizzle was rescaled by 1.5 in every version before 4 but 3, and never beyond its range.
TEST_F (BottomBundle, MigratesOldStates)
{
    const auto withSizzle = [] (int versio, const char* stored, float after)
    {
        return MigrationCase { versio, { { "sizzle", stored } }, { { "sizzle", after }, { "cut", 140.0f } } };
    };

    expectMigrations (*host, bottomParameters,
                      { withSizzle (0, "40", 60.0f), withSizzle (1, "40", 60.0f), withSizzle (2, "40", 60.0f),
                        withSizzle (3, "40", 40.0f), withSizzle (4, "40", 40.0f), withSizzle (1, "80", 100.0f) },
                      1.0e-5f);
}

TEST_F (BottomBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    const std::vector<NoiseCase> cases = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    // Defaults first, then every knob that adds sound turned up, the satellite receiver on.
    expectNoiseStaysFiniteAndNormal (*host, cases, [] (double rate, int block) { fresh (rate, block); }, [this]
    {
        applySettings (*host, { { "rattle", 0.0f }, { "gateThr", 0.0f }, { "honkWidth", 1.0f }, { "satOn", 1.0f } });
        for (const auto* id : { "input", "eq500", "eq1k", "eq2k", "eq4k", "air", "sizzle", "overhead", "tube",
                                "honkCut", "glue", "snap", "output", "ceiling", "gateRange" })
            set (id, 1.0f);
    });
}

// The polarity switch sits after the dry tap: at a mix of 50 % only the processed half is
// inverted. The processed path alone (mix 100 %) is the inverted input, the dry path alone (0 %)
// the input itself at the latency, and 50 % is the mean of the two.
TEST_F (BottomBundle, PolarityInvertsOnlyTheProcessedHalfOfTheMix)
{
    juce::AudioBuffer<float> input (2, 12000);
    fillNoise (input, 21, 0.3f);

    const auto run = [&] (float mix)
    {
        EXPECT_TRUE (resetToDefaults (*host));
        auto settings = bottomNeutral;
        settings.insert (settings.end(), { { "polarity", 1.0f }, { "syncOn", 0.0f }, { "mix", mix } });
        applySettings (*host, settings);
        host->flushParameters();
        EXPECT_TRUE (host->prepare (48000.0, 512));
        juce::AudioBuffer<float> output (input);
        host->process (output);
        return output;
    };

    const auto dry = run (0.0f), processed = run (1.0f), half = run (0.5f);
    const int latency = host->getLatency();

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        int dryWrong = 0, halfWrong = 0;
        double product = 0.0, energy = 0.0;

        for (int i = latency; i < input.getNumSamples(); ++i)
        {
            const float x = input.getSample (c, i - latency);
            dryWrong += dry.getSample (c, i) != x;
            product += (double) processed.getSample (c, i) * x;
            energy += (double) x * x;
            halfWrong += std::abs (half.getSample (c, i) - 0.5f * (dry.getSample (c, i) + processed.getSample (c, i))) > 1.0e-5f;
        }

        EXPECT_EQ (dryWrong, 0);
        EXPECT_LT (product / energy, -0.95) << "the processed path is not the inverted input";
        EXPECT_EQ (halfWrong, 0);
    }
}

TEST_F (BottomBundle, ListeningToItsSatelliteItOutputsThatSlotsSignal)
{
    fresh();
    expectListeningToSatPlaysTheSlot (*host, 3'000'000'000, 1616);
}
