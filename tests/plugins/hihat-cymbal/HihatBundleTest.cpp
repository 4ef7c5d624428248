// The hi-hat/cymbal bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleTestSupport.h"

#include <cmath>

using namespace bundletest;

namespace
{
const ParameterTable hihatParameters = {
    { "input", "Input", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "cut", "Cut", Kind::number, 20, 800, 1, 0.6766f, 300, "Hz" },
    { "scoop", "Arizona", Kind::number, 0, 18, 0.01f, 1, 5, "dB" },
    { "scoopWide", "Arizona Width", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "rise", "Rise", Kind::number, 0, 12, 0.01f, 1, 1.5f, "dB" },
    { "air", "Air", Kind::number, 0, 10, 0.01f, 1, 2, "dB" },
    { "drive", "Drive", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "harsh", "Harsh", Kind::number, 0, 12, 0.01f, 1, 4, "dB" },
    { "sizzle", "Sizzle", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "wash", "Wash", Kind::number, 0, 8, 0.01f, 1, 1.5f, "dB" },
    { "duckSnare", "Duck Snare", Kind::number, 0, 12, 0.01f, 1, 4, "dB" },
    { "duckRel", "Duck Release", Kind::number, 30, 800, 1, 0.5f, 120, "ms" },
    { "stick", "Stick", Kind::number, 0, 100, 0.1f, 1, 15, "%" },
    { "open", "Open", Kind::number, -100, 100, 0.1f, 1, 0, "%" },
    { "glue", "Glue", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "america", "America", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "nevada", "Nevada", Kind::number, 0, 100, 0.1f, 1, 30, "%" },
    { "satSlot", "Link", Kind::number, 1, 8, 1, 1, 1, "" },
    { "output", "Level", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "ceiling", "Ceiling", Kind::number, -12, 0, 0.01f, 1, -0.3f, "dB" },
    { "mix", "Mix", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "eqOn", "EQ", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "gritOn", "Grit", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "duckOn", "Duck", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Stick", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "glueOn", "Glue", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "satOn", "Satellite", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "syncOn", "Sync", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "shineOn", "Shine", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "tameOn", "Tame", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "nevadaOn", "Nevada On", Kind::toggle, 0, 1, 1, 1, 1, "" },
};

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

class HihatBundle : public SharedBundleTest<HihatBundle>
{
public:
    static constexpr const char* bundleTarget = "HalvoHihat";
    static constexpr const char* bundleName = "hihat + cymbal";

protected:
    std::unique_ptr<BundleHost>& hihat = shared();
};

// The "+" and the spaces of its name travel into the bundle's files unchanged. Only matched mono
// or stereo buses are taken.
TEST_F (HihatBundle, ShowsItsNameAndTakesMonoOrStereoOnBothSidesAlike)
{
    expectDescription (*hihat, "Halvoro Hihat + Cymbal");
    EXPECT_EQ (bundleFile ("HalvoHihat").getFileName(), "Halvoro Hihat + Cymbal.vst3");

    // The host asks an instance that is not playing.
    juce::String error;
    auto idle = load (error);
    ASSERT_NE (idle, nullptr) << error;

    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet in, out; bool taken; };
    const Case cases[] = { { mono, mono, true }, { stereo, stereo, true }, { mono, stereo, false },
                           { stereo, mono, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " to " + c.out.getDescription());
        EXPECT_EQ (idle->getInstance().checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.taken);
    }
}

TEST_F (HihatBundle, ShowsTheThirtyFourParametersInOrder)
{
    ASSERT_EQ (hihatParameters.size(), 34u);
    expectParameterTable (*hihat, hihatParameters);
}

// Limiter lookahead + link read-behind + the largest alignment (7 ms) + the tamer's frame; no
// switch moves it.
TEST_F (HihatBundle, LatencyIsFixedByRateAndBlockWhateverTheSwitches)
{
    expectLatenciesAndTail (*hihat, { { 44100.0, 512, 88 + 1024 + 309 + 1024 }, { 48000.0, 512, 2480 },
                                      { 48000.0, 1024, 2480 }, { 48000.0, 2048, 96 + 2048 + 336 + 1024 },
                                      { 96000.0, 64, 3936 }, { 96000.0, 1024, 3936 },
                                      { 192000.0, 512, 384 + 1024 + 1344 + 4096 } }, 0.5);

    fresh();
    juce::AudioBuffer<float> buffer (2, 512);

    for (const auto& row : hihatParameters)
    {
        if (row.kind != Kind::toggle || juce::String (row.id) == "bypass")
            continue;

        SCOPED_TRACE (row.id);
        set (row.id, row.defaultValue > 0.5f ? 0.0f : 1.0f);
        fillNoise (buffer, 5);
        hihat->processBlock (buffer);
        BundleHost::pumpMessages (5);
        EXPECT_EQ (hihat->getLatency(), 2480);
        set (row.id, row.defaultValue);
    }
}

TEST_F (HihatBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();

    juce::String error;
    auto other = load (error);
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*hihat, *other, hihatParameters);
}

