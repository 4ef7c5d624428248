// The overhead/room bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"
#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bundletest;

namespace
{
// The rows are walked in order by the tests below, which read each row's id, kind and default.
// Toggles and the role choice are the rows the latency test flips, and every row gets a "nan" in
// the damaged-state test.
const ParameterTable overheadParameters = {
    { "input", "Input", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "west", "West Coast", Kind::number, 20, 500, 0.1f, 0.5f, 35, "Hz" },
    { "east", "East Coast", Kind::number, 6000, 20000, 1, 0.6f, 17000, "Hz" },
    { "steep", "Steep", Kind::number, 0, 100, 0.1f, 1, 0, "%" },
    { "rockies", "Rockies", Kind::number, 0, 6, 0.01f, 1, 1.7f, "dB" },
    { "rockiesComp", "Rockies Comp", Kind::number, 0, 12, 0.01f, 1, 4, "dB" },
    { "kansas", "Kansas", Kind::number, 0, 12, 0.01f, 1, 6, "dB" },
    { "kansasLift", "Kansas Lift", Kind::number, 0, 6, 0.01f, 1, 2.8f, "dB" },
    { "kansasFreq", "Kansas Freq", Kind::number, 300, 1200, 1, 0.6f, 600, "Hz" },
    { "compAtk", "Comp Attack", Kind::number, 0.5f, 30, 0.01f, 0.5f, 3, "ms" },
    { "compRel", "Comp Release", Kind::number, 20, 500, 0.1f, 0.6f, 120, "ms" },
    { "compRatio", "Comp Ratio", Kind::number, 1.5f, 10, 0.01f, 1, 4, ":1" },
    { "mississippi", "Mississippi", Kind::number, 0, 14, 0.01f, 1, 8.3f, "dB" },
    { "valley", "Valley", Kind::number, 0, 6, 0.01f, 1, 2.9f, "dB" },
    { "bend", "Bend", Kind::number, -12, 12, 0.1f, 1, 0, "st" },
    { "blueRidge", "Blue Ridge", Kind::number, 0, 8, 0.01f, 1, 4.2f, "dB" },
    { "air", "Air", Kind::number, 0, 10, 0.01f, 1, 2.5f, "dB" },
    { "harsh", "Harsh", Kind::number, 0, 12, 0.01f, 1, 6, "dB" },
    { "wash", "Wash", Kind::number, 0, 8, 0.01f, 1, 2, "dB" },
    { "drive", "Drive", Kind::number, 0, 100, 0.1f, 1, 15, "%" },
    { "glue", "Glue", Kind::number, 0, 12, 0.01f, 1, 4, "dB" },
    { "glueAtk", "Glue Attack", Kind::number, 0.1f, 30, 0.01f, 0.4f, 10, "ms" },
    { "glueRel", "Glue Release", Kind::number, 50, 1000, 1, 0.5f, 150, "ms" },
    { "duckSnare", "Duck Snare", Kind::number, 0, 12, 0.01f, 1, 4, "dB" },
    { "duckKick", "Duck Kick", Kind::number, 0, 12, 0.01f, 1, 3, "dB" },
    { "duckRel", "Duck Release", Kind::number, 30, 800, 1, 0.5f, 150, "ms" },
    { "dynamite", "Dynamite", Kind::number, 0, 100, 0.1f, 1, 12, "%" },
    { "violence", "Violence", Kind::number, -100, 100, 0.1f, 1, 8, "%" },
    { "slam", "Slam", Kind::number, 0, 100, 0.1f, 1, 25, "%" },
    { "america", "America", Kind::number, 0, 12, 0.01f, 1, 5, "dB" },
    { "nasa", "Nasa", Kind::number, 0, 200, 0.1f, 1, 100, "%" },
    { "satSlot", "Link", Kind::number, 1, 8, 1, 1, 2, "" },
    { "output", "Level", Kind::number, -24, 12, 0.01f, 1, 0, "dB" },
    { "ceiling", "Ceiling", Kind::number, -12, 0, 0.01f, 1, -0.3f, "dB" },
    { "mix", "Mix", Kind::number, 0, 100, 0.1f, 1, 100, "%" },
    { "eqOn", "EQ", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "dynOn", "Kansas", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "gritOn", "Grit", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "glueOn", "Glue", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "duckOn", "Duck", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "transOn", "Hit", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "monoLowOn", "Mono Low", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "centerOn", "Center", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "satOn", "Satellite", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "syncOn", "Sync", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "limOn", "Limiter", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "rockiesOn", "Rockies", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "misOn", "Mississippi", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "ridgeOn", "Blue Ridge", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "harshOn", "Harsh", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "ameOn", "America", Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "role", "Mode", Kind::choice, 0, 1, 1, 1, 0, "", { "Overhead", "Room" } },
};

// The same steady noise on both sides: the centring's analyser finds no hit to vote on in it.
juce::AudioBuffer<float> centredNoise (int numSamples, int seed)
{
    // One noise sequence is copied into both channels, so any offset between the outputs comes
    // from the plugin and not from the input.
    const auto x = noise (numSamples, seed, 0.3f);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, x.data(), numSamples);
    return buffer;
}
} // namespace

