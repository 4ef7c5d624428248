// The drum-bus bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleHost.h"
#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bundletest;

namespace
{
const ParameterTable busParameters = {
    { "input", "Input", Kind::number, -24, 12, 0.01f, 1, -3.89f, "dB" },
    { "floor", "Floor", Kind::number, 20, 60, 0.5f, 1, 20, "Hz" },
    { "sub", "Sub", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "swell", "Swell", Kind::number, 0, 20, 0.01f, 1, 0, "dB" },
    { "violence", "Violence", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "attack", "Attack", Kind::number, 0.5f, 30, 0.1f, 0.5f, 0.5f, "ms" },
    { "release", "Release", Kind::number, 30, 800, 1, 0.5f, 30, "ms" },
    { "mode", "Mode", Kind::choice, 0, 2, 1, 1, 2, "", { "Soft", "Hard", "Brit" } },
    { "dist", "Dist", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "tame", "Tame", Kind::number, 0, 12, 0.01f, 1, 0, "dB" },
    { "america", "America", Kind::number, 0, 12, 0.01f, 1, 3.67f, "dB" },
    { "loud", "Loud", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "bdThru", "BD Thru", Kind::choice, 0, 2, 1, 1, 0, "", { "Off", "Half", "Full" } },
    { "output", "Level", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "ceiling", "Ceiling", Kind::number, -12, 0, 0.01f, 1, -0.3f, "dB" },
    { "mix", "Mix", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "floorOn", "Floor", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "monoLowOn", "Mono Low", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "compOn", "Squash", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "distOn", "Dist", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "tameOn", "Tame", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "loudOn", "Loud", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", Kind::toggle, 0, 1, 1, 1, 1, "" },
};

constexpr int latencyAt48k = 192;
constexpr int latchedLatencyAt48k = 192 + 2560;

// Pumps the message loop until the host holds the latency, as it does after the plug-in's restart
// request; false when it never arrives.
bool hostGetsLatency (BundleHost& host, int latency)
{
    for (int waited = 0; host.getLatency() != latency; waited += 2)
    {
        if (waited > 2000)
            return false;
        BundleHost::pumpMessages (2);
    }
    return true;
}
} // namespace

class BusBundle : public SharedBundleTest<BusBundle>
{
public:
    static constexpr const char* bundleTarget = "HalvoDrumBus";
    static constexpr const char* bundleName = "drum bus";

protected:
    std::unique_ptr<BundleHost>& bus = shared();

    // A bus on which BD Thru has never been used, prepared: the shared one has latched for good
    // once a test switched BD Thru on.
    static std::unique_ptr<BundleHost> unlatchedBus()
    {
        juce::String error;
        auto other = load (error);
        EXPECT_NE (other, nullptr) << error;
        if (other != nullptr)
        {
            EXPECT_TRUE (other->prepare (48000.0, 512));
        }
        return other;
    }

    // Every module as neutral as the knobs allow: the bus is then its input, delayed.
    static void neutral (BundleHost& host)
    {
        for (const auto* id : { "floorOn", "monoLowOn", "compOn", "ameOn", "tameOn", "loudOn" })
            ASSERT_TRUE (host.setParameter (id, 0.0f));
        ASSERT_TRUE (host.setParameter ("input", normalised (rowOf (busParameters, "input"), 0.0f)));
        ASSERT_TRUE (host.setParameter ("ceiling", 1.0f));
        host.flushParameters();
        ASSERT_TRUE (host.prepare (48000.0, 512));
    }
};

TEST_F (BusBundle, ShowsItsNameCategoryAndVersion)
{
    expectDescription (*bus, "Halvoro Drum Bus");
}

TEST_F (BusBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*bus, busParameters);
}

TEST_F (BusBundle, ExportsOnlyItsEntryPoints)
{
    expectOnlyTheEntryPointsExported (bundleTarget, "Halvoro Drum Bus");
}

TEST_F (BusBundle, ReportsTwoLookaheadsAndAOneSecondTail)
{
    auto other = unlatchedBus();
    ASSERT_NE (other, nullptr);
    expectLatenciesAndTail (*other, { { 44100.0, 512, 176 }, { 96000.0, 64, 384 }, { 48000.0, 2048, latencyAt48k } }, 1.0);
}

