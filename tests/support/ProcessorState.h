#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor's saved state as a tree, and a tree handed back to it, as a host's save and load do.
namespace processorstate
{
inline juce::ValueTree saved (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

inline void load (juce::AudioProcessor& processor, const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Sets a parameter to a plain value, as the host's automation does; false when the id is unknown.
inline bool setPlain (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    auto* p = parameters.getParameter (id);
    if (p == nullptr)
        return false;
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    return true;
}
} // namespace processorstate
