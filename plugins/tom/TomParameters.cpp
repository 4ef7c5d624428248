/*
 * Builds the tom's parameter layout: a tom-type choice, float controls for level, gate, tone,
 * transient, compression, room, output, pan and satellite link, and on/off switches for the
 * stages. The ids are the keys TomProcessor's constructor looks up with rawValue, so renaming one
 * here means renaming it there too. Unit strings are labels only; updateParameters does its own
 * percent, dB and millisecond conversions.
 */
#include "plugins/tom/TomProcessor.h"

// Static, because the constructor hands its result to the DrumProcessor base before any
// TomProcessor member exists.
juce::AudioProcessorValueTreeState::ParameterLayout TomProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The trailing 1 is the default choice, "Rack 2"; updateParameters uses the choice index as
    // the tomTypeTable row, clamped to 0..2.
    addChoiceParameter (layout, "tomType", "Tom", { "Rack 1", "Rack 2", "Floor" }, 1);
    addFloatParameter (layout, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloatParameter (layout, "bleed", "Bleed", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%");
    addFloatParameter (layout, "gateThr", "Gate", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB alle huipun");
    // Read as the gate close time in milliseconds; with a 20 ms floor the tail stays above zero,
    // so updateParameters derives a close coefficient from it rather than using 0.
    addFloatParameter (layout, "gateTail", "Tail", 20.0f, 900.0f, 1.0f, 0.6f, 600.0f, "ms");
    // updateParameters passes 0 to 30 dB through unchanged and stretches the rest sevenfold, so
    // the top value 40 reaches the gate as 100 dB.
    addFloatParameter (layout, "gateRange", "Range", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB");
    addFloatParameter (layout, "gateHold", "Hold", 5.0f, 300.0f, 1.0f, 1.0f, 250.0f, "ms");
    // Tune feeds the high-pass pair, transient split, body bell, Nevada troughs, sigh rate, gate
    // key and the room, click and ducker tune settings, so moving it rebuilds most filters.
    addFloatParameter (layout, "tune", "Tune", 55.0f, 280.0f, 0.1f, 0.6f, 110.0f, "Hz");
    addFloatParameter (layout, "body", "Body", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    // Split over two troughs: the first takes 65% of this depth, the second 35% to 65% as Nevada
    // Width rises.
    addFloatParameter (layout, "florDepth", "Nevada", 0.0f, 18.0f, 0.01f, 1.0f, 5.0f, "dB");
    addFloatParameter (layout, "florWidth", "Nevada Width", 0.0f, 100.0f, 0.1f, 1.0f, 55.0f, "%");
    addFloatParameter (layout, "stick", "Stick", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "attack", "Attack", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    addFloatParameter (layout, "clickDrive", "Drive", 14.0f, 46.0f, 0.1f, 1.0f, 38.0f, "dB");
    addFloatParameter (layout, "excite", "Excite", 0.0f, 100.0f, 0.1f, 1.0f, 65.0f, "%");
    addFloatParameter (layout, "air", "Air", -12.0f, 12.0f, 0.01f, 1.0f, 2.0f, "dB");
    addFloatParameter (layout, "squeeze", "Squeeze", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "ratio", "Ratio", 1.0f, 10.0f, 0.01f, 1.0f, 4.0f, ":1");
    addFloatParameter (layout, "dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloatParameter (layout, "violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%");
    addFloatParameter (layout, "slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 20.0f, "%");
    addFloatParameter (layout, "revVolume", "Room", 0.0f, 100.0f, 0.1f, 1.0f, 60.0f, "%");
    addFloatParameter (layout, "revGate", "Gate", 0.0f, 400.0f, 1.0f, 1.0f, 0.0f, "ms");
    addFloatParameter (layout, "nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 140.0f, "%");
    // Shaped as a power curve of the fraction: 50% gives an amount of 0.5^1.4, about 0.379.
    addFloatParameter (layout, "orgasm", "Orgasm", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "revPre", "Pre-Delay", 0.0f, 150.0f, 0.1f, 1.0f, 22.0f, "ms");
    addFloatParameter (layout, "revSustain", "Sustain", 0.0f, 100.0f, 0.1f, 1.0f, 45.0f, "%");
    addFloatParameter (layout, "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "kanava", "Channel", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloatParameter (layout, "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, -5.0f, "dB");
    addFloatParameter (layout, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    addFloatParameter (layout, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // Only applied while limOn is on; with the limiter off both pan gains aim at the centre.
    addFloatParameter (layout, "pan", "Pan", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (layout, "satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    addFloatParameter (layout, "satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addChoiceParameter (layout, "satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    addSwitchParameter (layout, "eqOn", "EQ", true);
    addSwitchParameter (layout, "gateOn", "Gate", true);
    addSwitchParameter (layout, "dynOn", "Comp", true);
    addSwitchParameter (layout, "transOn", "Transient", true);
    addSwitchParameter (layout, "revOn", "Room", true);
    addSwitchParameter (layout, "satOn", "Satellite", false);
    addSwitchParameter (layout, "syncOn", "Sync", true);
    addSwitchParameter (layout, "limOn", "Limiter", true);
    addSwitchParameter (layout, "bypass", "Bypass", false);
    addSwitchParameter (layout, "nevadaOn", "Nevada", true);
    addSwitchParameter (layout, "stickOn", "Stick", true);
    addSwitchParameter (layout, "ameOn", "America", true);

    return layout;
}
