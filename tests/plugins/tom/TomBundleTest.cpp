// The tom bundle as a DAW sees it: loaded through JUCE's VST3 host from the built .vst3.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace
{
enum class Kind { choice, number, toggle };

struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, step, skew;
    float defaultValue;   // plain; the index of a choice, 0 or 1 for a switch
    const char* unit;
    const char* choices[3] = {};
};

// The host's parameter order.
const ParameterRow tomParameters[] = {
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

constexpr int numTomParameters = (int) std::size (tomParameters);

const ParameterRow& rowOf (const juce::String& id)
{
    for (const auto& row : tomParameters)
        if (id == row.id)
            return row;

    throw std::invalid_argument (id.toStdString());
}

float normalised (const ParameterRow& row, float plain)
{
    const auto proportion = (plain - row.min) / (row.max - row.min);
    return row.skew == 1.0f ? proportion : std::pow (proportion, row.skew);
}

float plainAt (const ParameterRow& row, float normalisedValue)
{
    return row.min + (row.max - row.min) * std::pow (normalisedValue, 1.0f / row.skew);
}

// A legal value away from the default, different for every parameter.
float otherPlainValue (const ParameterRow& row, int index)
{
    if (row.kind != Kind::number)
        return std::fmod (row.defaultValue + 1.0f, row.max + 1.0f);

    const auto wanted = row.min + (row.max - row.min) * (0.17f + 0.015f * (float) index);
    auto value = row.min + std::round ((wanted - row.min) / row.step) * row.step;

    if (std::abs (value - row.defaultValue) < row.step * 0.5f)
        value += row.step * 3.0f;

    return value;
}

// A "PARAMS" tree as the plug-in keeps it, every parameter at its default unless overridden.
juce::XmlElement paramsTree (const std::function<juce::String (const ParameterRow&)>& valueOf = {},
                             const char* tag = "PARAMS")
{
    juce::XmlElement tree (tag);

    for (const auto& row : tomParameters)
    {
        auto* child = tree.createNewChildElement ("PARAM");
        child->setAttribute ("id", row.id);
        const auto value = valueOf ? valueOf (row) : juce::String();
        child->setAttribute ("value", value.isNotEmpty() ? value : juce::String (row.defaultValue));
    }

    return tree;
}

juce::MemoryBlock chunkOf (const juce::XmlElement& tree)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (tree, chunk);
    return chunk;
}

void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f, int from = 0)
{
    juce::Random random (seed);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

// The first sample that is NaN, infinite or subnormal, as text; empty when there is none.
juce::String firstBadSample (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (c, i);

            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                return "channel " + juce::String (c) + " sample " + juce::String (i) + ": " + juce::String (x);
        }

    return {};
}
} // namespace

class TomBundle : public ::testing::Test
{
protected:
    static std::unique_ptr<BundleHost> loadTom (juce::String& error)
    {
        return BundleHost::load (bundleFile ("HalvoTom"), error);
    }

    static void SetUpTestSuite() { tom = loadTom (loadError); }
    static void TearDownTestSuite() { tom.reset(); }

    void SetUp() override
    {
        if (tom == nullptr)
            GTEST_FAIL() << "cannot load the tom bundle: " << loadError;
    }

    // The shared instance back at its defaults, freshly prepared: nothing of an earlier test
    // sounds on.
    static void freshTom (double sampleRate = 48000.0, int blockSize = 512)
    {
        if (! tom->isPrepared())
            tom->prepare (sampleRate, blockSize);

        for (auto* parameter : tom->getInstance().getParameters())
            parameter->setValue (parameter->getDefaultValue());

        tom->flushParameters();
        ASSERT_TRUE (tom->prepare (sampleRate, blockSize)) << "the latency never reached the host";
    }

    static void set (const char* id, float normalisedValue)
    {
        ASSERT_TRUE (tom->setParameter (id, normalisedValue)) << id;
    }

    static std::unique_ptr<BundleHost> tom;
    static juce::String loadError;
};

