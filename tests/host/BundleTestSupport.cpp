/*
 * Shared helpers for tests that drive plug-in bundles through BundleHost. A ParameterTable of rows
 * describes what a plug-in declares. Plain and normalised values are converted with the row's
 * range and skew, and tables become plug-in chunks as JUCE binary XML with one PARAM child per
 * row, which loadPluginChunk hands over. Seeded generators give noise, sines and a snare-like
 * track whose hit schedule can be recomputed without audio. play steps a host, and with alongside
 * a second host, through the same block spans. The expect functions build gtest checks on these
 * pieces.
 */
#include "tests/host/BundleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace bundletest
{
// Throws std::invalid_argument carrying the id when no row has it.
const ParameterRow& rowOf (const ParameterTable& table, const juce::String& id)
{
    for (const auto& row : table)
        if (id == row.id)
            return row;

    throw std::invalid_argument (id.toStdString());
}

// Maps plain to normalised as the proportion of the range raised to the skew; e.g. min 0, max 10,
// skew 0.5 and plain 2.5 give 0.25, then 0.5.
float normalised (const ParameterRow& row, float plain)
{
    const auto proportion = (plain - row.min) / (row.max - row.min);
    return row.skew == 1.0f ? proportion : std::pow (proportion, row.skew);
}

// Inverse of normalised: with the row above, 0.5 gives 10 * 0.5² = 2.5.
float plainAt (const ParameterRow& row, float normalisedValue)
{
    return row.min + (row.max - row.min) * std::pow (normalisedValue, 1.0f / row.skew);
}

// Picks a plain value away from the default, varied by index so rows differ. For non-number kinds
// it steps the default by one and wraps at max, e.g. default 2 and max 2 give 0. For numbers it
// takes 17% of the range plus 1.5% per index, snapped to the step grid from min, and moves three
// steps up if that lands within half a step of the default. E.g. min 0, max 100, step 1, index 2
// give 20.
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

// An absent valueOf, or one that returns an empty string for a row, stores that row's default; tag
// names the root element.
juce::XmlElement paramsTree (const ParameterTable& table,
                             const std::function<juce::String (const ParameterRow&)>& valueOf, const char* tag)
{
    juce::XmlElement tree (tag);

    for (const auto& row : table)
    {
        auto* child = tree.createNewChildElement ("PARAM");
        child->setAttribute ("id", row.id);
        const auto value = valueOf ? valueOf (row) : juce::String();
        child->setAttribute ("value", value.isNotEmpty() ? value : juce::String (row.defaultValue));
    }

    return tree;
}

// Wraps the XML in JUCE's binary XML form, the form getXmlFromBinary reads back.
juce::MemoryBlock chunkOf (const juce::XmlElement& tree)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (tree, chunk);
    return chunk;
}

// Reads a root attribute of the plug-in's saved chunk; the result is a void var when the chunk is
// not binary XML or lacks the attribute.
juce::var savedProperty (BundleHost& host, const char* name)
{
    const auto chunk = BundleHost::pluginChunkOf (host.saveState());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    if (xml == nullptr || ! xml->hasAttribute (name))
        return {};

    return xml->getStringAttribute (name);
}

// Deterministic per seed; samples before from are left as they are.
void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude, int from)
{
    juce::Random random (seed);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

// Returns an empty string when every sample is finite and not subnormal, otherwise the place and
// value of the first bad one, scanning channel by channel.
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

std::vector<float> noise (int numSamples, int seed, float amplitude)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples);

    for (auto& sample : x)
        sample = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return x;
}

