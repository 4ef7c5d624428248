/*
 * Registers the hi-hat's parameters under the ids that the chain and the editor look up: first the
 * continuous controls with range, default and unit, then the on/off switches.
 */
#include "plugins/hihat-cymbal/HihatProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout HihatProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addFloatParameter (layout, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    // The chain treats values below 20.5 Hz as Cut out, so only the very bottom of this 20 to 800
    // range takes the high-pass out of the signal.
    addFloatParameter (layout, "cut", "Cut", 20.0f, 800.0f, 1.0f, 0.6766f, 300.0f, "Hz");
    addFloatParameter (layout, "scoop", "Arizona", 0.0f, 18.0f, 0.01f, 1.0f, 5.0f, "dB");
    addFloatParameter (layout, "scoopWide", "Arizona Width", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloatParameter (layout, "rise", "Rise", 0.0f, 12.0f, 0.01f, 1.0f, 1.5f, "dB");
    addFloatParameter (layout, "air", "Air", 0.0f, 10.0f, 0.01f, 1.0f, 2.0f, "dB");
    addFloatParameter (layout, "drive", "Drive", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "harsh", "Harsh", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    addFloatParameter (layout, "sizzle", "Sizzle", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "wash", "Wash", 0.0f, 8.0f, 0.01f, 1.0f, 1.5f, "dB");
    addFloatParameter (layout, "duckSnare", "Duck Snare", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    addFloatParameter (layout, "duckRel", "Duck Release", 30.0f, 800.0f, 1.0f, 0.5f, 120.0f, "ms");
    addFloatParameter (layout, "stick", "Stick", 0.0f, 100.0f, 0.1f, 1.0f, 15.0f, "%");
    addFloatParameter (layout, "open", "Open", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "glue", "Glue", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "nevada", "Nevada", 0.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%");
    // Eight links, 1 to 8, matching the slots the satellite receivers accept.
    addFloatParameter (layout, "satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    addFloatParameter (layout, "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    // The chain reads Mix only while limOn is on; with Out switched off it runs fully wet.
    addFloatParameter (layout, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");

    // A transmitter has no amount and no Listen: there is no choice parameter.
    addSwitchParameter (layout, "eqOn", "EQ", true);
    addSwitchParameter (layout, "gritOn", "Grit", false);
    addSwitchParameter (layout, "duckOn", "Duck", true);
    addSwitchParameter (layout, "transOn", "Stick", true);
    addSwitchParameter (layout, "glueOn", "Glue", true);
    // On by default, so a new instance transmits on slot 1 until told otherwise.
    addSwitchParameter (layout, "satOn", "Satellite", true);
    addSwitchParameter (layout, "syncOn", "Sync", true);
    addSwitchParameter (layout, "limOn", "Limiter", true);
    addSwitchParameter (layout, "bypass", "Bypass", false);
    addSwitchParameter (layout, "shineOn", "Shine", true);
    addSwitchParameter (layout, "tameOn", "Tame", true);
    addSwitchParameter (layout, "ameOn", "America", true);
    // Nevada's switch leaves its tamer in the path, since the chain runs it whatever the switches.
    addSwitchParameter (layout, "nevadaOn", "Nevada On", true);

    return layout;
}