// BD Thru switched on for the first time adds the separator's delay; the host is told at once, the
// bus really is that much later (the separator kept the recent bus, so the step is clean), and
// neither switching it off nor preparing again takes the delay back.
TEST_F (BusBundle, FirstUseOfBdThruGrowsTheLatencyForGoodAndTellsTheHost)
{
    auto other = unlatchedBus();
    ASSERT_NE (other, nullptr);
    neutral (*other);
    ASSERT_EQ (other->getLatency(), latencyAt48k);

    const int length = 40000, switchAt = 12288;
    juce::AudioBuffer<float> input (2, length);
    fillNoise (input, 5, 0.4f);
    juce::AudioBuffer<float> output (input);

    juce::AudioBuffer<float> before (output.getArrayOfWritePointers(), 2, 0, switchAt);
    other->process (before);

    ASSERT_TRUE (other->setParameter ("bdThru", 1.0f));
    juce::AudioBuffer<float> after (output.getArrayOfWritePointers(), 2, switchAt, length - switchAt);
    other->process (after);
    EXPECT_TRUE (hostGetsLatency (*other, latchedLatencyAt48k)) << "the host still holds " << other->getLatency();

    for (int c = 0; c < 2; ++c)
    {
        int wrong = 0;
        for (int i = 0; i < length; ++i)
        {
            // The separator switches over at switchAt; what is already behind it comes out first.
            const int d = i < switchAt + latencyAt48k ? latencyAt48k : latchedLatencyAt48k;
            wrong += output.getSample (c, i) != (i >= d ? input.getSample (c, i - d) : 0.0f);
        }
        EXPECT_EQ (wrong, 0) << "channel " << c;
    }

    ASSERT_TRUE (other->setParameter ("bdThru", 0.0f));
    other->flushParameters();
    ASSERT_TRUE (other->prepare (48000.0, 512));
    EXPECT_EQ (other->getLatency(), latchedLatencyAt48k);
    ASSERT_TRUE (other->prepare (96000.0, 512));
    EXPECT_EQ (other->getLatency(), 384 + 2560);

    // Bypassed, the input comes out exactly the grown latency later.
    ASSERT_TRUE (other->prepare (48000.0, 512));
    expectBypassIsTheInputAtTheLatency (*other);
}

// A state that holds BD Thru at Half latches it in the next prepare; loading Off afterwards does not
// take it back.
TEST_F (BusBundle, AStateWithBdThruOnLatchesIt)
{
    auto other = unlatchedBus();
    ASSERT_NE (other, nullptr);

    other->loadPluginChunk (chunkOf (paramsTree (busParameters, [] (const ParameterRow& row)
                                               { return juce::String (row.id) == "bdThru" ? "1" : ""; })));
    ASSERT_TRUE (other->prepare (48000.0, 512));
    EXPECT_EQ (other->getLatency(), latchedLatencyAt48k);

    other->loadPluginChunk (chunkOf (paramsTree (busParameters)));
    ASSERT_TRUE (other->prepare (48000.0, 512));
    EXPECT_EQ (other->getLatency(), latchedLatencyAt48k);
}

TEST_F (BusBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    auto other = unlatchedBus();
    ASSERT_NE (other, nullptr);
    expectBypassIsTheInputAtTheLatency (*other);
}

TEST_F (BusBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();

    juce::String error;
    auto other = load (error);
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*bus, *other, busParameters);
}

// The bus keeps no sync lock: its state never carries one, not even after loading the state of a
// plug-in that does. Nothing is migrated: an old state's values and version are taken as they are.
TEST_F (BusBundle, StateHasItsVersionAndViewButNoSyncKeys)
{
    fresh();
    EXPECT_EQ ((int) savedProperty (*bus, "versio"), 4);
    EXPECT_EQ ((int) savedProperty (*bus, "uiNakyma"), 1);
    EXPECT_TRUE (savedProperty (*bus, "syncLag").isVoid());
    EXPECT_TRUE (savedProperty (*bus, "syncPol").isVoid());

    auto old = paramsTree (busParameters, [] (const ParameterRow& row)
                           { return juce::String (row.id) == "loud" ? "10" : juce::String(); });
    old.setAttribute ("versio", 1);
    old.setAttribute ("syncLag", 120);
    old.setAttribute ("syncPol", -1.0);
    bus->loadPluginChunk (chunkOf (old));
    EXPECT_NEAR (bus->getParameter ("loud"), 0.1f, 1.0e-6f);
    EXPECT_TRUE (savedProperty (*bus, "syncLag").isVoid());
    EXPECT_TRUE (savedProperty (*bus, "syncPol").isVoid());
}

TEST_F (BusBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*bus, busParameters);
}

TEST_F (BusBundle, ANaNInAStateNeverReachesTheOutput)
{
    fresh();
    expectNaNStatesNeverHeard (*bus, busParameters, {});
}

TEST_F (BusBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    const std::vector<NoiseCase> cases = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 96000.0, 64, { 64, 17 } },
    };

    // Defaults first, then every module working hard with BD Thru on, then silence for the tails.
    expectNoiseStaysFiniteAndNormal (*bus, cases, [] (double rate, int block) { fresh (rate, block); }, []
    {
        for (const auto* id : { "input", "swell", "violence", "sub", "dist", "tame", "america", "loud", "bdThru",
                                "compOn", "floor", "output", "release" })
            set (id, 1.0f);
    });
}
