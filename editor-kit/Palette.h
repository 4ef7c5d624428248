#pragma once

#include <juce_graphics/juce_graphics.h>

// The level meter's colours: one instance for the whole program.
inline const juce::Colour meterLit { 0xff62e9ff }; // lit segments up to 0 dBFS, the scale labels
inline const juce::Colour meterHot { 0xffff6a4d }; // lit segments above 0 dBFS, the "0" label
inline const juce::Colour meterOff { 0xff16212a }; // unlit segments

// The suite's named colours. Every editor, panel, meter and lamp takes its colours from here.
namespace Palette
{
const juce::Colour paper { 0xffe9e1cf };
const juce::Colour paperLight { 0xfff0e9d9 };
const juce::Colour panel { 0xfff6f1e4 };
const juce::Colour panelEdge { 0xffd3c8ae };
const juce::Colour track { 0xffdbd0b6 };
const juce::Colour arcTrack { 0xffc4b89b };
const juce::Colour ink { 0xff17150f };
const juce::Colour inkMuted { 0xff6d6552 };
const juce::Colour red { 0xffc94f36 };
const juce::Colour blue { 0xff2a7bb8 };
const juce::Colour green { 0xff2c9159 };
const juce::Colour amber { 0xffa8790e };
const juce::Colour violet { 0xff6a55d6 };
const juce::Colour stone { 0xff6b6455 };
const juce::Colour screen { 0xff090c0f };
const juce::Colour neon { 0xff62e9ff };
const juce::Colour flagRed { 0xffb31942 };
const juce::Colour flagBlue { 0xff0a3161 };
const juce::Colour badgeTop { 0xffeeece7 };
const juce::Colour badgeBottom { 0xffdcdad4 };
const juce::Colour badgeEdge { 0xffbdbab1 };
const juce::Colour spaceBlue { 0xff0b3d91 };
const juce::Colour spaceDeep { 0xff061a44 };
const juce::Colour hot = red; // the "IN HOT" input status

// The meter's unlit and hot segment colours under the names some editors use.
inline const juce::Colour& ledOff = meterOff;
inline const juce::Colour& ledHot = meterHot;
} // namespace Palette
