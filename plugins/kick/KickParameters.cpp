/*
 * Builds the kick's parameter layout. Each entry registers an id, a display name, a range with its
 * step, a default and a unit. The processor's constructor then fetches the raw value of every id
 * by name into its Values table, and the switches and the Listen choice are read through those
 * same raw values. Ids must stay unique and unchanged, because saved states and the migration find
 * parameters by id. Display names such as Gate repeat across sections and identify nothing.
 */
#include "plugins/kick/KickProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout KickProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addFloatParameter (layout, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "bleed", "Bleed", 0.0f, 100.0f, 0.1f, 1.0f, 50.2f, "%");
    // The threshold, range and hold go straight into the expander gate on each update. The range
    // default of 15 dB is also the value the old-state migration restores.
    addFloatParameter (layout, "gateThr", "Gate", 0.0f, 40.0f, 0.1f, 1.0f, 12.1f, "dB alle huipun");
    addFloatParameter (layout, "gateTail", "Tail", 20.0f, 600.0f, 1.0f, 0.6f, 325.0f, "ms");
    addFloatParameter (layout, "gateRange", "Range", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB");
    addFloatParameter (layout, "gateHold", "Hold", 5.0f, 300.0f, 1.0f, 1.0f, 5.0f, "ms");
    addFloatParameter (layout, "sub", "Sub", -12.0f, 9.0f, 0.01f, 1.0f, 0.0f, "dB");
    // Tune feeds the thump bell, the room damping, the body layer and every Texas frequency, so a
    // change to it rebuilds all of them.
    addFloatParameter (layout, "tune", "Tune", 50.0f, 130.0f, 0.1f, 1.0f, 50.0f, "Hz");
    addFloatParameter (layout, "thump", "Thump", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "scoop", "Texas", 0.0f, 18.0f, 0.01f, 1.0f, 12.67f, "dB");
    addFloatParameter (layout, "scoopWide", "Texas Width", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloatParameter (layout, "scoopPlace", "Texas Place", -12.0f, 12.0f, 0.1f, 1.0f, -5.3f, "st");
    // The default of 40 % sits at the knee of the click law, where both of its pieces give a gain
    // of 0.12.
    addFloatParameter (layout, "click", "Click", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    addFloatParameter (layout, "clickFreq", "Tone", 800.0f, 4000.0f, 1.0f, 0.6f, 991.0f, "Hz");
    addFloatParameter (layout, "clickTight", "Tight", 4.0f, 60.0f, 0.1f, 0.6f, 30.0f, "ms");
    addFloatParameter (layout, "clickDrive", "Drive", 20.0f, 52.0f, 0.1f, 1.0f, 33.6f, "dB");
    addFloatParameter (layout, "clickFrom", "From", 100.0f, 400.0f, 1.0f, 1.0f, 196.0f, "Hz");
    addFloatParameter (layout, "knock", "Knock", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "snap", "Snap", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloatParameter (layout, "squeeze", "Squeeze", 0.0f, 12.0f, 0.01f, 1.0f, 3.24f, "dB");
    addFloatParameter (layout, "slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    addFloatParameter (layout, "dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 4.4f, "%");
    addFloatParameter (layout, "violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, -4.8f, "%");
    addFloatParameter (layout, "revVolume", "Room", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "revGate", "Gate", 0.0f, 400.0f, 1.0f, 1.0f, 0.0f, "ms");
    addFloatParameter (layout, "nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloatParameter (layout, "revSustain", "Sustain", 0.0f, 100.0f, 0.1f, 1.0f, 93.2f, "%");
    addFloatParameter (layout, "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.28f, "dB");
    addFloatParameter (layout, "kanava", "Channel", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // The input and output dB values, together with the limiter switch, seed the level smoothers
    // in prepareToPlay and set their targets on each update.
    addFloatParameter (layout, "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, -6.15f, "dB");
    addFloatParameter (layout, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // Link moves in whole steps from 1 to 8.
    addFloatParameter (layout, "satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    addFloatParameter (layout, "satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // Listen defaults to its first choice, Off.
    addChoiceParameter (layout, "satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    addSwitchParameter (layout, "eqOn", "EQ", true);
    // The gate starts switched off, the same state the migration gives an old gate that had no
    // range.
    addSwitchParameter (layout, "gateOn", "Gate", false);
    addSwitchParameter (layout, "dynOn", "Comp", true);
    addSwitchParameter (layout, "transOn", "Transient", true);
    addSwitchParameter (layout, "revOn", "Room", false);
    addSwitchParameter (layout, "satOn", "Satellite", true);
    addSwitchParameter (layout, "syncOn", "Sync", true);
    addSwitchParameter (layout, "limOn", "Limiter", true);
    addSwitchParameter (layout, "bypass", "Bypass", false);
    addSwitchParameter (layout, "texOn", "Texas", true);
    addSwitchParameter (layout, "clickOn", "Click", true);
    addSwitchParameter (layout, "ameOn", "America", true);
    addSwitchParameter (layout, "blast", "Blast", true);
    // Snare Duck is read straight into the snare ducker's depth in dB, with a default of 0.
    addFloatParameter (layout, "snareDuck", "Snare Duck", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");

    return layout;
}
