/*
 * Builds the bus's parameter layout from fourteen continuous controls, two choice lists and nine
 * on/off switches. Each is registered under the id that the processor's constructor and the editor
 * use to look it up.
 */
#include "plugins/drum-bus/BusProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout BusProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addFloatParameter (layout, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, -3.89f, "dB");
    addFloatParameter (layout, "floor", "Floor", 20.0f, 60.0f, 0.5f, 1.0f, 20.0f, "Hz");
    addFloatParameter (layout, "sub", "Sub", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "swell", "Swell", 0.0f, 20.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "violence", "Violence", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "attack", "Attack", 0.5f, 30.0f, 0.1f, 0.5f, 0.5f, "ms");
    addFloatParameter (layout, "release", "Release", 30.0f, 800.0f, 1.0f, 0.5f, 30.0f, "ms");
    // The choice index is cast to int and passed to squash.setMode in updateParameters, so the
    // order Soft, Hard, Brit is the index order that saved projects and the compressor depend on.
    addChoiceParameter (layout, "mode", "Mode", { "Soft", "Hard", "Brit" }, 2);
    addFloatParameter (layout, "dist", "Dist", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "tame", "Tame", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.67f, "dB");
    addFloatParameter (layout, "loud", "Loud", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    // Any index above 0 (Half or Full) latches the kick separator and its extra latency for the
    // life of the instance. Going back to Off does not undo the latch. The editor reads the same
    // value to decide what its readout shows.
    addChoiceParameter (layout, "bdThru", "BD Thru", { "Off", "Half", "Full" }, 0);
    addFloatParameter (layout, "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    addFloatParameter (layout, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // Each switch gates its module in updateParameters, which reads 0 for the module's amount
    // while the switch is off.
    addSwitchParameter (layout, "floorOn", "Floor", true);
    addSwitchParameter (layout, "monoLowOn", "Mono Low", true);
    addSwitchParameter (layout, "compOn", "Squash", false);
    addSwitchParameter (layout, "distOn", "Dist", true);
    addSwitchParameter (layout, "tameOn", "Tame", true);
    addSwitchParameter (layout, "limOn", "Limiter", true);
    // Bypass is not read into Values: the editor's BYPASS button is attached to it directly.
    addSwitchParameter (layout, "bypass", "Bypass", false);
    addSwitchParameter (layout, "loudOn", "Loud", true);
    addSwitchParameter (layout, "ameOn", "America", true);

    return layout;
}
