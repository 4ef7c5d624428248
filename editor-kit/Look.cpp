/*
 * Draws the suite's shared visuals: letter-spaced text and its fitting, the flag and starfield
 * faces, the paper grain tile, and the look::Modern LookAndFeel for toggle pills, bar sliders and
 * rotary knobs. drawSpacedText and spacedTextWidth measure letters one at a time in the same way.
 * This lets fitSpacedText predict what drawSpacedText will take up. Modern chooses a slider's face
 * from its "flag" and "nasa" properties, calling drawFlag or drawStarDisc. The grain and the stars
 * come from fixed Random seeds, so they come out the same on every run.
 */
#include "editor-kit/Look.h"

#include <algorithm>
#include <cmath>

namespace
{
// A rounded-rectangle pointer standing straight up from the origin, turned to angle about centre.
void fillPointer (juce::Graphics& g, juce::Rectangle<float> shape, float corner, float angle,
                  juce::Point<float> centre)
{
    juce::Path p;
    p.addRoundedRectangle (shape, corner);
    // The shape is built about the origin and rotated before it is translated, so it turns about
    // centre rather than about the canvas origin.
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.fillPath (p);
}

void strokeArc (juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    // Angles are in radians, clockwise from twelve o'clock, the same convention as the slider's
    // rotary angles.
    arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Rectangle<float> insetEllipse (juce::Rectangle<float> box, float inset)
{
    // Sizes are floored at 0, so an inset over half the box gives an empty ellipse.
    return { box.getX() + inset, box.getY() + inset, std::max (0.0f, box.getWidth() - 2.0f * inset),
             std::max (0.0f, box.getHeight() - 2.0f * inset) };
}
} // namespace

void clipToRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    // The clip is intersected with the existing one; callers undo it with a save state.
    g.reduceClipRegion (shape);
}

void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Point<float> start, float spacing)
{
    // Each letter is drawn at a rounded x, while x advances in floats so that rounding does not
    // accumulate.
    const auto font = g.getCurrentFont();
    float x = start.x;
    const int y = juce::roundToInt (start.y);

    // The loop steps one Unicode character at a time, so multi-byte UTF-8 letters stay whole.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto one = juce::String::charToString (*p);
        g.drawSingleLineText (one, juce::roundToInt (x), y, juce::Justification::left);
        x += font.getStringWidthFloat (one) + spacing;
    }
}

float spacedTextWidth (const juce::Font& font, const juce::String& text, float spacing)
{
    float width = 0.0f;
    int count = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++count)
        width += font.getStringWidthFloat (juce::String::charToString (*p)) + spacing;

    // Spacing is added after every letter, and the last one is taken back off. "ABC" at spacing 2
    // measures the three letter widths plus 4, and empty text measures 0.
    return std::max (0.0f, width - (count > 0 ? spacing : 0.0f));
}

SpacedTextFit fitSpacedText (const juce::Font& font, const juce::String& text, float spacing, float width)
{
    if (spacedTextWidth (font, text, spacing) <= width)
        return { font, spacing };

    const int gaps = std::max (0, text.length() - 1);
    const float bare = spacedTextWidth (font, text, 0.0f);

    // Letters 100 px wide with 10 gaps, spacing 2 and room 110 bring the spacing down to (110 -
    // 100) / 10 = 1.
    if (bare <= width)
        return { font, gaps > 0 ? std::min (spacing, (width - bare) / (float) gaps) : 0.0f };

    // Letter widths scale with the font's horizontal scale; a slot of nothing still gets a font.
    const float squeeze = std::max (0.01f, width / bare);
    // The horizontal scale is multiplied by width / bare, so 150 px of letters in 120 px get a
    // scale of 0.8.
    return { font.withHorizontalScale (font.getHorizontalScale() * squeeze), 0.0f };
}

