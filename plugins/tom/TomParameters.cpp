#include "plugins/tom/TomProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout TomProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addFloat = [&layout] (const char* id, const char* name, float min, float max, float step,
                                     float skew, float defaultValue, const char* unit)
    { addFloatParameter (layout, id, name, min, max, step, skew, defaultValue, unit); };
    const auto addChoice = [&layout] (const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
    { addChoiceParameter (layout, id, name, choices, defaultIndex); };
    const auto addSwitch = [&layout] (const char* id, const char* name, bool defaultValue)
    { addSwitchParameter (layout, id, name, defaultValue); };

    addChoice ("tomType", "Tom", { "Rack 1", "Rack 2", "Floor" }, 1);
    addFloat ("input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    addFloat ("bleed", "Bleed", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%");
    addFloat ("gateThr", "Gate", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB alle huipun");
    addFloat ("gateTail", "Tail", 20.0f, 900.0f, 1.0f, 0.6f, 600.0f, "ms");
    addFloat ("gateRange", "Range", 0.0f, 40.0f, 0.1f, 1.0f, 15.0f, "dB");
    addFloat ("gateHold", "Hold", 5.0f, 300.0f, 1.0f, 1.0f, 250.0f, "ms");
    addFloat ("tune", "Tune", 55.0f, 280.0f, 0.1f, 0.6f, 110.0f, "Hz");
    addFloat ("body", "Body", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    addFloat ("florDepth", "Nevada", 0.0f, 18.0f, 0.01f, 1.0f, 5.0f, "dB");
    addFloat ("florWidth", "Nevada Width", 0.0f, 100.0f, 0.1f, 1.0f, 55.0f, "%");
    addFloat ("stick", "Stick", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloat ("attack", "Attack", 0.0f, 100.0f, 0.1f, 1.0f, 40.0f, "%");
    addFloat ("clickDrive", "Drive", 14.0f, 46.0f, 0.1f, 1.0f, 38.0f, "dB");
    addFloat ("excite", "Excite", 0.0f, 100.0f, 0.1f, 1.0f, 65.0f, "%");
    addFloat ("air", "Air", -12.0f, 12.0f, 0.01f, 1.0f, 2.0f, "dB");
    addFloat ("squeeze", "Squeeze", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloat ("ratio", "Ratio", 1.0f, 10.0f, 0.01f, 1.0f, 4.0f, ":1");
    addFloat ("dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloat ("violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%");
    addFloat ("slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 20.0f, "%");
    addFloat ("revVolume", "Room", 0.0f, 100.0f, 0.1f, 1.0f, 60.0f, "%");
    addFloat ("revGate", "Gate", 0.0f, 400.0f, 1.0f, 1.0f, 0.0f, "ms");
    addFloat ("nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 140.0f, "%");
    addFloat ("orgasm", "Orgasm", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloat ("revPre", "Pre-Delay", 0.0f, 150.0f, 0.1f, 1.0f, 22.0f, "ms");
    addFloat ("revSustain", "Sustain", 0.0f, 100.0f, 0.1f, 1.0f, 45.0f, "%");
    addFloat ("america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloat ("kanava", "Channel", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloat ("output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, -5.0f, "dB");
    addFloat ("ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    addFloat ("mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloat ("pan", "Pan", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloat ("satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    addFloat ("satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addChoice ("satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    addSwitch ("eqOn", "EQ", true);
    addSwitch ("gateOn", "Gate", true);
    addSwitch ("dynOn", "Comp", true);
    addSwitch ("transOn", "Transient", true);
    addSwitch ("revOn", "Room", true);
    addSwitch ("satOn", "Satellite", false);
    addSwitch ("syncOn", "Sync", true);
    addSwitch ("limOn", "Limiter", true);
    addSwitch ("bypass", "Bypass", false);
    addSwitch ("nevadaOn", "Nevada", true);
    addSwitch ("stickOn", "Stick", true);
    addSwitch ("ameOn", "America", true);

    return layout;
}
