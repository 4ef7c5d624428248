#pragma once

// What the plug-ins' bundle tests share: their parameter tables as the host should see them,
// states built from those tables, test signals and checks on what comes out.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bundletest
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

// In the host's parameter order.
using ParameterTable = std::vector<ParameterRow>;

inline const ParameterRow& rowOf (const ParameterTable& table, const juce::String& id)
{
    for (const auto& row : table)
        if (id == row.id)
            return row;

    throw std::invalid_argument (id.toStdString());
}

inline float normalised (const ParameterRow& row, float plain)
{
    const auto proportion = (plain - row.min) / (row.max - row.min);
    return row.skew == 1.0f ? proportion : std::pow (proportion, row.skew);
}

inline float plainAt (const ParameterRow& row, float normalisedValue)
{
    return row.min + (row.max - row.min) * std::pow (normalisedValue, 1.0f / row.skew);
}

// A legal value away from the default, different for every parameter.
inline float otherPlainValue (const ParameterRow& row, int index)
{
    if (row.kind != Kind::number)
        return std::fmod (row.defaultValue + 1.0f, row.max + 1.0f);

    const auto wanted = row.min + (row.max - row.min) * (0.17f + 0.015f * (float) index);
    auto value = row.min + std::round ((wanted - row.min) / row.step) * row.step;

    if (std::abs (value - row.defaultValue) < row.step * 0.5f)
        value += row.step * 3.0f;

    return value;
}

// A "PARAMS" tree as a plug-in keeps it, every parameter at its default unless overridden.
inline juce::XmlElement paramsTree (const ParameterTable& table,
                                    const std::function<juce::String (const ParameterRow&)>& valueOf = {},
                                    const char* tag = "PARAMS")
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

inline juce::MemoryBlock chunkOf (const juce::XmlElement& tree)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (tree, chunk);
    return chunk;
}

// The plug-in's own state as XML; null when it is not binary-wrapped XML.
inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& pluginChunk)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginChunk.getData(), (int) pluginChunk.getSize());
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f, int from = 0)
{
    juce::Random random (seed);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

// The first sample that is NaN, infinite or subnormal, as text; empty when there is none.
inline juce::String firstBadSample (const juce::AudioBuffer<float>& buffer)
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

// The dynamic symbols a shared library defines and exports, sorted, as readelf lists them; sets
// unique when any of them is GNU_UNIQUE. Empty when readelf fails.
inline juce::StringArray exportedSymbols (const juce::File& library, bool& unique)
{
    unique = false;
    juce::ChildProcess readelf;
    if (! readelf.start (juce::StringArray { "readelf", "--dyn-syms", "--wide", library.getFullPathName() }))
        return {};
    const auto table = readelf.readAllProcessOutput();
    if (readelf.getExitCode() != 0)
        return {};

    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (table))
    {
        juce::StringArray words;
        for (const auto& f : juce::StringArray::fromTokens (line, " ", ""))
            if (f.isNotEmpty())
                words.add (f);
        if (words.size() < 8 || words[6] == "UND")
            continue;
        unique = unique || words[4] == "UNIQUE";
        if (words[4] == "GLOBAL" || words[4] == "WEAK")
            exported.add (words[7]);
    }
    exported.sort (false);
    return exported;
}
} // namespace bundletest