std::unique_ptr<BundleHost> TomBundle::tom;
juce::String TomBundle::loadError;

TEST_F (TomBundle, ShowsItsNameCategoryAndVersion)
{
    const auto& description = tom->getDescription();
    EXPECT_EQ (description.name, "Halvoro Tom");
    EXPECT_EQ (description.category, "Fx|Drums");
    EXPECT_EQ (description.version, "1.4.9");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (tom->getInstance().getName(), "Halvoro Tom");
    EXPECT_EQ (tom->getInstance().getTotalNumInputChannels(), 2);
    EXPECT_EQ (tom->getInstance().getTotalNumOutputChannels(), 2);
}

TEST_F (TomBundle, ShowsTheParameterTableInOrder)
{
    const auto infos = tom->describeParameters();
    ASSERT_EQ ((int) infos.size(), numTomParameters) << "the host sees parameters the plug-in did not declare";

    const auto defaultSteps = juce::AudioProcessor::getDefaultNumParameterSteps();

    for (int i = 0; i < numTomParameters; ++i)
    {
        const auto& row = tomParameters[i];
        const auto& info = infos[(size_t) i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (info.id, BundleHost::vst3IdOf (row.id));
        EXPECT_EQ (info.name, row.name);
        EXPECT_EQ (info.label, row.unit);
        EXPECT_NEAR (info.defaultValue, normalised (row, row.defaultValue), 1.0e-5f);
        EXPECT_EQ (info.isBypass, juce::String (row.id) == "bypass");

        switch (row.kind)
        {
            case Kind::choice:
                EXPECT_EQ (info.numSteps, 3);
                EXPECT_EQ (info.minText, row.choices[0]);
                EXPECT_EQ (tom->getInstance().getParameters()[i]->getText (0.5f, 64), row.choices[1]);
                EXPECT_EQ (info.maxText, row.choices[2]);
                break;

            case Kind::toggle:
                EXPECT_EQ (info.numSteps, 2);
                EXPECT_TRUE (info.discrete);
                break;

            case Kind::number:
            {
                EXPECT_EQ (info.numSteps, defaultSteps);
                EXPECT_NEAR (info.minText.getFloatValue(), row.min, 1.0e-4f);
                EXPECT_NEAR (info.maxText.getFloatValue(), row.max, 1.0e-4f);
                // The middle of the knob shows where the skew puts it.
                auto* parameter = tom->getInstance().getParameters()[i];
                EXPECT_NEAR (parameter->getText (0.5f, 64).getFloatValue(), plainAt (row, 0.5f), row.step * 0.51f);
                break;
            }
        }
    }
}

TEST_F (TomBundle, ReportsLatencyAndTailAsTheHostReadsThemAfterPrepare)
{
    struct Case { double sampleRate; int blockSize; int latency; };

    // Every prepare changes the latency, so each one has to reach the host on its own.
    const Case cases[] = { { 44100.0, 512, 1808 }, { 48000.0, 2048, 2880 }, { 48000.0, 512, 1856 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        ASSERT_TRUE (tom->prepare (c.sampleRate, c.blockSize)) << "the latency never reached the host";
        EXPECT_EQ (tom->getLatency(), c.latency);
        EXPECT_NEAR (tom->getTailSeconds(), 2.5, 1.0e-6);
    }
}

TEST_F (TomBundle, StateSavedFromOneInstanceGivesAFreshOneTheSameValues)
{
    freshTom();

    std::vector<float> expected;

    for (int i = 0; i < numTomParameters; ++i)
    {
        const auto& row = tomParameters[i];
        expected.push_back (normalised (row, otherPlainValue (row, i)));
        set (row.id, expected.back());
    }

    tom->flushParameters();
    const auto state = tom->saveState();

    juce::String error;
    auto other = loadTom (error);
    ASSERT_NE (other, nullptr) << error;
    other->loadState (state);

    for (int i = 0; i < numTomParameters; ++i)
    {
        SCOPED_TRACE (tomParameters[i].id);
        auto* restored = other->getInstance().getParameters()[i];
        EXPECT_NEAR (restored->getValue(), expected[(size_t) i], 1.0e-5f);
        EXPECT_EQ (restored->getCurrentValueAsText(),
                   tom->getInstance().getParameters()[i]->getCurrentValueAsText());
    }
}

TEST_F (TomBundle, StatesOfAnotherTypeOrGarbageChangeNothing)
{
    freshTom();

    // Start from a restored state away from every default, so a reset would show.
    int index = 0;
    const auto saved = paramsTree ([&index] (const ParameterRow& row)
                                   { return juce::String (otherPlainValue (row, index++)); });
    tom->loadPluginChunk (chunkOf (saved));
    const auto before = tom->getParameterValues();
    ASSERT_NE (before[1], normalised (tomParameters[1], tomParameters[1].defaultValue));

    juce::MemoryBlock garbage (3000);
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());

    auto valid = chunkOf (paramsTree());
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);

    const auto plainXml = paramsTree().toString();
    juce::MemoryBlock unwrapped (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8());

    const std::pair<const char*, juce::MemoryBlock> rejected[] = {
        { "another type", chunkOf (paramsTree ({}, "SETTINGS")) },
        { "random bytes", garbage },
        { "truncated", truncated },
        { "XML without the binary wrapping", unwrapped },
    };

    for (const auto& [what, chunk] : rejected)
    {
        SCOPED_TRACE (what);
        tom->loadPluginChunk (chunk);
        EXPECT_EQ (tom->getParameterValues(), before);
    }
}