// Fixed at 48 kHz: a noise bed, then from 0.5 s a hit at each start, spaced by spacings in turn,
// so spacings must not be empty. Each hit lasts up to 4800 samples (0.1 s): a 30 ms exponential
// decay over half noise and half a 190 Hz sine, at a random level of 0.4 to 0.8. Hits are added
// onto the bed and cut at the end of the track.
std::vector<float> snareTrack (int numSamples, int seed, float bedLevel, const std::vector<int>& spacings)
{
    constexpr double fs = 48000.0;
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples);

    for (auto& sample : x)
        sample = bedLevel * (2.0f * random.nextFloat() - 1.0f);

    size_t k = 0;

    for (int hit = (int) (0.5 * fs); hit < numSamples; hit += spacings[k++ % spacings.size()])
    {
        const float level = 0.4f + 0.4f * random.nextFloat();

        for (int i = 0; i < 4800 && hit + i < numSamples; ++i)
        {
            const auto t = (float) i / (float) fs;
            const auto body = std::sin (2.0f * juce::MathConstants<float>::pi * 190.0f * t);
            const auto wires = 2.0f * random.nextFloat() - 1.0f;
            x[(size_t) (hit + i)] += level * std::exp (-t / 0.03f) * (0.5f * wires + 0.5f * body);
        }
    }

    return x;
}

// Repeats snareTrack's schedule without drawing random numbers, so given the same spacings the
// starts line up with that track's hits.
std::vector<int> snareHitStarts (int numSamples, const std::vector<int>& spacings)
{
    std::vector<int> starts;
    size_t k = 0;
    for (int hit = (int) (0.5 * 48000.0); hit < numSamples; hit += spacings[k++ % spacings.size()])
        starts.push_back (hit);
    return starts;
}

std::vector<float> sine (int numSamples, double frequency, float amplitude, double sampleRate)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    return x;
}

// Returns the delay in lo..hi that maximises the correlation sum of out[i] * in[i - d] over
// from..to. Starting at max(from, d) keeps in's index from going below zero when from is not
// negative. Ties keep the smaller delay because only a strictly larger sum replaces the best.
int bestDelay (const float* out, const float* in, int from, int to, int lo, int hi)
{
    int best = lo;
    double bestSum = -1.0e300;

    for (int d = lo; d <= hi; ++d)
    {
        double sum = 0.0;

        for (int i = std::max (from, d); i < to; ++i)
            sum += (double) out[i] * (double) in[i - d];

        if (sum > bestSum)
        {
            bestSum = sum;
            best = d;
        }
    }

    return best;
}

// A negative to means the end of the buffer. Block lengths cycle through blocks and are cut at to,
// but are not clamped to the prepared size. The position is read before processing, so before and
// after both receive the position of the block being processed.
void play (BundleHost& host, juce::AudioBuffer<float>& buffer, const std::vector<int>& blocks, const Party& before,
           const Party& after, int from, int to)
{
    to = to < 0 ? buffer.getNumSamples() : to;
    size_t next = 0;

    for (int start = from; start < to;)
    {
        const int length = std::min (blocks[next++ % blocks.size()], to - start);
        const auto pos = host.getTimelinePosition();

        if (before)
            before (pos, start, length);

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        host.processBlock (view);

        if (after)
            after (pos, start, length);

        start += length;
    }
}

// The returned callback processes the same span of otherBuffer on the other host; it holds
// references, so both must outlive it.
Party alongside (BundleHost& other, juce::AudioBuffer<float>& otherBuffer)
{
    return [&other, &otherBuffer] (juce::int64, int start, int length)
    {
        juce::AudioBuffer<float> view (otherBuffer.getArrayOfWritePointers(), otherBuffer.getNumChannels(), start, length);
        other.processBlock (view);
    };
}

// Sum of squares of channel 0 only, over from..to-1.
double energyOf (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double energy = 0.0;
    for (int i = from; i < to; ++i)
        energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    return energy;
}

// Each call returns a start 10,000,000 samples beyond the last (7,000,000, then 17,000,000, …), so
// timelines of successive tests do not overlap.
juce::int64 freshTimelineStretch()
{
    static juce::int64 next = 7'000'000;
    const auto start = next;
    next += 10'000'000;
    return start;
}

// Failures are non-fatal EXPECTs, so the caller may get null back and must check.
std::unique_ptr<BundleHost> loadPrepared (const char* pluginTarget, double sampleRate, int blockSize)
{
    juce::String error;
    auto host = BundleHost::load (bundleFile (pluginTarget), error);
    EXPECT_NE (host, nullptr) << "cannot load " << pluginTarget << ": " << error;
    if (host != nullptr)
    {
        EXPECT_TRUE (host->prepare (sampleRate, blockSize)) << pluginTarget << ": the latency never reached the host";
    }
    return host;
}

