#pragma once

#include "editor-kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The kit's text face: the default sans-serif in bold at the given height.
inline juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// Narrows the clip region to a rounded rectangle.
void clipToRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// Draws text letter-spaced from the left end of its baseline, in the current font and colour.
void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Point<float> start, float spacing);

// Width of text drawn by drawSpacedText in font with that spacing (never below 0).
float spacedTextWidth (const juce::Font& font, const juce::String& text, float spacing);

// The font and spacing that fit a letter-spaced text into width: as given when it fits; else the
// spacing shrinks as far as needed (to none), and then the letters narrow.
struct SpacedTextFit
{
    juce::Font font;
    float spacing;
};

SpacedTextFit fitSpacedText (const juce::Font& font, const juce::String& text, float spacing, float width);

// The striped flag face, every colour's alpha multiplied by alpha.
void drawFlag (juce::Graphics& g, juce::Rectangle<float> area, float alpha);

// The starfield disc inscribed in a square area; the same stars on every call.
void drawStarDisc (juce::Graphics& g, juce::Rectangle<float> area);

// Faint paper grain, 96 x 96, tiled under backgrounds and panels. Built once per program.
const juce::Image& grainTile();

namespace look
{
// The suite's look: pill switches, flag and plain bar sliders, paper and starfield knobs. A slider
// whose properties hold "flag" or "nasa" gets that face.
class Modern : public juce::LookAndFeel_V4
{
public:
    Modern();
    ~Modern() override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;
};
} // namespace look