TEST_F (TomBundle, ANaNInAStateNeverReachesTheOutput)
{
    freshTom();

    // Every parameter in a current state, and the two that an old state still converts.
    std::vector<std::pair<juce::String, int>> cases;

    for (const auto& row : tomParameters)
        cases.emplace_back (row.id, 4);

    cases.emplace_back ("revVolume", 0);
    cases.emplace_back ("excite", 0);

    juce::AudioBuffer<float> buffer (2, 4096);
    int seed = 0;

    for (const auto& [poisoned, versio] : cases)
    {
        SCOPED_TRACE (poisoned + ", versio " + juce::String (versio));

        auto tree = paramsTree ([&poisoned = poisoned] (const ParameterRow& row)
                                { return poisoned == row.id ? juce::String ("nan") : juce::String(); });

        if (versio > 0)
            tree.setAttribute ("versio", versio);

        tom->loadPluginChunk (chunkOf (tree));

        fillNoise (buffer, ++seed);
        tom->process (buffer);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

TEST_F (TomBundle, BypassedItOutputsTheInputDelayedByExactlyTheLatency)
{
    freshTom();
    auto* bypass = tom->getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bypass, tom->findParameter ("bypass")) << "the host bypasses through another parameter";

    const auto latency = tom->getLatency();
    ASSERT_GT (latency, 0);

    bypass->setValue (1.0f);

    juce::AudioBuffer<float> input (2, latency * 3 + 123);
    fillNoise (input, 11);
    juce::AudioBuffer<float> output (input);
    tom->process (output, { 512, 300, 64 });

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        int mismatches = 0;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto expected = i < latency ? 0.0f : input.getSample (c, i - latency);
            mismatches += output.getSample (c, i) != expected ? 1 : 0;
        }

        EXPECT_EQ (mismatches, 0);
    }

    bypass->setValue (0.0f);
    tom->flushParameters();
}