// The final prepare releases and prepares again with the defaults in place. Its result tells
// whether the latency reported under the defaults reached the host.
bool resetToDefaults (BundleHost& host, double sampleRate, int blockSize)
{
    // Parameter changes reach a prepared instance only.
    if (! host.isPrepared())
        host.prepare (sampleRate, blockSize);

    for (auto* parameter : host.getInstance().getParameters())
        parameter->setValue (parameter->getDefaultValue());

    host.flushParameters();
    return host.prepare (sampleRate, blockSize);
}

//==============================================================================
void expectParameterTable (BundleHost& host, const ParameterTable& table)
{
    const auto infos = host.describeParameters();
    // Rows are matched to host parameters by position, so the table must list them in the
    // plug-in's order.
    ASSERT_EQ (infos.size(), table.size()) << "the host sees parameters the plug-in did not declare";

    const auto defaultSteps = juce::AudioProcessor::getDefaultNumParameterSteps();

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        const auto& info = infos[i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (info.id, BundleHost::vst3IdOf (row.id));
        EXPECT_EQ (info.name, row.name);
        EXPECT_EQ (info.label, row.unit);
        EXPECT_NEAR (info.defaultValue, normalised (row, row.defaultValue), 1.0e-5f);
        EXPECT_EQ (info.isBypass, juce::String (row.id) == "bypass");

        auto* parameter = host.getInstance().getParameters()[(int) i];

        switch (row.kind)
        {
            case Kind::choice:
            {
                // A choice row has two or three entries; a null third entry means two. Three
                // choices put the middle one at normalised 0.5.
                const int count = row.choices[2] != nullptr ? 3 : 2;
                EXPECT_EQ (info.numSteps, count);
                EXPECT_EQ (info.minText, row.choices[0]);
                if (count == 3)
                {
                    EXPECT_EQ (parameter->getText (0.5f, 64), row.choices[1]);
                }
                EXPECT_EQ (info.maxText, row.choices[count - 1]);
                break;
            }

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

// Sets every parameter to a value away from its default and flushes it to the processor. It then
// loads the saved state into the other instance and compares normalised values and displayed
// texts, position by position.
void expectStateGivesAnotherInstanceTheSameValues (BundleHost& host, BundleHost& other, const ParameterTable& table)
{
    std::vector<float> expected;

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        expected.push_back (normalised (row, otherPlainValue (row, (int) i)));
        ASSERT_TRUE (host.setParameter (row.id, expected.back())) << row.id;
    }

    host.flushParameters();
    other.loadState (host.saveState());

    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (table[i].id);
        auto* restored = other.getInstance().getParameters()[(int) i];
        EXPECT_NEAR (restored->getValue(), expected[i], 1.0e-5f);
        EXPECT_EQ (restored->getCurrentValueAsText(), host.getInstance().getParameters()[(int) i]->getCurrentValueAsText());
    }
}

void expectForeignStatesChangeNothing (BundleHost& host, const ParameterTable& table)
{
    // Start from a restored state away from every default, so a reset would show.
    int index = 0;
    // index advances with each row, so each gets a different non-default value.
    const auto saved = paramsTree (table, [&index] (const ParameterRow& row)
                                   { return juce::String (otherPlainValue (row, index++)); });
    host.loadPluginChunk (chunkOf (saved));
    const auto before = host.getParameterValues();
    // Checks the second row only, so the table needs at least two rows.
    ASSERT_NE (before[1], normalised (table[1], table[1].defaultValue));

    juce::MemoryBlock garbage (3000);
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());

    auto valid = chunkOf (paramsTree (table));
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);

    const auto plainXml = paramsTree (table).toString();
    juce::MemoryBlock unwrapped (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8());

    // Each of these must be rejected whole: a wrong root tag, random bytes, the first half of a
    // valid chunk, and valid XML lacking the binary wrapping.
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