void drawFlag (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
    g.fillRect (area);

    // There are thirteen equal stripes. The loop fills the even indices 0–12, seven red stripes
    // over the white ground.
    const float s = h / 13.0f;
    g.setColour (Palette::flagRed.withMultipliedAlpha (alpha));

    for (int k = 0; k <= 12; k += 2)
        g.fillRect (x, y + (float) k * s, w, s);

    // The blue canton covers 42% of the width and the height of seven stripes.
    const float cw = std::max (0.0f, 0.42f * w);
    const float ch = std::max (0.0f, 7.0f * s);
    g.setColour (Palette::flagBlue.withMultipliedAlpha (alpha));
    g.fillRect (x, y, cw, ch);

    // Dots are 0.3 of a stripe wide, never under 0.7 px.
    const float d = std::max (0.3f * s, 0.7f);
    const float columns[] = { 0.13f, 0.315f, 0.5f, 0.685f, 0.87f };
    const float rows[] = { 0.17f, 0.392f, 0.614f, 0.836f };
    g.setColour (juce::Colours::white.withMultipliedAlpha (0.92f * alpha));

    for (int row = 0; row < 4; ++row)
    {
        const float py = y + rows[row] * ch;
        const float shift = (row % 2 == 1) ? 0.092f : 0.0f; // rows 2 and 4 sit between the others

        for (const float f : columns)
        {
            const float px = x + (f + shift) * cw;

            // A dot is skipped when its centre would come within one dot of the canton's right
            // edge, so shifted rows can lose their last dot.
            if (px < x + cw - d)
                g.fillEllipse (px - d / 2.0f, py - d / 2.0f, d, d);
        }
    }
}

void drawStarDisc (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float w = area.getWidth();
    const auto c = area.getCentre();

    // The gradient is radial: the lighter blue is centred up and to the left, and it deepens
    // toward the lower right.
    g.setGradientFill (juce::ColourGradient (Palette::spaceBlue.brighter (0.22f), c.x - 0.2f * w, c.y - 0.24f * w,
                                             Palette::spaceDeep, c.x + 0.38f * w, c.y + 0.42f * w, true));
    g.fillEllipse (area);

    // The fixed seed repeats the same 26 stars on every call.
    juce::Random random (7);

    for (int i = 0; i < 26; ++i)
    {
        const float angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
        // The square root spreads stars evenly over the disc's area instead of bunching them at
        // the centre. They stay within 0.43 of the width.
        const float radius = std::sqrt (random.nextFloat()) * 0.43f * w;
        const float m = random.nextFloat();
        const bool bright = m < 0.12f;
        // A draw under 0.12 gives a large, nearly opaque star with a cross flare. Under 0.45 gives
        // a medium star, and anything else a small, faint one.
        const float d = bright ? 0.056f * w : (m < 0.45f ? 0.034f * w : 0.022f * w);
        const float alpha = bright ? 0.98f : (m < 0.45f ? 0.86f : 0.58f);
        const juce::Point<float> p (c.x + std::cos (angle) * radius, c.y + std::sin (angle) * radius);

        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillEllipse (p.x - d / 2.0f, p.y - d / 2.0f, d, d);

        if (bright)
        {
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.fillRect (p.x - 1.15f * d, p.y - 0.11f * d, 2.3f * d, 0.22f * d);
            g.fillRect (p.x - 0.11f * d, p.y - 1.15f * d, 0.22f * d, 2.3f * d);
        }
    }

    // A radial white sheen from the upper left fades to transparent.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.2f), c.x - 0.26f * w, c.y - 0.44f * w,
                                             juce::Colours::transparentWhite, c.x + 0.05f * w, c.y + 0.12f * w, true));
    g.fillEllipse (area);
}

const juce::Image& grainTile()
{
    // The tile is built once, on the first call, by an immediately invoked lambda.
    static const juce::Image tile = []
    {
        // The last argument clears the image, so pixels that are never set stay transparent.
        juce::Image image (juce::Image::ARGB, 96, 96, true);
        juce::Random random (20260910);

        // 2400 random hits land on 9216 pixels, dark or light with equal odds, at alpha
        // 0.028–0.058. A pixel hit twice keeps the last colour.
        for (int i = 0; i < 2400; ++i)
        {
            const bool dark = random.nextBool();
            const int px = random.nextInt (96);
            const int py = random.nextInt (96);
            const float alpha = random.nextFloat() * 0.03f + 0.028f;
            image.setPixelAt (px, py, (dark ? juce::Colours::black : juce::Colours::white).withAlpha (alpha));
        }

        return image;
    }();
    return tile;
}

