#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>

// What an in-process test does to a processor as a host would: its saved state as a tree and a
// tree handed back to it, automation, and audio in host blocks.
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

// Runs [0, length) of the channels through the processor in place, in host blocks of blockSize
// samples; beforeBlock, when given, runs ahead of each block with its first sample and length.
inline void runInBlocks (juce::AudioProcessor& processor, float* const* channels, int numChannels, int length,
                         int blockSize, const std::function<void (int start, int n)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        if (beforeBlock)
            beforeBlock (start, n);
        jassert (numChannels <= 2);
        float* pointers[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
        juce::AudioBuffer<float> buffer (pointers, numChannels, n);
        processor.processBlock (buffer, midi);
    }
}
} // namespace processorstate
