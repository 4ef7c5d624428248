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
} // namespace processorstate