namespace look
{
Modern::Modern()
{
    setColour (juce::Label::textColourId, Palette::ink);
}

Modern::~Modern() = default;

void Modern::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                               bool shouldDrawButtonAsHighlighted, bool)
{
    const bool on = button.getToggleState();
    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId, false);
    const auto b = button.getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // The pill is 34 px wide, or the whole width on narrower buttons.
    const float pillW = std::min (w, 34.0f);

    // The label is drawn only when more than 14 px remain beside the pill.
    if (button.getButtonText().isNotEmpty() && w - pillW > 14.0f)
    {
        g.setColour (on ? Palette::ink : Palette::inkMuted);
        g.setFont (boldFont (9.5f));
        drawSpacedText (g, button.getButtonText(), { x + 1.0f, y + h / 2.0f + 3.5f }, 1.3f);
    }

    // The pill sits at the right edge, or centred on a button narrower than itself.
    const float left = x + w - pillW + (pillW - 34.0f) / 2.0f;
    const float top = y + (h - 17.0f) / 2.0f;
    // At w ≥ 34 the (pillW - 34) / 2 term is 0 and the pill ends at the right edge. At w = 24 it
    // is -5, so the 34 px pill centres on the button.
    const juce::Rectangle<float> pill (left, top, 34.0f, 17.0f);

    g.setColour (Palette::track);
    g.fillRoundedRectangle (pill, 8.5f);

    if (on)
    {
        g.setColour (onColour.withAlpha (0.85f));
        g.fillRoundedRectangle (pill, 8.5f);
    }

    g.setColour (juce::Colours::black.withAlpha (shouldDrawButtonAsHighlighted ? 0.28f : 0.14f));
    g.drawRoundedRectangle (left + 0.5f, top + 0.5f, 33.0f, 16.0f, 8.5f, 1.0f);

    // The knob centre sits 8.5 px from the pill's left end when off and 8.5 px from its right end
    // when on.
    const float cx = left + (on ? 25.5f : 8.5f);
    const float cy = top + 8.5f;
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // A shadow disc 1 px lower sits under the knob.
    g.fillEllipse (cx - 6.0f, cy - 5.0f, 12.0f, 12.0f);
    g.setColour (on ? juce::Colours::white : juce::Colour (0xff9aa1aa));
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
}

void Modern::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const bool isFlag = (bool) slider.getProperties().getWithDefault ("flag", false);
    const float tw = isFlag ? 7.0f : 6.0f;
    // A flag track fills the whole height; a plain track is at most 22 px tall.
    const float th = isFlag ? (float) height : (float) std::min (22, height);
    const float r = isFlag ? 2.5f : 3.0f;
    const juce::Rectangle<float> t ((float) x, (float) y + ((float) height - th) / 2.0f, (float) width, th);

    const float m = tw / 2.0f + 1.0f;
    // The thumb is kept half its width plus 1 px inside each end, so it never overhangs the track.
    // With width 100 and tw 6, pos stays between x + 4 and x + 96.
    const float pos = juce::jlimit (t.getX() + m, t.getX() + m + std::max (0.0f, (float) width - 2.0f * m), sliderPos);

    {
        juce::Graphics::ScopedSaveState trackState (g);
        clipToRoundedRectangle (g, t, r);

        // After the clamp, pos is never left of the track, so left is the track's left edge and
        // filled is the width up to the thumb.
        const float left = std::min (pos, t.getX());
        const float filled = std::max (0.0f, pos - t.getX());

        if (isFlag)
        {
            // Full flag left of the thumb, a faded one elsewhere.
            drawFlag (g, t, 0.24f);
            juce::Graphics::ScopedSaveState fullState (g);
            // The full-strength flag is clipped to whole pixels, rounded outward around the filled
            // part.
            const int x0 = (int) std::floor (left), y0 = (int) std::floor (t.getY());
            const int x1 = (int) std::ceil (left + filled), y1 = (int) std::ceil (t.getY() + th);
            g.reduceClipRegion (juce::Rectangle<int> (x0, y0, x1 - x0, y1 - y0));
            drawFlag (g, t, 1.0f);
        }
        else
        {
            g.setColour (Palette::track);
            g.fillRect (t);
            g.setColour (Palette::ink.withAlpha (0.45f));
            g.fillRect (left, t.getY(), filled, th);
        }
    }

    g.setColour (juce::Colours::black.withAlpha (0.34f));
    // The outline is inset half a pixel inside the track.
    g.drawRoundedRectangle (t.getX() + 0.5f, t.getY() + 0.5f, std::max (0.0f, (float) width - 1.0f),
                            std::max (0.0f, th - 1.0f), r, 1.2f);

    const float k = isFlag ? 10.0f : 7.0f;
    // The thumb is 7 px taller than the track, or 10 px on a flag, and centred on pos.
    const auto thumb = juce::Rectangle<float> (tw, th + k).withCentre ({ pos, t.getY() + th / 2.0f });

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (thumb.getX() - 1.2f, thumb.getY() + 1.2f, tw + 2.4f, th + k, 3.0f);
    g.setColour (Palette::ink);
    g.fillRoundedRectangle (thumb, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    // A white inlay is inset 1.8 px at the sides and 3 px at the top and bottom.
    g.fillRoundedRectangle (thumb.getX() + 1.8f, thumb.getY() + 3.0f, std::max (0.0f, tw - 3.6f),
                            std::max (0.0f, th + k - 6.0f), 1.2f);
}

