/*
 * Declares the snare bottom's parameters in order: floats with bounds, a default in the
 * second-last place and a unit, one choice, and on/off switches. The ids are what the processor's
 * values and the editor's panels, hover rules and help texts look up, and saved state is keyed by
 * them, so an id must stay fixed once in use.
 */
#include "plugins/snare-bottom/BottomProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout BottomProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;

    // Every float default lies inside its range; glueAtk starts at its lowest value, and mix and
    // satAmount at their highest.
    addFloatParameter (l, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (l, "cut", "Cut", 60.0f, 600.0f, 1.0f, 0.5f, 140.0f, "Hz");
    addFloatParameter (l, "eq500", "500", -12.0f, 9.0f, 0.01f, 1.0f, -2.0f, "dB");
    addFloatParameter (l, "eq1k", "1K", -6.0f, 12.0f, 0.01f, 1.0f, 2.0f, "dB");
    addFloatParameter (l, "eq2k", "2K", -6.0f, 12.0f, 0.01f, 1.0f, 2.0f, "dB");
    addFloatParameter (l, "eq4k", "4K", -6.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (l, "air", "Air", 0.0f, 18.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (l, "sizzle", "Sizzle", 0.0f, 100.0f, 0.1f, 1.0f, 15.0f, "%");
    addFloatParameter (l, "overhead", "Overhead", 0.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%");
    addFloatParameter (l, "tube", "Tube", 0.0f, 100.0f, 0.1f, 1.0f, 20.0f, "%");
    addFloatParameter (l, "gateThr", "Gate", 0.0f, 40.0f, 0.1f, 1.0f, 14.0f, "dB alle huipun");
    addFloatParameter (l, "gateTail", "Tail", 20.0f, 600.0f, 1.0f, 0.6f, 140.0f, "ms");
    addFloatParameter (l, "gateRange", "Range", 0.0f, 40.0f, 0.1f, 1.0f, 18.0f, "dB");
    addFloatParameter (l, "gateRatio", "Ratio", 1.5f, 10.0f, 0.01f, 1.0f, 4.0f, ":1");
    addFloatParameter (l, "gateHold", "Hold", 5.0f, 200.0f, 1.0f, 1.0f, 40.0f, "ms");
    addFloatParameter (l, "honkFreq", "Place", 500.0f, 1500.0f, 1.0f, 0.6f, 850.0f, "Hz");
    addFloatParameter (l, "honkCut", "Honk", 0.0f, 18.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (l, "honkWidth", "Width", 0.7f, 6.0f, 0.01f, 1.0f, 2.4f, "Q");
    addFloatParameter (l, "glue", "Glue", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (l, "glueAtk", "Attack", 1.0f, 60.0f, 0.01f, 0.5f, 1.0f, "ms");
    addFloatParameter (l, "glueRel", "Release", 20.0f, 500.0f, 0.1f, 0.6f, 300.0f, "ms");
    addFloatParameter (l, "snap", "Snap", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    addFloatParameter (l, "rattle", "Rattle", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (l, "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (l, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    // processChain multiplies this by 0.01, so 100 is fully processed and 0 fully dry.
    addFloatParameter (l, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloatParameter (l, "satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    addFloatParameter (l, "satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // processChain passes the chosen index to the receiver's monitor as an int, so reordering Off,
    // Sat and Bleed changes what is heard.
    addChoiceParameter (l, "satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    // On by default; the editor's header button binds to it, and processChain negates the aligned
    // signal while it is on.
    addSwitchParameter (l, "polarity", "Polarity", true);
    addSwitchParameter (l, "eqOn", "EQ", true);
    addSwitchParameter (l, "tubeOn", "Tube", true);
    addSwitchParameter (l, "gateOn", "Gate", true);
    addSwitchParameter (l, "dynOn", "Comp", true);
    addSwitchParameter (l, "transOn", "Snap", true);
    addSwitchParameter (l, "satOn", "Satellite", false);
    addSwitchParameter (l, "syncOn", "Sync", true);
    addSwitchParameter (l, "limOn", "Limiter", true);
    addSwitchParameter (l, "bypass", "Bypass", false);
    // ohOn acts only while eqOn is also on, as processChain requires both.
    addSwitchParameter (l, "ohOn", "Overhead", true);
    addSwitchParameter (l, "airOn", "Air", true);
    addSwitchParameter (l, "honkOn", "Honk", true);

    return l;
}
