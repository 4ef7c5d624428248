#include "plugins/kick/KickProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout KickProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    ParameterTable add { layout };

    add.number ("input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    add.number ("bleed", "Bleed", 0.0f, 100.0f, 0.1f, 1.0f, 50.2f, "%");
    add.number ("gateThr", "Gate", 0.0f, 40.0f, 0.1f, 1.0f, 12.1f, "dB alle huipun");
    add.number ("gateTail", "Tail", 20.0f, 600.0f, 1.0f, 0.6f, 325.0f, "ms");
    add.number ("gateRange", "Range", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB");
    add.number ("gateHold", "Hold", 5.0f, 300.0f, 1.0f, 1.0f, 5.0f, "ms");
    add.number ("sub", "Sub", -12.0f, 9.0f, 0.01f, 1.0f, 0.0f, "dB");
    add.number ("tune", "Tune", 50.0f, 130.0f, 0.1f, 1.0f, 50.0f, "Hz");
    add.number ("thump", "Thump", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    add.number ("scoop", "Texas", 0.0f, 18.0f, 0.01f, 1.0f, 12.67f, "dB");
    add.number ("scoopWide", "Texas Width", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    add.number ("scoopPlace", "Texas Place", -12.0f, 12.0f, 0.1f, 1.0f, -5.3f, "st");
    add.number ("click", "Click", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    add.number ("clickFreq", "Tone", 800.0f, 4000.0f, 1.0f, 0.6f, 991.0f, "Hz");
    add.number ("clickTight", "Tight", 4.0f, 60.0f, 0.1f, 0.6f, 30.0f, "ms");
    add.number ("clickDrive", "Drive", 20.0f, 52.0f, 0.1f, 1.0f, 33.6f, "dB");
    add.number ("clickFrom", "From", 100.0f, 400.0f, 1.0f, 1.0f, 196.0f, "Hz");
    add.number ("knock", "Knock", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    add.number ("snap", "Snap", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    add.number ("squeeze", "Squeeze", 0.0f, 12.0f, 0.01f, 1.0f, 3.24f, "dB");
    add.number ("slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    add.number ("dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 4.4f, "%");
    add.number ("violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, -4.8f, "%");
    add.number ("revVolume", "Room", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    add.number ("revGate", "Gate", 0.0f, 400.0f, 1.0f, 1.0f, 0.0f, "ms");
    add.number ("nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 100.0f, "%");
    add.number ("revSustain", "Sustain", 0.0f, 100.0f, 0.1f, 1.0f, 93.2f, "%");
    add.number ("america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.28f, "dB");
    add.number ("kanava", "Channel", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    add.number ("output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, -6.15f, "dB");
    add.number ("ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, 0.0f, "dB");
    add.number ("mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    add.number ("satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    add.number ("satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    add.choice ("satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    add.toggle ("eqOn", "EQ", true);
    add.toggle ("gateOn", "Gate", false);
    add.toggle ("dynOn", "Comp", true);
    add.toggle ("transOn", "Transient", true);
    add.toggle ("revOn", "Room", false);
    add.toggle ("satOn", "Satellite", true);
    add.toggle ("syncOn", "Sync", true);
    add.toggle ("limOn", "Limiter", true);
    add.toggle ("bypass", "Bypass", false);
    add.toggle ("texOn", "Texas", true);
    add.toggle ("clickOn", "Click", true);
    add.toggle ("ameOn", "America", true);
    add.toggle ("blast", "Blast", true);
    add.number ("snareDuck", "Snare Duck", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");

    return layout;
}