TEST_F (TomBundle, WithEveryModuleNeutralAnImpulseArrivesAtTheLatency)
{
    freshTom();

    // Switches of every module off; what has no switch set to do nothing. The high-pass always
    // runs, so it goes as low as the knobs allow (Floor, lowest tune): an impulse comes out as
    // nearly the same impulse.
    for (const auto* id : { "gateOn", "eqOn", "stickOn", "dynOn", "transOn", "revOn", "limOn", "satOn", "syncOn" })
        set (id, 0.0f);

    for (const auto* id : { "slam", "orgasm", "bleed", "tune" })
        set (id, 0.0f);

    set ("tomType", 1.0f);
    tom->flushParameters();
    // Ramps jump to their targets and every line starts empty.
    ASSERT_TRUE (tom->prepare (48000.0, 512));
    const auto latency = tom->getLatency();

    constexpr int at = 777;
    juce::AudioBuffer<float> buffer (2, at + latency + 4096);
    buffer.clear();
    buffer.setSample (0, at, 1.0f);
    buffer.setSample (1, at, 1.0f);
    tom->process (buffer);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        const auto* out = buffer.getReadPointer (c);
        const auto arrival = at + latency;

        EXPECT_LT (juce::FloatVectorOperations::findMinAndMax (out, arrival).getEnd(), 1.0e-6f);
        EXPECT_GT (juce::FloatVectorOperations::findMinAndMax (out, arrival).getStart(), -1.0e-6f);
        EXPECT_NEAR (out[arrival], 1.0f, 0.02f);

        const auto after = juce::FloatVectorOperations::findMinAndMax (out + arrival + 1, buffer.getNumSamples() - arrival - 1);
        EXPECT_LT (std::max (std::abs (after.getStart()), std::abs (after.getEnd())), 0.05f);
    }
}

TEST_F (TomBundle, NoiseAtEverySampleRateAndBlockSizeStaysFiniteAndNormal)
{
    struct Case { double sampleRate; int preparedBlock; std::vector<int> blocks; };

    const Case cases[] = {
        { 44100.0, 1024, { 64, 1024, 333, 512, 100 } },
        { 48000.0, 64, { 64, 17 } },
        { 48000.0, 1024, { 1024, 64, 700 } },
        { 96000.0, 1024, { 256, 1024, 64, 999 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of up to " + juce::String (c.preparedBlock));
        freshTom (c.sampleRate, c.preparedBlock);

        // Defaults first, then every knob that adds sound turned up, then silence for the tails.
        const auto part = (int) (0.3 * c.sampleRate);
        juce::AudioBuffer<float> buffer (2, part);

        fillNoise (buffer, 3);
        tom->process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        for (const auto* id : { "input", "orgasm", "kanava", "slam", "dynamite", "body", "florDepth", "stick",
                                "attack", "excite", "air", "america", "squeeze", "ratio", "satOn", "nasa" })
            set (id, 1.0f);

        set ("violence", 0.0f);
        set ("revGate", 0.1f);
        fillNoise (buffer, 4);
        tom->process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        buffer.clear();
        tom->process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

TEST_F (TomBundle, MigratesOldStates)
{
    struct Case { int versio; float revVolume; float excite; };

    // 0: a state from before the version was stored. The room moved from a 0..40 scale to
    // 0..100 in version 2; the excite scale changed everywhere but in version 3.
    const Case cases[] = { { 0, 50.0f, 52.0f }, { 1, 50.0f, 52.0f }, { 2, 10.0f, 52.0f }, { 3, 10.0f, 12.0f }, { 4, 10.0f, 12.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("versio " + juce::String (c.versio));
        auto tree = paramsTree ([] (const ParameterRow& row)
                                {
                                    const juce::String id (row.id);
                                    return id == "revVolume" ? juce::String ("10") : id == "excite" ? juce::String ("12") : juce::String();
                                });

        if (c.versio > 0)
            tree.setAttribute ("versio", c.versio);

        tom->loadPluginChunk (chunkOf (tree));
        EXPECT_NEAR (tom->getParameter ("revVolume"), c.revVolume / 100.0f, 1.0e-5f);
        EXPECT_NEAR (tom->getParameter ("excite"), c.excite / 100.0f, 1.0e-5f);
        EXPECT_NEAR (tom->getParameter ("tune"), normalised (rowOf ("tune"), 110.0f), 1.0e-5f);
    }
}
