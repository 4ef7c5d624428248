// The hi-hat/cymbal bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"
#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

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
    const auto& description = hihat->getDescription();
    EXPECT_EQ (description.name, "Halvoro Hihat + Cymbal");
    EXPECT_EQ (description.category, "Fx|Drums");
    EXPECT_EQ (description.version, "1.4.9");
    EXPECT_EQ (description.manufacturerName, "Halvoro");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (hihat->getInstance().getName(), "Halvoro Hihat + Cymbal");
    EXPECT_EQ (bundleFile ("HalvoHihat").getFileName(), "Halvoro Hihat + Cymbal.vst3");
    EXPECT_TRUE (bundleFile ("HalvoHihat").getChildFile ("Contents/x86_64-linux/Halvoro Hihat + Cymbal.so").existsAsFile());
    EXPECT_EQ (hihat->getInstance().getTotalNumInputChannels(), 2);
    EXPECT_EQ (hihat->getInstance().getTotalNumOutputChannels(), 2);
    EXPECT_EQ (hihat->getTailSeconds(), 0.5);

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

TEST_F (HihatBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*hihat, hihatParameters);
}

// Limiter lookahead + link read-behind + the largest alignment (7 ms) + the tamer's frame; no
// switch moves it.
TEST_F (HihatBundle, LatencyIsFixedByRateAndBlockWhateverTheSwitches)
{
    struct Case { double sampleRate; int blockSize; int latency; };
    const Case cases[] = { { 44100.0, 512, 88 + 1024 + 309 + 1024 }, { 48000.0, 512, 2480 },
                           { 48000.0, 1024, 2480 }, { 48000.0, 2048, 96 + 2048 + 336 + 1024 },
                           { 96000.0, 64, 3936 }, { 96000.0, 1024, 3936 },
                           { 192000.0, 512, 384 + 1024 + 1344 + 4096 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        fresh (c.sampleRate, c.blockSize);
        EXPECT_EQ (hihat->getLatency(), c.latency);
    }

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

// Values a project cannot have held: a parameter that is not a number goes back to its default,
// a lag beyond the searched range is clamped, and nothing of it reaches the audio.
TEST_F (HihatBundle, DamagedStatesNeverReachTheOutput)
{
    fresh();
    juce::AudioBuffer<float> buffer (2, 4096);
    int seed = 0;

    for (const auto& row : hihatParameters)
    {
        SCOPED_TRACE (row.id);
        auto tree = paramsTree (hihatParameters, [&row] (const ParameterRow& r)
                                { return juce::String (r.id) == row.id ? juce::String ("nan") : juce::String(); });
        hihat->loadPluginChunk (chunkOf (tree));
        EXPECT_NEAR (hihat->getParameter (row.id), normalised (row, row.defaultValue), 1.0e-5f);

        fillNoise (buffer, ++seed);
        hihat->process (buffer);
        EXPECT_EQ (firstBadSample (buffer), "");
    }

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

TEST_F (HihatBundle, NoiseAtEveryRateAndBlockSizeStaysFiniteAndNormal)
{
    struct Case { double sampleRate; int preparedBlock; std::vector<int> blocks; };

    const Case cases[] = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of up to " + juce::String (c.preparedBlock));
        fresh (c.sampleRate, c.preparedBlock);

        // Defaults first, then every knob that adds sound turned up, then silence for the tails.
        const auto part = (int) (0.3 * c.sampleRate);
        juce::AudioBuffer<float> buffer (2, part);

        fillNoise (buffer, 3);
        hihat->process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        for (const auto* id : { "input", "gritOn", "drive", "scoop", "rise", "air", "harsh", "sizzle", "wash", "stick",
                                "open", "glue", "america", "nevada" })
            set (id, 1.0f);
        set ("cut", 0.0f);
        set ("mix", 0.5f);
        fillNoise (buffer, 4);
        hihat->process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        buffer.clear();
        for (int k = 0; k < 5; ++k)
        {
            hihat->process (buffer, c.blocks);
            EXPECT_EQ (firstBadSample (buffer), "");
        }
    }
}
