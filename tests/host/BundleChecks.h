#pragma once

// The checks every plug-in bundle passes as a DAW sees it, and the fixture that shares one loaded
// instance among the tests of a suite. The plug-ins' bundle tests call them with their own tables.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"
#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bundletest
{
// One instance of the bundle of Plugin::target, loaded once for the suite and shared by its tests.
template <typename Plugin>
class SharedBundle : public ::testing::Test
{
protected:
    static std::unique_ptr<BundleHost> load (juce::String& error)
    {
        return BundleHost::load (bundleFile (Plugin::target), error);
    }

    static void SetUpTestSuite() { host = load (loadError); }
    static void TearDownTestSuite() { host.reset(); }

    void SetUp() override
    {
        if (host == nullptr)
            GTEST_FAIL() << "cannot load " << Plugin::target << ": " << loadError;
    }

    // The shared instance back at its defaults, freshly prepared: nothing of an earlier test
    // sounds on.
    static void fresh (double sampleRate = 48000.0, int blockSize = 512)
    {
        if (! host->isPrepared())
            host->prepare (sampleRate, blockSize);

        for (auto* parameter : host->getInstance().getParameters())
            parameter->setValue (parameter->getDefaultValue());

        host->flushParameters();
        ASSERT_TRUE (host->prepare (sampleRate, blockSize)) << "the latency never reached the host";
    }

    static void set (const char* id, float normalisedValue)
    {
        ASSERT_TRUE (host->setParameter (id, normalisedValue)) << id;
    }

    static inline std::unique_ptr<BundleHost> host;
    static inline juce::String loadError;
};

inline void expectDescription (BundleHost& host, const juce::String& name)
{
    const auto& description = host.getDescription();
    EXPECT_EQ (description.name, name);
    EXPECT_EQ (description.category, "Fx|Drums");
    EXPECT_EQ (description.version, "1.4.9");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (host.getInstance().getName(), name);
    EXPECT_EQ (host.getInstance().getTotalNumInputChannels(), 2);
    EXPECT_EQ (host.getInstance().getTotalNumOutputChannels(), 2);
}

inline void expectParameterTable (BundleHost& host, const ParameterTable& table)
{
    const auto infos = host.describeParameters();
    ASSERT_EQ (infos.size(), table.size()) << "the host sees parameters the plug-in did not declare";

    const auto defaultSteps = juce::AudioProcessor::getDefaultNumParameterSteps();

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        const auto& info = infos[i];
        auto* parameter = host.getInstance().getParameters()[(int) i];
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
                EXPECT_EQ (parameter->getText (0.5f, 64), row.choices[1]);
                EXPECT_EQ (info.maxText, row.choices[2]);
                break;

            case Kind::toggle:
                EXPECT_EQ (info.numSteps, 2);
                EXPECT_TRUE (info.discrete);
                break;

            case Kind::number:
                EXPECT_EQ (info.numSteps, defaultSteps);
                EXPECT_NEAR (info.minText.getFloatValue(), row.min, 1.0e-4f);
                EXPECT_NEAR (info.maxText.getFloatValue(), row.max, 1.0e-4f);
                // The middle of the knob shows where the skew puts it.
                EXPECT_NEAR (parameter->getText (0.5f, 64).getFloatValue(), plainAt (row, 0.5f), row.step * 0.51f);
                break;
        }
    }
}

struct LatencyCase
{
    double sampleRate;
    int blockSize;
    int latency;
};

// Every prepare changes the latency, so each one has to reach the host on its own.
inline void expectLatenciesAndTail (BundleHost& host, const std::vector<LatencyCase>& cases, double tailSeconds)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        ASSERT_TRUE (host.prepare (c.sampleRate, c.blockSize)) << "the latency never reached the host";
        EXPECT_EQ (host.getLatency(), c.latency);
        EXPECT_NEAR (host.getTailSeconds(), tailSeconds, 1.0e-6);
    }
}

// Every parameter away from its default, saved, and loaded into a new instance of the bundle.
inline void expectStateRoundTrip (BundleHost& host, const ParameterTable& table,
                                  const std::function<std::unique_ptr<BundleHost> (juce::String&)>& loadOther)
{
    std::vector<float> expected;

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        expected.push_back (normalised (row, otherPlainValue (row, (int) i)));
        ASSERT_TRUE (host.setParameter (row.id, expected.back())) << row.id;
    }

    host.flushParameters();
    const auto state = host.saveState();

    juce::String error;
    auto other = loadOther (error);
    ASSERT_NE (other, nullptr) << error;
    other->loadState (state);

    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (table[i].id);
        auto* restored = other->getInstance().getParameters()[(int) i];
        EXPECT_NEAR (restored->getValue(), expected[i], 1.0e-5f);
        EXPECT_EQ (restored->getCurrentValueAsText(), host.getInstance().getParameters()[(int) i]->getCurrentValueAsText());
    }
}

