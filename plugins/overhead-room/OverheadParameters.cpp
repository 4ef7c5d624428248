/*
 * Declares each automatable control of the overhead/room plug-in for DrumProcessor's value-tree
 * state: continuous knobs, on/off switches and the role choice. The ids are what
 * OverheadProcessor's constructor looks up one by one, so a renamed id must be renamed there too.
 * JUCE also stores and automates parameters by id, so changing an id breaks saved sessions. The
 * displayed name often differs from the id: "satSlot" shows as Link, "output" as Level, "dynOn" as
 * Kansas and "role" as Mode. The ranges here bound what updateParameters computes, including its
 * clamps on drive, nasa and slam.
 */
#include "plugins/overhead-room/OverheadProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout OverheadProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Input and Level are read by prepareLevels and setLevelTargets together with the Limiter
    // switch.
    addFloatParameter (layout, "input", "Input", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    // West is the high-pass corner. updateParameters builds two series stages from it.
    addFloatParameter (layout, "west", "West Coast", 20.0f, 500.0f, 0.1f, 0.5f, 35.0f, "Hz");
    // East is the low-pass corner, also built as two stages.
    addFloatParameter (layout, "east", "East Coast", 6000.0f, 20000.0f, 1.0f, 0.6f, 17000.0f, "Hz");
    addFloatParameter (layout, "steep", "Steep", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    // Rockies lift needs both EQ and Rockies on, and Rockies Comp needs both Kansas (dynOn) and
    // Rockies on; otherwise updateParameters sets them to 0 dB.
    addFloatParameter (layout, "rockies", "Rockies", 0.0f, 6.0f, 0.01f, 1.0f, 1.7f, "dB");
    addFloatParameter (layout, "rockiesComp", "Rockies Comp", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    addFloatParameter (layout, "kansas", "Kansas", 0.0f, 12.0f, 0.01f, 1.0f, 6.0f, "dB");
    addFloatParameter (layout, "kansasLift", "Kansas Lift", 0.0f, 6.0f, 0.01f, 1.0f, 2.8f, "dB");
    addFloatParameter (layout, "kansasFreq", "Kansas Freq", 300.0f, 1200.0f, 1.0f, 0.6f, 600.0f, "Hz");
    // Comp Attack, Release and Ratio are shared by the Rockies and Kansas bands.
    addFloatParameter (layout, "compAtk", "Comp Attack", 0.5f, 30.0f, 0.01f, 0.5f, 3.0f, "ms");
    addFloatParameter (layout, "compRel", "Comp Release", 20.0f, 500.0f, 0.1f, 0.6f, 120.0f, "ms");
    addFloatParameter (layout, "compRatio", "Comp Ratio", 1.5f, 10.0f, 0.01f, 1.0f, 4.0f, ":1");
    // Mississippi and Valley are cut depths: updateParameters applies them negated, so the default
    // 8.3 gives a -8.3 dB peak.
    addFloatParameter (layout, "mississippi", "Mississippi", 0.0f, 14.0f, 0.01f, 1.0f, 8.3f, "dB");
    addFloatParameter (layout, "valley", "Valley", 0.0f, 6.0f, 0.01f, 1.0f, 2.9f, "dB");
    // Bend shifts both cuts by 2^(bend/12). At -12 st, Valley moves from 1300 to 650 Hz and
    // Mississippi from 2400 to 1200 Hz; at +12 st they move to 2600 and 4800 Hz.
    addFloatParameter (layout, "bend", "Bend", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "st");
    addFloatParameter (layout, "blueRidge", "Blue Ridge", 0.0f, 8.0f, 0.01f, 1.0f, 4.2f, "dB");
    addFloatParameter (layout, "air", "Air", 0.0f, 10.0f, 0.01f, 1.0f, 2.5f, "dB");
    // Harsh and Wash only act while both Kansas (dynOn) and Harsh are on.
    addFloatParameter (layout, "harsh", "Harsh", 0.0f, 12.0f, 0.01f, 1.0f, 6.0f, "dB");
    addFloatParameter (layout, "wash", "Wash", 0.0f, 8.0f, 0.01f, 1.0f, 2.0f, "dB");
    // Drive feeds both the Overhead grit and the Room tube, as a 0..1 amount: 15% gives 0.15.
    addFloatParameter (layout, "drive", "Drive", 0.0f, 100.0f, 0.1f, 1.0f, 15.0f, "%");
    addFloatParameter (layout, "glue", "Glue", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    addFloatParameter (layout, "glueAtk", "Glue Attack", 0.1f, 30.0f, 0.01f, 0.4f, 10.0f, "ms");
    addFloatParameter (layout, "glueRel", "Glue Release", 50.0f, 1000.0f, 1.0f, 0.5f, 150.0f, "ms");
    addFloatParameter (layout, "duckSnare", "Duck Snare", 0.0f, 12.0f, 0.01f, 1.0f, 4.0f, "dB");
    addFloatParameter (layout, "duckKick", "Duck Kick", 0.0f, 12.0f, 0.01f, 1.0f, 3.0f, "dB");
    addFloatParameter (layout, "duckRel", "Duck Release", 30.0f, 800.0f, 1.0f, 0.5f, 150.0f, "ms");
    addFloatParameter (layout, "dynamite", "Dynamite", 0.0f, 100.0f, 0.1f, 1.0f, 12.0f, "%");
    // The only signed percentage; it goes to the transient shaper together with Dynamite.
    addFloatParameter (layout, "violence", "Violence", -100.0f, 100.0f, 0.1f, 1.0f, 8.0f, "%");
    // Slam sets the Room smash compressor to 0.24 dB per percent: the default of 25% gives 6 dB,
    // and 100% gives 24 dB.
    addFloatParameter (layout, "slam", "Slam", 0.0f, 100.0f, 0.1f, 1.0f, 25.0f, "%");
    // One dB value drives both the America block and the Room tilt.
    addFloatParameter (layout, "america", "America", 0.0f, 12.0f, 0.01f, 1.0f, 5.0f, "dB");
    // Nasa becomes a side width of 0..2, so 100% leaves the stereo image as is.
    addFloatParameter (layout, "nasa", "Nasa", 0.0f, 200.0f, 0.1f, 1.0f, 100.0f, "%");
    // The step of 1 keeps Link at whole numbers 1..8.
    addFloatParameter (layout, "satSlot", "Link", 1.0f, 8.0f, 1.0f, 1.0f, 2.0f, "");
    addFloatParameter (layout, "output", "Level", -24.0f, 12.0f, 0.01f, 1.0f, 0.0f, "dB");
    // The -0.3 dB default becomes a linear ceiling of about 0.966.
    addFloatParameter (layout, "ceiling", "Ceiling", -12.0f, 0.0f, 0.01f, 1.0f, -0.3f, "dB");
    addFloatParameter (layout, "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "%");

    addSwitchParameter (layout, "eqOn", "EQ", true);
    // Despite its Kansas label, this switch gates the Rockies, Kansas, Harsh and Wash depths.
    addSwitchParameter (layout, "dynOn", "Kansas", true);
    addSwitchParameter (layout, "gritOn", "Grit", false);
    addSwitchParameter (layout, "glueOn", "Glue", true);
    addSwitchParameter (layout, "duckOn", "Duck", true);
    addSwitchParameter (layout, "transOn", "Hit", true);
    addSwitchParameter (layout, "monoLowOn", "Mono Low", true);
    // With Center off, no centring lag goes into the saved state.
    addSwitchParameter (layout, "centerOn", "Center", true);
    addSwitchParameter (layout, "satOn", "Satellite", true);
    addSwitchParameter (layout, "syncOn", "Sync", true);
    addSwitchParameter (layout, "limOn", "Limiter", true);
    addSwitchParameter (layout, "bypass", "Bypass", false);
    addSwitchParameter (layout, "rockiesOn", "Rockies", true);
    addSwitchParameter (layout, "misOn", "Mississippi", true);
    addSwitchParameter (layout, "ridgeOn", "Blue Ridge", true);
    addSwitchParameter (layout, "harshOn", "Harsh", true);
    addSwitchParameter (layout, "ameOn", "America", true);

    // Index 1 is Room; the processor tests the raw value against 0.5 for the tail length, the role
    // ramp and the preset logic.
    addChoiceParameter (layout, "role", "Mode", { "Overhead", "Room" }, 0);

    return layout;
}
