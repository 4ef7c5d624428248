/*
 * Declares the snare's automatable parameters: float ranges, one Listen choice and a set of on/off
 * switches. The ids given here are the ones the processor's constructor looks up to fill its
 * values table and the ones updateParameters reads. Renaming an id means changing it in both
 * places.
 */
#include "plugins/snare/SnareProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout HalvoSnareProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;

    // Arguments after the display name: minimum, maximum, step, skew, default and unit label; a
    // skew of 1 keeps the control linear.
    addFloatParameter (l, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, -1.14f, "dB");
    addFloatParameter (l, "bleed", "Bleed", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloatParameter (l, "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 5.58f, "dB");
    // Body Freq also sets the body bell's Q (freq / 33, about 5.9 at 194.1 Hz), the body
    // compressor's band, the support tone and the room's damping.
    addFloatParameter (l, "lowFreq", "Body Freq", 180.0f, 270.0f, 0.1f, 1.0f, 194.1f, "Hz");
    addFloatParameter (l, "lowGain", "Body", 0.0f, 15.0f, 0.01f, 1.0f, 6.06f, "dB");
    // A skew of 0.5 gives the low end of 200..800 Hz more of the control's travel.
    addFloatParameter (l, "florFreq", "Florida", 200.0f, 800.0f, 0.1f, 0.5f, 251.2f, "Hz");
    // Box Cut is the depth in dB for the four Florida bells; the two narrow bells each cut 0.62
    // times it.
    addFloatParameter (l, "florDepth", "Box Cut", 0.0f, 24.0f, 0.01f, 1.0f, 4.71f, "dB");
    addFloatParameter (l, "florSteep", "Wall", 2.0f, 20.0f, 0.01f, 1.0f, 10.35f, "Q");
    // Panhandle 0..100 % moves the wide Florida bells' share of the cut from 0.3 and 0.14 up to
    // 0.62 and 0.38.
    addFloatParameter (l, "florTail", "Panhandle", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloatParameter (l, "hiFreq", "Crack Freq", 1000.0f, 6500.0f, 1.0f, 0.6f, 4600.0f, "Hz");
    addFloatParameter (l, "hiWidth", "Crack Width", 0.2f, 2.0f, 0.001f, 1.0f, 0.601f, "Q");
    addFloatParameter (l, "hiGain", "Crack", 0.0f, 12.0f, 0.01f, 1.0f, 7.54f, "dB");
    // Excite defaults to 0 and maps linearly to an exciter amount of up to 4.8.
    addFloatParameter (l, "excite", "Excite", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addFloatParameter (l, "shelfFreq", "Air Freq", 4000.0f, 16000.0f, 1.0f, 0.5f, 8227.0f, "Hz");
    addFloatParameter (l, "shelfGain", "Air", -12.0f, 12.0f, 0.01f, 1.0f, 11.04f, "dB");
    addFloatParameter (l, "loDepth", "Body Comp", 0.0f, 12.0f, 0.01f, 1.0f, 1.54f, "dB");
    // A ratio of 1 gives no reduction, so the body band is lifted by the full Body Comp depth the
    // whole time.
    addFloatParameter (l, "loRatio", "Body Ratio", 1.0f, 10.0f, 0.01f, 1.0f, 3.28f, ":1");
    addFloatParameter (l, "loAtk", "Body Atk", 0.5f, 50.0f, 0.01f, 0.5f, 5.49f, "ms");
    addFloatParameter (l, "loRel", "Body Rel", 10.0f, 500.0f, 0.1f, 0.6f, 11.4f, "ms");
    addFloatParameter (l, "hiDepth", "Crack Comp", 0.0f, 12.0f, 0.01f, 1.0f, 4.95f, "dB");
    addFloatParameter (l, "hiRatio", "Crack Ratio", 1.0f, 10.0f, 0.01f, 1.0f, 7.15f, ":1");
    addFloatParameter (l, "hiAtk", "Crack Atk", 0.5f, 50.0f, 0.01f, 0.5f, 3.0f, "ms");
    addFloatParameter (l, "hiRel", "Crack Rel", 10.0f, 500.0f, 0.1f, 0.6f, 10.0f, "ms");
    addFloatParameter (l, "dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 26.8f, "%");
    addFloatParameter (l, "violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, 15.2f, "%");
    addFloatParameter (l, "slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 14.4f, "%");
    addFloatParameter (l, "revVolume", "Verb", 0.0f, 100.0f, 0.1f, 1.0f, 30.8f, "%");
    addFloatParameter (l, "revPre", "Pre-Delay", 0.0f, 150.0f, 0.1f, 1.0f, 33.6f, "ms");
    addFloatParameter (l, "revSustain", "Sustain", 0.0f, 100.0f, 0.1f, 1.0f, 30.2f, "%");
    addFloatParameter (l, "nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 130.0f, "%");
    // Orgasm sets the Sigh's amount; updateParameters shapes it with a 1.3 power.
    addFloatParameter (l, "orgasm", "Orgasm", 0.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%");
    // Gate is passed in ms to the room gate's hold.
    addFloatParameter (l, "revGate", "Gate", 0.0f, 400.0f, 1.0f, 1.0f, 104.0f, "ms");
    addFloatParameter (l, "output", "Output", -24.0f, 12.0f, 0.01f, 1.0f, -1.11f, "dB");
    addFloatParameter (l, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -1.64f, "dB");
    addFloatParameter (l, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // Link takes whole steps from 1 to 8.
    addFloatParameter (l, "satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 1.0f, "");
    addFloatParameter (l, "satAmount", "Satellite", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");
    // Index 0, Off, is the default.
    addChoiceParameter (l, "satListen", "Listen", { "Off", "Sat", "Bleed" }, 0);
    addSwitchParameter (l, "eqOn", "EQ", true);
    addSwitchParameter (l, "dynOn", "Comp", true);
    addSwitchParameter (l, "transOn", "Transient", true);
    addSwitchParameter (l, "revOn", "Verb", true);
    addSwitchParameter (l, "satOn", "Satellite", true);
    addSwitchParameter (l, "syncOn", "Sync", true);
    addSwitchParameter (l, "limOn", "Limiter", true);
    addSwitchParameter (l, "bypass", "Bypass", false);
    addSwitchParameter (l, "florOn", "Florida", true);
    addSwitchParameter (l, "crackOn", "Crack", true);
    addSwitchParameter (l, "ameOn", "America", true);
    addSwitchParameter (l, "hiDynOn", "Crack Comp", true);

    return l;
}
