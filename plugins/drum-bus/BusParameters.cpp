#include "plugins/drum-bus/BusProcessor.h"

namespace
{
struct Knob
{
    const char* id;
    const char* name;
    float min, max, step, skew, defaultValue;
    const char* unit;
};

struct Switch
{
    const char* id;
    const char* name;
    bool defaultValue;
};

// In the host's order: three runs of knobs with the two choices between them, then the switches.
const Knob knobsBeforeMode[] = {
    { "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, -3.89f, "dB" },
    { "floor", "Floor", 20.0f, 60.0f, 0.5f, 1.0f, 20.0f, "Hz" },
    { "sub", "Sub", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%" },
    { "swell", "Swell", 0.0f, 20.0f, 0.01f, 1.0f, 0.0f, "dB" },
    { "violence", "Violence", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%" },
    { "attack", "Attack", 0.5f, 30.0f, 0.1f, 0.5f, 0.5f, "ms" },
    { "release", "Release", 30.0f, 800.0f, 1.0f, 0.5f, 30.0f, "ms" },
};

const Knob knobsBeforeBdThru[] = {
    { "dist", "Dist", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%" },
    { "tame", "Tame", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB" },
    { "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.67f, "dB" },
    { "loud", "Loud", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%" },
};

const Knob knobsAfterBdThru[] = {
    { "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB" },
    { "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB" },
    { "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%" },
};

const Switch switches[] = {
    { "floorOn", "Floor", true },
    { "monoLowOn", "Mono Low", true },
    { "compOn", "Squash", false },
    { "distOn", "Dist", true },
    { "tameOn", "Tame", true },
    { "limOn", "Limiter", true },
    { "bypass", "Bypass", false },
    { "loudOn", "Loud", true },
    { "ameOn", "America", true },
};

template <size_t count>
void addKnobs (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const Knob (&knobs)[count])
{
    for (const auto& k : knobs)
        addFloatParameter (layout, k.id, k.name, juce::NormalisableRange<float> (k.min, k.max, k.step, k.skew),
                           k.unit, k.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout BusProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addKnobs (layout, knobsBeforeMode);
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              juce::StringArray { "Soft", "Hard", "Brit" }, 2));
    addKnobs (layout, knobsBeforeBdThru);
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "bdThru", 1 }, "BD Thru",
                                                              juce::StringArray { "Off", "Half", "Full" }, 0));
    addKnobs (layout, knobsAfterBdThru);

    for (const auto& s : switches)
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { s.id, 1 }, s.name, s.defaultValue));

    return layout;
}