// The shared fixture reads bundleTarget and bundleName from this class to find the built bundle
// and to label its messages.
class OverheadBundle : public SharedBundleTest<OverheadBundle>
{
public:
    static constexpr const char* bundleTarget = "HalvoOverhead";
    static constexpr const char* bundleName = "overhead/room";

protected:
    // The reference is bound to the shared host when each test object is built, so every test
    // below uses the same loaded instance.
    std::unique_ptr<BundleHost>& overhead = shared();
};

TEST_F (OverheadBundle, ShowsItsNameWithTheSlashWhileItsFilesGoWithout)
{
    const auto& description = overhead->getDescription();
    EXPECT_EQ (description.name, "Halvoro Overhead/Room");
    EXPECT_EQ (description.category, "Fx|Drums");
    EXPECT_EQ (description.version, "1.4.9");
    EXPECT_EQ (description.manufacturerName, "Halvoro");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (overhead->getInstance().getName(), "Halvoro Overhead/Room");
    // The display name keeps the slash, but the bundle's file name uses a hyphen in its place.
    EXPECT_EQ (bundleFile ("HalvoOverhead").getFileName(), "Halvoro Overhead-Room.vst3");
    EXPECT_EQ (overhead->getInstance().getTotalNumInputChannels(), 2);
    EXPECT_EQ (overhead->getInstance().getTotalNumOutputChannels(), 2);
}

TEST_F (OverheadBundle, ShowsTheParameterTableInOrder)
{
    expectParameterTable (*overhead, overheadParameters);
}