inline void expectForeignStatesIgnored (BundleHost& host, const ParameterTable& table)
{
    // Start from a restored state away from every default, so a reset would show.
    int index = 0;
    const auto saved = paramsTree (table, [&index] (const ParameterRow& row)
                                   { return juce::String (otherPlainValue (row, index++)); });
    host.loadPluginChunk (chunkOf (saved));
    const auto before = host.getParameterValues();
    ASSERT_NE (before[1], normalised (table[1], table[1].defaultValue));

    juce::MemoryBlock garbage (3000);
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());

    auto valid = chunkOf (paramsTree (table));
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);

    const auto plainXml = paramsTree (table).toString();
    juce::MemoryBlock unwrapped (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8());

    const std::pair<const char*, juce::MemoryBlock> rejected[] = {
        { "another type", chunkOf (paramsTree (table, {}, "SETTINGS")) },
        { "random bytes", garbage },
        { "truncated", truncated },
        { "XML without the binary wrapping", unwrapped },
    };

    for (const auto& [what, chunk] : rejected)
    {
        SCOPED_TRACE (what);
        host.loadPluginChunk (chunk);
        EXPECT_EQ (host.getParameterValues(), before);
    }
}

// A NaN stored for each parameter of a current state, and for each (id, versio) an old state
// still converts, is never heard.
inline void expectNaNStatesNeverHeard (BundleHost& host, const ParameterTable& table,
                                       const std::vector<std::pair<juce::String, int>>& oldStateCases)
{
    std::vector<std::pair<juce::String, int>> cases;

    for (const auto& row : table)
        cases.emplace_back (row.id, 4);

    cases.insert (cases.end(), oldStateCases.begin(), oldStateCases.end());

    juce::AudioBuffer<float> buffer (2, 4096);
    int seed = 0;

    for (const auto& [poisoned, versio] : cases)
    {
        SCOPED_TRACE (poisoned + ", versio " + juce::String (versio));

        auto tree = paramsTree (table, [&poisoned = poisoned] (const ParameterRow& row)
                                { return poisoned == row.id ? juce::String ("nan") : juce::String(); });

        if (versio > 0)
            tree.setAttribute ("versio", versio);

        host.loadPluginChunk (chunkOf (tree));

        fillNoise (buffer, ++seed);
        host.process (buffer);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

inline void expectBypassDelaysByTheLatency (BundleHost& host)
{
    auto* bypass = host.getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bypass, host.findParameter ("bypass")) << "the host bypasses through another parameter";

    const auto latency = host.getLatency();
    ASSERT_GT (latency, 0);

    bypass->setValue (1.0f);

    juce::AudioBuffer<float> input (2, latency * 3 + 123);
    fillNoise (input, 11);
    juce::AudioBuffer<float> output (input);
    host.process (output, { 512, 300, 64 });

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
    host.flushParameters();
}

// With every module neutral (as the caller set it, freshly prepared) an impulse comes out as
// nearly the same impulse, exactly the latency later.
inline void expectImpulseAtTheLatency (BundleHost& host, float tolerance, float afterLimit)
{
    const auto latency = host.getLatency();

    constexpr int at = 777;
    juce::AudioBuffer<float> buffer (2, at + latency + 4096);
    buffer.clear();
    buffer.setSample (0, at, 1.0f);
    buffer.setSample (1, at, 1.0f);
    host.process (buffer);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        const auto* out = buffer.getReadPointer (c);
        const auto arrival = at + latency;

        EXPECT_LT (juce::FloatVectorOperations::findMinAndMax (out, arrival).getEnd(), 1.0e-6f);
        EXPECT_GT (juce::FloatVectorOperations::findMinAndMax (out, arrival).getStart(), -1.0e-6f);
        EXPECT_NEAR (out[arrival], 1.0f, tolerance);

        const auto after = juce::FloatVectorOperations::findMinAndMax (out + arrival + 1, buffer.getNumSamples() - arrival - 1);
        EXPECT_LT (std::max (std::abs (after.getStart()), std::abs (after.getEnd())), afterLimit);
    }
}

struct NoiseCase
{
    double sampleRate;
    int preparedBlock;
    std::vector<int> blocks;
};

// For each case: noise at the defaults, noise with what turnUp sets, then silence for the tails;
// nothing that comes out is NaN, infinite or subnormal.
inline void expectNoiseStaysFiniteAndNormal (BundleHost& host, const std::vector<NoiseCase>& cases,
                                             const std::function<void (double, int)>& fresh,
                                             const std::function<void()>& turnUp)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of up to " + juce::String (c.preparedBlock));
        fresh (c.sampleRate, c.preparedBlock);

        const auto part = (int) (0.3 * c.sampleRate);
        juce::AudioBuffer<float> buffer (2, part);

        fillNoise (buffer, 3);
        host.process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        turnUp();
        fillNoise (buffer, 4);
        host.process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        buffer.clear();
        host.process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

// Seven bundles share one host process: a bundle may export only its VST3 entry points, and no
// GNU_UNIQUE symbol, which the dynamic linker would merge across bundles and which keeps a bundle
// from ever unloading.
inline void expectOnlyTheEntryPointsExported (const juce::String& target, const juce::String& productName)
{
    const auto library = bundleFile (target).getChildFile ("Contents/x86_64-linux/" + productName + ".so");
    ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();

    bool unique = true;
    const auto exported = exportedSymbols (library, unique);
    EXPECT_FALSE (unique);
    EXPECT_EQ (exported.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");
}
} // namespace bundletest