// The bypass must be the parameter the plug-in calls "bypass", and the latency must be positive.
// Bypassed output must then equal the input delayed exactly by the latency, with zeros before it,
// across uneven blocks. Bypass is switched off and flushed at the end so later checks start
// unbypassed.
void expectBypassIsTheInputAtTheLatency (BundleHost& host)
{
    auto* bypass = host.getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bypass, host.findParameter ("bypass")) << "the host bypasses through another parameter";

    const auto latency = host.getLatency();
    ASSERT_GT (latency, 0);

    bypass->setValue (1.0f);

    // Three latencies plus 123 samples, so the output covers several delays and ends partway
    // through a block.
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
void expectDescription (BundleHost& host, const juce::String& name)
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

void expectLatenciesAndTail (BundleHost& host, const std::vector<LatencyCase>& cases, double tailSeconds)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        ASSERT_TRUE (host.prepare (c.sampleRate, c.blockSize)) << "the latency never reached the host";
        EXPECT_EQ (host.getLatency(), c.latency);
        EXPECT_NEAR (host.getTailSeconds(), tailSeconds, 1.0e-6);
    }
}

// One case per row with versio 4, plus the given older-state cases. Each stores "nan" for one
// parameter and defaults elsewhere, then checks that noise processed afterwards stays finite and
// normal. A versio of 0 or less leaves the attribute out; the seed changes per case.
void expectNaNStatesNeverHeard (BundleHost& host, const ParameterTable& table,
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

// An impulse at sample 777 on both channels must appear, within tolerance, latency samples later.
// Everything before it must stay within ±1e-6, and everything after it below afterLimit in
// magnitude. E.g. latency 100 puts the arrival at 877 in a 4973-sample buffer.
void expectImpulseAtTheLatency (BundleHost& host, float tolerance, float afterLimit)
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

        // The minimum and maximum are taken over samples 0..arrival-1 only.
        EXPECT_LT (juce::FloatVectorOperations::findMinAndMax (out, arrival).getEnd(), 1.0e-6f);
        EXPECT_GT (juce::FloatVectorOperations::findMinAndMax (out, arrival).getStart(), -1.0e-6f);
        EXPECT_NEAR (out[arrival], 1.0f, tolerance);

        const auto after = juce::FloatVectorOperations::findMinAndMax (out + arrival + 1, buffer.getNumSamples() - arrival - 1);
        EXPECT_LT (std::max (std::abs (after.getStart()), std::abs (after.getEnd())), afterLimit);
    }
}

void expectNoiseStaysFiniteAndNormal (BundleHost& host, const std::vector<NoiseCase>& cases,
                                      const std::function<void (double, int)>& fresh,
                                      const std::function<void()>& turnUp)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of up to " + juce::String (c.preparedBlock));
        fresh (c.sampleRate, c.preparedBlock);

        // 0.3 s of audio, e.g. 14400 samples at 48 kHz.
        const auto part = (int) (0.3 * c.sampleRate);
        juce::AudioBuffer<float> buffer (2, part);

        fillNoise (buffer, 3);
        host.process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        turnUp();
        fillNoise (buffer, 4);
        host.process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");

        // Silence after loud noise lets decaying state show as subnormal output.
        buffer.clear();
        host.process (buffer, c.blocks);
        EXPECT_EQ (firstBadSample (buffer), "");
    }
}

// Each case stores only the listed plain values, with defaults elsewhere, and an optional versio.
// It then expects the loaded parameters to hold the given plain values, compared in normalised
// form.
void expectMigrations (BundleHost& host, const ParameterTable& table, const std::vector<MigrationCase>& cases,
                       float tolerance)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("versio " + juce::String (c.versio));
        auto tree = paramsTree (table, [&c] (const ParameterRow& row)
                                {
                                    for (const auto& [id, value] : c.stored)
                                        if (juce::String (id) == row.id)
                                            return juce::String (value);
                                    return juce::String();
                                });

        if (c.versio > 0)
            tree.setAttribute ("versio", c.versio);

        host.loadPluginChunk (chunkOf (tree));
        for (const auto& [id, plain] : c.expected)
            EXPECT_NEAR (host.getParameter (id), normalised (rowOf (table, id), plain), tolerance) << id;
    }
}