// The latency follows the rate and the prepared block only: every switch and the role leave it,
// and the tail follows the role at the next query.
TEST_F (OverheadBundle, LatencyIsFixedByRateAndBlockAndTheTailByTheRole)
{
    struct Case { double sampleRate; int blockSize; int latency; };
    // The suite's common latency (the hi-hat's path), not the overhead's own 1773, 2864 and 1840.
    const Case cases[] = { { 44100.0, 512, 2445 }, { 48000.0, 2048, 3504 }, { 48000.0, 512, 2480 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        // The cases run in order, and the last one leaves the instance prepared at 48 kHz with
        // 512-sample blocks. The switch loop below depends on that when it expects 2480.
        fresh (c.sampleRate, c.blockSize);
        EXPECT_EQ (overhead->getLatency(), c.latency);
        // The default role is Overhead, whose tail is 0.5 s at every rate and block size.
        EXPECT_NEAR (overhead->getTailSeconds(), 0.5, 1.0e-9);
    }

    // The buffer is 512 samples long to match the block size the last case prepared.
    juce::AudioBuffer<float> buffer (2, 512);

    for (const auto& row : overheadParameters)
    {
        // Number rows and bypass are skipped. This leaves each other toggle and the role choice to
        // be flipped one at a time.
        if (row.kind == Kind::number || juce::String (row.id) == "bypass")
            continue;

        SCOPED_TRACE (row.id);
        // A row is moved to whichever end it isn't at. For example, eqOn (default 1) goes to 0,
        // gritOn (default 0) goes to 1, and role (default 0) goes to Room.
        const auto other = row.defaultValue > 0.5f ? 0.0f : 1.0f;
        set (row.id, other);
        fillNoise (buffer, 5);
        overhead->processBlock (buffer);
        // Pending messages get a chance to run before the latency is read, so a change the plugin
        // reports later would still be seen here.
        BundleHost::pumpMessages (5);
        EXPECT_EQ (overhead->getLatency(), 2480);

        if (juce::String (row.id) == "role")
        {
            // Only the role changes the tail. Room gives 1.5 s, while every other switch leaves it
            // at 0.5 s.
            EXPECT_NEAR (overhead->getTailSeconds(), 1.5, 1.0e-9);
        }

        // Each row is restored before the next one is flipped, so at most one switch differs from
        // its default at any time.
        set (row.id, row.defaultValue);
    }

    // Once the role is back at its default, the very next query gives Overhead's tail again.
    EXPECT_NEAR (overhead->getTailSeconds(), 0.5, 1.0e-9);
}

TEST_F (OverheadBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    fresh();

    juce::String error;
    // This second instance is loaded separately from the shared one, so it starts with no state of
    // its own.
    auto other = load (error);
    ASSERT_NE (other, nullptr) << error;
    expectStateGivesAnotherInstanceTheSameValues (*overhead, *other, overheadParameters);
}

TEST_F (OverheadBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    fresh();
    expectForeignStatesChangeNothing (*overhead, overheadParameters);
}

// "keskiLag" is the centre lag at 48 kHz. A project saved at 44.1 kHz with a lag of 10 samples
// holds 11; loaded at 96 kHz that is 22 samples, and saved there it is 11 again. The output shows
// the lag: the right channel leaves that much later than the left.
TEST_F (OverheadBundle, CentreLagTravelsWithTheStateScaledByTheRate)
{
    juce::String error;
    auto instance = load (error);
    ASSERT_NE (instance, nullptr) << error;
    // A freshly loaded instance has locked no lag yet, so neither lag key appears in its saved
    // state.
    EXPECT_TRUE (savedProperty (*instance, "keskiLag").isVoid()) << "a state saved before any lock holds none";
    EXPECT_TRUE (savedProperty (*instance, "syncLag").isVoid());

    // Loaded before the first prepare: applied by it.
    auto tree = paramsTree (overheadParameters);
    tree.setAttribute ("keskiLag", 11);
    // The chunk is loaded before any prepare. The stored lag must therefore survive until the
    // first prepare applies it.
    instance->loadPluginChunk (chunkOf (tree));

    struct Case { double sampleRate; int lag; };
    // The lag is stored as 11 samples at 48 kHz. At 44.1 kHz this becomes 11 × 44100 / 48000 ≈
    // 10.1, which gives 10; at 96 kHz it becomes 22.
    for (const auto& c : { Case { 44100.0, 10 }, Case { 96000.0, 22 } })
    {
        SCOPED_TRACE (c.sampleRate);
        ASSERT_TRUE (instance->prepare (c.sampleRate, 512));
        // The saved value stays at its 48 kHz figure of 11, whatever the current rate is.
        EXPECT_EQ ((int) savedProperty (*instance, "keskiLag"), 11);

        const int latency = instance->getLatency();
        // The buffer runs 8192 samples past the latency, so the search window starting 1000
        // samples after the latency lies entirely in processed noise.
        auto buffer = centredNoise (latency + 8192, 3);
        instance->process (buffer);

        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (1);
        // Lags between -40 and 40 are searched, which comfortably covers both expected values of
        // 10 and 22.
        EXPECT_EQ (bestDelay (right, left, latency + 1000, buffer.getNumSamples(), -40, 40), c.lag);
    }

    // A later state without the key keeps the loaded lag for the next prepare.
    instance->loadPluginChunk (chunkOf (paramsTree (overheadParameters)));
    // The state loaded just before has no keskiLag key, so this prepare must fall back to the lag
    // loaded earlier.
    ASSERT_TRUE (instance->prepare (48000.0, 512));
    EXPECT_EQ ((int) savedProperty (*instance, "keskiLag"), 11);
}

// Values a project cannot have held: a parameter that is not a number goes back to its default,
// a lag beyond the searched range is clamped, and nothing of it reaches the audio.
TEST_F (OverheadBundle, DamagedStatesNeverReachTheOutput)
{
    fresh();
    juce::AudioBuffer<float> buffer (2, 4096);
    int seed = 0;

    for (const auto& row : overheadParameters)
    {
        SCOPED_TRACE (row.id);
        // Each pass corrupts only the row under test, writing "nan" as its value, so a failure
        // points to a single parameter.
        auto tree = paramsTree (overheadParameters, [&row] (const ParameterRow& r)
                                { return juce::String (r.id) == row.id ? juce::String ("nan") : juce::String(); });
        overhead->loadPluginChunk (chunkOf (tree));
        // The check is on the normalised value, so defaults of any range are compared on the same
        // 0 to 1 scale.
        EXPECT_NEAR (overhead->getParameter (row.id), normalised (row, row.defaultValue), 1.0e-5f);

        // A new noise seed on each pass keeps one pass's output from masking another's.
        fillNoise (buffer, ++seed);
        overhead->process (buffer);
        EXPECT_EQ (firstBadSample (buffer), "");
    }

    struct Case { const char* keskiLag; const char* syncLag; int savedKeskiLag; };
    // Lags are clamped to ±480, so "1000" saves 480 and the huge negative value saves -480. "inf"
    // gives 0, and "1e300", although finite in double, still clamps to 480.
    const Case cases[] = { { "1000", "1000", 480 }, { "-99999999999", "abc", -480 }, { "inf", "nan", 0 },
                           { "1e300", "-1e300", 480 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.keskiLag) + " " + c.syncLag);
        auto tree = paramsTree (overheadParameters);
        tree.setAttribute ("keskiLag", c.keskiLag);
        tree.setAttribute ("syncLag", c.syncLag);
        // syncPol is also damaged on each pass, so all three extra keys are bad at the same time.
        tree.setAttribute ("syncPol", "nan");
        overhead->loadPluginChunk (chunkOf (tree));

        const auto saved = savedProperty (*overhead, "keskiLag");
        EXPECT_EQ ((int) saved, c.savedKeskiLag);
        // syncLag is only checked against the clamp bound, because the damaged values give it no
        // single expected result.
        EXPECT_LE (std::abs ((int) savedProperty (*overhead, "syncLag")), 480);

        fillNoise (buffer, ++seed);
        overhead->process (buffer);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

TEST_F (OverheadBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    fresh();
    expectBypassIsTheInputAtTheLatency (*overhead);
}

TEST_F (OverheadBundle, NoiseInBothRolesAtEveryRateAndBlockSizeStaysFiniteAndNormal)
{
    struct Case { double sampleRate; int preparedBlock; std::vector<int> blocks; };

    // The block lists stay within each prepared size but include odd lengths such as 333, 17 and
    // 999, which exercise partial blocks.
    const Case cases[] = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of up to " + juce::String (c.preparedBlock));
        fresh (c.sampleRate, c.preparedBlock);

        // Defaults first, then every knob that adds sound turned up, the role switched halfway,
        // then silence for the tails (the room's sleep included).
        const auto part = (int) (0.3 * c.sampleRate);
        // Each part is 0.3 s long, for example 13230 samples at 44.1 kHz. That length isn't a
        // multiple of the block sizes, so the final block of each pass is a short one.
        juce::AudioBuffer<float> buffer (2, part);

        fillNoise (buffer, 3);
        overhead->process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        for (const auto* id : { "input", "gritOn", "drive", "steep", "rockies", "rockiesComp", "kansas", "kansasLift",
                                "mississippi", "valley", "blueRidge", "air", "harsh", "wash", "glue", "duckSnare",
                                "duckKick", "dynamite", "slam", "america", "nasa" })
            set (id, 1.0f);

        set ("violence", 0.0f);
        set ("mix", 0.5f);
        // Room is the last role processed, so the silent passes below drain Room's longer tail.
        for (const float role : { 0.0f, 1.0f })
        {
            set ("role", role);
            fillNoise (buffer, 4);
            overhead->process (buffer, c.blocks);
            EXPECT_EQ (firstBadSample (buffer), "");
        }

        buffer.clear();
        // Five silent passes of 0.3 s each make 1.5 s, the Room tail reported by the latency test.
        // Every sample of that tail is checked.
        for (int k = 0; k < 5; ++k)
        {
            overhead->process (buffer, c.blocks);
            EXPECT_EQ (firstBadSample (buffer), "");
        }
    }
}
