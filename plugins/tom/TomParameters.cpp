#include "plugins/tom/TomProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout TomProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    ParameterTable add { layout };

    add.choice ("tomType", "Tom", { "Rack 1", "Rack 2", "Floor" }, 1);
    add.number ("input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    add.number ("bleed", "Bleed", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%");
    add.number ("gateThr", "Gate", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB alle huipun");
    add.number ("gateTail", "Tail", 20.0f, 900.0f, 1.0f, 0.6f, 600.0f, "ms");
    add.number ("gateRange", "Range", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB");
    add.number ("gateHold", "Hold", 5.0f, 300.0f, 1.0f, 1.0f, 250.0f, "ms");
    add.number ("tune", "Tune", 55.0f, 280.0f, 0.1f, 0.6f, 110.0f, "Hz");
    add.number ("body", "Body", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    add.number ("florDepth", "Nevada", 0.0f, 18.0f, 0.01f, 1.0f, 5.0f, "dB");
    add.number ("florWidth", "Nevada Width", 0.0f, 100.0f, 0.1f, 1.0f, 55.0f, "%");
    add.number ("stick", "Stick", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    add.number ("attack", "Attack", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    add.number ("clickDrive", "Drive", 14.0f, 46.0f, 0.1f, 1.0f, 38.0f, "dB");
    add.number ("excite", "Excite", 0.0f, 100.0f, 0.1f, 1.0f, 65.0f, "%");
    add.number ("air", "Air", -12.0f, 12.0f, 0.01f, 1.0f, 2.0f, "dB");
    add.number ("squeeze", "Squeeze", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    add.number ("ratio", "Ratio", 1.0f, 10.0f, 0.01f, 1.0f, 4.0f, ":1");
    add.number ("dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    add.number ("violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%");
    add.number ("slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 20.0f, "%");
    add.number ("revVolume", "Room", 0.0f, 100.0f, 0.1f, 1.0f, 60.0f, "%");
    add.number ("revGate", "Gate", 0.0f, 400.0f, 1.0f, 1.0f, 0.0f, "ms");
    add.number ("nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 140.0f, "%");
    add.number ("orgasm", "Orgasm", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    add.number ("revPre", "Pre-Delay", 0.0f, 150.0f, 0.1f, 1.0f, 22.0f, "ms");
    add.number ("revSustain", "Sustain", 0.0f, 100.0f, 0.1f, 1.0f, 45.0f, "%");
    add.number ("america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    add.number ("kanava", "Channel", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    add.number ("output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, -5.0f, "dB");
    add.number ("ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    add.number ("mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    add.number ("pan", "Pan", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    add.number ("satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    add.number ("satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    add.choice ("satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    add.toggle ("eqOn", "EQ", true);
    add.toggle ("gateOn", "Gate", true);
    add.toggle ("dynOn", "Comp", true);
    add.toggle ("transOn", "Transient", true);
    add.toggle ("revOn", "Room", true);
    add.toggle ("satOn", "Satellite", false);
    add.toggle ("syncOn", "Sync", true);
    add.toggle ("limOn", "Limiter", true);
    add.toggle ("bypass", "Bypass", false);
    add.toggle ("nevadaOn", "Nevada", true);
    add.toggle ("stickOn", "Stick", true);
    add.toggle ("ameOn", "America", true);

    return layout;
}