void applySettings (BundleHost& host, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        EXPECT_TRUE (host.setParameter (id, value)) << id;
}

// Starts from the instance's own saved chunk and overrides root attributes and the value of the
// PARAM child with each given id. An id with no such child fails the test and is skipped.
juce::MemoryBlock projectStateOf (BundleHost& host, const std::vector<std::pair<const char*, juce::var>>& properties,
                                  const std::vector<std::pair<const char*, float>>& plainValues)
{
    const auto chunk = BundleHost::pluginChunkOf (host.saveState());
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr)
    {
        ADD_FAILURE() << "the instance saved no state";
        return {};
    }

    for (const auto& [name, value] : properties)
        xml->setAttribute (name, value.toString());

    for (const auto& [id, value] : plainValues)
    {
        auto* child = xml->getChildByAttribute ("id", id);
        EXPECT_NE (child, nullptr) << id;
        if (child != nullptr)
            child->setAttribute ("value", (double) value);
    }

    return chunkOf (*xml);
}

void expectOnlyTheEntryPointsExported (const juce::String& bundleTarget, const juce::String& productName)
{
    // The library path follows the VST3 bundle layout for x86-64 Linux, so the check applies only
    // to such bundles.
    const auto library = bundleFile (bundleTarget).getChildFile ("Contents/x86_64-linux/" + productName + ".so");
    ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();

    juce::ChildProcess readelf;
    ASSERT_TRUE (readelf.start (juce::StringArray { "readelf", "--dyn-syms", "--wide", library.getFullPathName() }));
    const auto table = readelf.readAllProcessOutput();
    ASSERT_EQ (readelf.getExitCode(), 0u);

    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (table))
    {
        juce::StringArray words;
        for (const auto& f : juce::StringArray::fromTokens (line, " ", ""))
            if (f.isNotEmpty())
                words.add (f);
        // readelf rows have eight columns (Num, Value, Size, Type, Bind, Vis, Ndx, Name). Header
        // lines and unnamed symbols have fewer words and are skipped, and UND in Ndx marks an
        // imported symbol.
        if (words.size() < 8 || words[6] == "UND")
            continue;
        EXPECT_NE (words[4], "UNIQUE") << line;
        if (words[4] == "GLOBAL" || words[4] == "WEAK")
            exported.add (words[7]);
    }
    // Sorting case-sensitively gives the order of the expected string.
    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");
}

void expectEditorOpensAndClosesWhileAudioRuns (const juce::String& bundleTarget, int width, int height,
                                               const std::function<void (BundleHost&, int round)>& whileOpen)
{
    juce::String error;
    auto host = BundleHost::load (bundleFile (bundleTarget), error);
    ASSERT_NE (host, nullptr) << error;
    // A fresh instance at 48 kHz with 256-sample blocks.
    ASSERT_TRUE (host->prepare (48000.0, 256));
    host->startAudioThread();

    // Twice over: a second window of the same instance must find nothing left of the first.
    for (int round = 0; round < 2; ++round)
    {
        auto* editor = host->openEditor();
        ASSERT_NE (editor, nullptr);

        // The plug-in's own window size reaches the host.
        EXPECT_EQ (editor->getWidth(), width) << round;
        EXPECT_EQ (editor->getHeight(), height) << round;

        if (whileOpen)
            whileOpen (*host, round);

        // Its timers (meter, lamps, input status, SUPER EASY view) run against the audio thread.
        const int before = host->getAudioBlocksProcessed();
        BundleHost::pumpMessages (400);
        // At real-time pace 400 ms is about 75 blocks of 256 at 48 kHz, so more than 10 means the
        // audio thread kept running while the editor was open.
        EXPECT_GT (host->getAudioBlocksProcessed(), before + 10);

        host->closeEditor();
        BundleHost::pumpMessages (50);
    }

    // The audio goes on after the window closed.
    const int before = host->getAudioBlocksProcessed();
    BundleHost::pumpMessages (200);
    // 200 ms is about 37 blocks at this pace; more than 5 is required.
    EXPECT_GT (host->getAudioBlocksProcessed(), before + 5);
    host->stopAudioThread();
}
} // namespace bundletest