void Modern::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The knob fits the smaller side, and the radius leaves 2 px for the stroke.
    const float size = (float) std::min (width, height);
    const juce::Point<float> c ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const float radius = size / 2.0f - 2.0f;
    // The arc is 7.5% of the size thick, but at least 3 px; size 60 gives 4.5.
    const float t = std::max (3.0f, 0.075f * size);

    g.setColour (Palette::arcTrack);
    strokeArc (g, c, radius, rotaryStartAngle, rotaryEndAngle, t);

    // A bipolar knob grows its value arc from the angle of 0.
    float zero = 0.0f;

    // This applies only when 0 lies strictly inside the range. A -12..12 range with no skew puts
    // zero at proportion 0.5; otherwise the arc starts at rotaryStartAngle.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        zero = (float) slider.valueToProportionOfLength (0.0);

    const float valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const float zeroAngle = rotaryStartAngle + zero * (rotaryEndAngle - rotaryStartAngle);

    // Below 0.015 rad no value arc is drawn, which avoids a lone dot at the zero point.
    if (std::abs (valueAngle - zeroAngle) > 0.015f)
    {
        const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);
        const float from = std::min (valueAngle, zeroAngle), to = std::max (valueAngle, zeroAngle);
        g.setColour (fill.withAlpha (0.22f));
        // A wide, faint stroke under the solid one gives a glow.
        strokeArc (g, c, radius, from, to, 2.1f * t);
        g.setColour (fill);
        strokeArc (g, c, radius, from, to, t);
    }

    // The knob body sits inside the arc, its radius 1.55 thicknesses short of the arc radius.
    const float kr = radius - 1.55f * t;
    const juce::Rectangle<float> knob (c.x - kr, c.y - kr, 2.0f * kr, 2.0f * kr);

    g.setColour (juce::Colours::black.withAlpha (0.16f));
    g.fillEllipse (knob.getX() - 0.8f, knob.getY() + 0.6f, std::max (0.0f, 2.0f * kr + 1.6f),
                   std::max (0.0f, 2.0f * kr + 1.6f));

    if ((bool) slider.getProperties().getWithDefault ("nasa", false))
    {
        drawStarDisc (g, knob);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawEllipse (insetEllipse (knob, 0.6f), 1.0f);
        // The outer pointer crosses the rim into the gap before the arc.
        g.setColour (Palette::ink);
        // The pointer reaches 0.9 t beyond the rim and 0.6 t inside it.
        fillPointer (g, { -1.3f, -(kr + 0.9f * t), 2.6f, 1.5f * t }, 1.3f, valueAngle, c);
        g.setColour (juce::Colours::white.withAlpha (0.94f));
        // The inner white pointer runs from 0.88 kr to 0.52 kr from the centre.
        fillPointer (g, { -1.1f, -0.88f * kr, 2.2f, 0.36f * kr }, 1.1f, valueAngle, c);
        // Returns early so the paper face below is not drawn over the stars.
        return;
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffdfaf1), c.x, knob.getY(),
                                             juce::Colour (0xffded5bf), c.x, knob.getY() + 2.0f * kr, false));
    g.fillEllipse (knob);
    // The outline darkens while the mouse is over the slider or dragging it.
    g.setColour (juce::Colours::black.withAlpha (slider.isMouseOverOrDragging() ? 0.4f : 0.26f));
    g.drawEllipse (insetEllipse (knob, 0.6f), 1.2f);
    g.setColour (Palette::ink);
    // The pointer runs from 0.88 kr to 0.32 kr from the centre.
    fillPointer (g, { -1.55f, -0.88f * kr, 3.1f, 0.56f * kr }, 1.55f, valueAngle, c);
}
} // namespace look
