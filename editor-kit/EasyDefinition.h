#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// What a plug-in's SUPER EASY view is made of. Plain values, built by the editor and handed to
// easy::Nakyma, which copies what it keeps.
namespace easy
{
// One target of a macro knob.
struct MakroKohde
{
    juce::String param;
    float from = 0.0f;   // value (in the parameter's own units) at macro position 0
    float to = 0.0f;     // value at position 1
    bool direct = false; // the position is the parameter's normalised value (from and to unused)
    bool invert = false; // with direct: 1 - position
};

// A target moved along the macro's curve: from at 0, the parameter's default at the middle, to at 1.
inline MakroKohde curve (const juce::String& param, float from, float to)
{
    return { param, from, to, false, false };
}

// One macro knob.
struct Makro
{
    juce::String title;
    juce::String subtitle;
    juce::Colour colour;
    std::vector<MakroKohde> targets;
    juce::String onParam; // a switch that moving the macro turns on; may be empty
    juce::String help;    // the knob's tooltip; may be empty
    juce::String onParam2;
};

// One light of the neon screen: a state outline that grows with its parameter.
struct Valo
{
    int32_t kind = 0;
    juce::String param;
    float pair[2] { 1.0f, 0.5f }; // gain (its sign: bump or dip) and horizontal position 0..1
    float size = 0.05f;
    juce::String param2;         // moves the shape sideways when set
    float range[2] { 0.0f, 1.0f }; // where param2's normalised value maps to
    juce::String onParam;        // while off, the light shows no shape
    juce::String name;           // the state's name, also the label
};

// One plug-in's SUPER EASY view.
struct Maaritys
{
    std::vector<Makro> macros;
    std::vector<Valo> lights;
    juce::String title;
};
} // namespace easy