TEST_F (HihatBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*hihat, hihatParameters);
}

// A project saved while the hat was locked to the hub: loaded before the first prepare, the lock
// holds from that prepare on, at the new rate ("syncLag" counts samples at 48 kHz).
TEST_F (HihatBundle, ASyncLockLoadedBeforeTheFirstPrepareHoldsFromIt)
{
    juce::String error;
    auto instance = load (error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_TRUE (savedProperty (*instance, "syncLag").isVoid());

    auto tree = paramsTree (hihatParameters);
    tree.setAttribute ("syncLag", -120);
    tree.setAttribute ("syncPol", -1.0);
    instance->loadPluginChunk (chunkOf (tree));

    ASSERT_TRUE (instance->prepare (96000.0, 512));
    EXPECT_EQ ((int) savedProperty (*instance, "syncLag"), -120);
    EXPECT_EQ ((double) savedProperty (*instance, "syncPol"), -1.0);
    EXPECT_EQ ((int) savedProperty (*instance, "versio"), 4);
}

// Values a project cannot have held: a parameter that is not a number, a lag beyond the searched
// range or no number at all; the lag is clamped, and nothing of it reaches the audio.
TEST_F (HihatBundle, DamagedStatesNeverReachTheOutput)
{
    fresh();
    expectNaNStatesNeverHeard (*hihat, hihatParameters, {});

    juce::AudioBuffer<float> buffer (2, 4096);
    int seed = 0;

    for (const auto* syncLag : { "1000", "-99999999999", "abc", "1e300" })
    {
        SCOPED_TRACE (syncLag);
        auto tree = paramsTree (hihatParameters);
        tree.setAttribute ("syncLag", syncLag);
        tree.setAttribute ("syncPol", "nan");
        hihat->loadPluginChunk (chunkOf (tree));
        EXPECT_LE (std::abs ((int) savedProperty (*hihat, "syncLag")), 336);

        fillNoise (buffer, ++seed);
        hihat->process (buffer);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

TEST_F (HihatBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheInputAtTheLatency (*hihat);
}

// Every module with a switch off and the tamer at rest (its frame stays in the path): an impulse
// comes out whole at the latency.
TEST_F (HihatBundle, WithEveryModuleNeutralAnImpulseArrivesAtTheLatency)
{
    fresh();
    for (const auto* id : { "eqOn", "glueOn", "transOn", "duckOn", "limOn", "syncOn", "nevadaOn" })
        set (id, 0.0f);

    hihat->flushParameters();
    ASSERT_TRUE (hihat->prepare (48000.0, 512));
    expectImpulseAtTheLatency (*hihat, 1.0e-5f, 1.0e-5f);
}

TEST_F (HihatBundle, NoiseAtEveryRateAndBlockSizeStaysFiniteAndNormal)
{
    const std::vector<NoiseCase> cases = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    // Defaults first, then every knob that adds sound turned up.
    expectNoiseStaysFiniteAndNormal (*hihat, cases, [] (double rate, int block) { fresh (rate, block); }, []
    {
        for (const auto* id : { "input", "gritOn", "drive", "scoop", "rise", "air", "harsh", "sizzle", "wash", "stick",
                                "open", "glue", "america", "nevada" })
            set (id, 1.0f);
        set ("cut", 0.0f);
        set ("mix", 0.5f);
    });
}

TEST (HihatBundleExports, OnlyTheEntryPointsAndNothingUnique)
{
    expectOnlyTheEntryPointsExported ("HalvoHihat", "Halvoro Hihat + Cymbal");
}
