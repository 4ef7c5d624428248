/*
 * Wraps DrumProcessor around a caller-supplied parameter layout and answers every host-facing
 * override with nothing: no editor, no saved state, no chain processing. Tests reach any parameter
 * by its id through param. The free helpers build float, bool and choice parameters tagged with
 * version 1 of their ID, ready to add to a layout.
 */
#pragma once

#include "plugins/frame/DrumProcessor.h"

// The suite's processor frame around a made-up parameter tree and no chain, so kit components
// can be built and driven without a plug-in.
class ParameterHost : public DrumProcessor
{
public:
    explicit ParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : DrumProcessor (std::move (layout))
    {
    }

    const juce::String getName() const override { return "Kit"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Dereferences the lookup, so the id must be one the layout added. Tests move values through
    // the returned parameter's setValueNotifyingHost.
    juce::RangedAudioParameter& param (const juce::String& id) { return *parameters.getParameter (id); }

protected:
    void processChain (juce::AudioBuffer<float>&, int) override {}
};

// Layout helpers for made-up trees.
inline std::unique_ptr<juce::AudioParameterFloat> floatParam (const juce::String& id, float lo, float hi, float def)
{
    // The id doubles as the display name here; only choiceParam takes a separate name.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, lo, hi, def);
}

inline std::unique_ptr<juce::AudioParameterBool> boolParam (const juce::String& id, bool def)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, id, def);
}

inline std::unique_ptr<juce::AudioParameterChoice> choiceParam (const juce::String& id, const juce::String& name,
                                                               const juce::StringArray& choices, int def)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, def);
}
