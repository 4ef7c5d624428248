/*
 * Paints the suite's shared editor chrome and lays out rows of panels. Kangas passes its paint and
 * resize calls to optional callbacks, and KitEditor fills its bounds with the paper background.
 * The embedded logo and signature are deciphered and decoded once into function-local statics. The
 * title block and the design badge then draw them as single-colour silhouettes. A module row takes
 * off the fixed 11 px gaps, and placeModulesByWeight shares the remaining width in proportion to
 * moduleWeight. Two editor settings are read from a ValueTree with defaults and clamping, and are
 * written only when they change.
 */
#include "editor-kit/EditorFrame.h"

#include "editor-kit/Look.h"
#include "editor-kit/Module.h"

#include "engine/helpers/Resources.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Identifier easyViewKey ("uiNakyma");
const juce::Identifier scaleKey ("uiSkaala");

juce::MemoryBlock decipher (const void* data, int size)
{
    juce::MemoryBlock block;
    // decipherResource fills the new block from size bytes at data. The result is returned by
    // value.
    decipherResource (block, data, (size_t) size);
    return block;
}

juce::Image decodePicture (const juce::MemoryBlock& block)
{
    // ImageCache both decodes and caches. A block that does not decode gives an invalid image,
    // which callers check with isValid before drawing.
    return juce::ImageCache::getFromMemory (block.getData(), (int) block.getSize());
}

// Clips to the picture's alpha placed centred into box and fills it: the picture as a silhouette.
void fillSilhouette (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> box, juce::Colour colour)
{
    // Restores the caller's clip and colour on return. Without it, the silhouette clip would stay
    // on everything drawn afterwards.
    juce::Graphics::ScopedSaveState state (g);
    // Keeps the picture's aspect ratio, scales it to the largest size that fits inside box, and
    // centres it along the axis with spare room.
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                         .getTransformToFit (picture.getBounds().toFloat(), box);
    // Clipping with an image uses its alpha channel, so the fill below takes the picture's
    // outline.
    g.reduceClipRegion (picture, fit);
    g.setColour (colour);
    g.fillAll();
}
} // namespace

//==============================================================================
Kangas::~Kangas() = default;

void Kangas::paint (juce::Graphics& g)
{
    // With no callback set, the canvas draws nothing itself.
    if (onPaint)
        onPaint (g);
}

void Kangas::resized()
{
    if (onResized)
        onResized();
}

void KitEditor::paint (juce::Graphics& g)
{
    paintBackground (g, getLocalBounds().toFloat());
}

//==============================================================================
void paintBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Both gradient points share the centre x, so the colour changes only from top to bottom.
    const float mid = area.getCentreX();
    g.setGradientFill (juce::ColourGradient (Palette::paperLight, mid, area.getY(), Palette::paper, mid,
                                             area.getBottom(), false));
    g.fillRect (area);
    // The tile is anchored at the context origin, so neighbouring fills with the same context join
    // without seams.
    g.setTiledImageFill (grainTile(), 0, 0, 1.0f);
    g.fillRect (area);
}

const juce::MemoryBlock& logoImage()
{
    // Deciphered on the first call. The static reference stays valid for the rest of the program,
    // and logoPicture decodes from it.
    static const juce::MemoryBlock block = decipher (BinaryData::halvoro_logo_bin, BinaryData::halvoro_logo_binSize);
    return block;
}

const juce::MemoryBlock& signatureImage()
{
    static const juce::MemoryBlock block = decipher (BinaryData::nimikirjoitus_kp_bin, BinaryData::nimikirjoitus_kp_binSize);
    return block;
}

const juce::Image& logoPicture()
{
    static const juce::Image picture = decodePicture (logoImage());
    return picture;
}

const juce::Image& signaturePicture()
{
    static const juce::Image picture = decodePicture (signatureImage());
    return picture;
}

void paintTitleBlock (juce::Graphics& g, const char* title, juce::Rectangle<float> area)
{
    // As the logo takes its room, x and w shrink; y and h stay fixed.
    float x = area.getX(), w = area.getWidth();
    const float y = area.getY(), h = area.getHeight();
    const auto& logo = logoPicture();

    if (logo.isValid())
    {
        // The logo's width follows its aspect at full height, capped at the area width. A 400 x
        // 100 logo with h = 40 takes 160 px, or all of w if that is less.
        const float lw = std::min (w, h * (float) logo.getWidth() / (float) logo.getHeight());
        fillSilhouette (g, logo, { x, y, lw, h }, Palette::ink);
        x += lw;
        w -= lw;
    }

    // The title starts 0.3 h after the logo, or at the area's right edge when less room remains.
    const float tx = x + std::min (w, 0.3f * h);
    const float cy = y + h / 2.0f;
    // The font height is 17% of the area height, held between 9 and 14. For example, h = 60 gives
    // 10.2 and h = 100 gives 14.
    const float fh = juce::jlimit (9.0f, 14.0f, 0.17f * h);

    g.setColour (Palette::ink.withAlpha (0.18f));
    // A faint 1 px divider sits 0.15 h left of the text and spans the middle 56% of the height.
    g.fillRect (tx - 0.15f * h, cy - 0.28f * h, 1.0f, 0.56f * h);

    // A title longer than its room is condensed rather than run under what follows it.
    const auto text = juce::String::fromUTF8 (title);
    // The room runs from tx to the area's right edge, floored at 0 so that fitSpacedText never
    // gets a negative width.
    const auto fit = fitSpacedText (boldFont (fh), text, 0.66f * fh, std::max (0.0f, area.getRight() - tx));
    g.setColour (Palette::inkMuted);
    g.setFont (fit.font);
    // drawSpacedText takes a baseline, so the text is dropped 0.36 fh below the centre line.
    drawSpacedText (g, text, { tx, cy + 0.36f * fh }, fit.spacing);
}

void paintDesignBadge (juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::String caption ("DESIGN BY");
    const auto font = boldFont (7.0f);
    const float tw = spacedTextWidth (font, caption, 1.6f);

    const auto& signature = signaturePicture();
    // When the signature does not decode, an aspect of 1.8 stands in so the badge keeps its usual
    // width.
    const float aspect = signature.isValid() ? (float) signature.getWidth() / (float) signature.getHeight() : 1.8f;

    // The width adds a 9 px lead-in, the caption, 9 px to the divider, 10 px to the signature, the
    // signature (19 px tall at its aspect) and a 9 px right margin. With tw 40 and aspect 2, the
    // badge is 40 + 37 + 38 = 115 px.
    const float bw = tw + 37.0f + 19.0f * aspect;
    const juce::Rectangle<float> b (area.getRight() - bw, area.getY() + (area.getHeight() - 27.0f) / 2.0f, bw, 27.0f);

    g.setColour (juce::Colours::black.withAlpha (0.018f));
    // Four faint rounded rectangles overlap into a soft shadow. Each layer's height grows by twice
    // its spread but its top lifts less, so the shadow reaches further below the badge than above
    // it.
    const float spreads[] = { 2.8f, 2.1f, 1.4f, 0.7f };
    const float lifts[] = { 1.44f, 1.08f, 0.72f, 0.36f };
    const float corners[] = { 7.0f, 6.5f, 6.0f, 5.5f };

    for (int i = 0; i < 4; ++i)
    {
        const float s = spreads[i];
        g.fillRoundedRectangle (b.getX() - s, b.getY() - lifts[i], std::max (0.0f, bw + 2.0f * s), 27.0f + 2.0f * s,
                                corners[i]);
    }

    g.setGradientFill (juce::ColourGradient (Palette::badgeTop, b.getX(), b.getY(), Palette::badgeBottom, b.getX(),
                                             b.getY() + 27.0f, false));
    g.fillRoundedRectangle (b, 5.0f);

    g.setColour (juce::Colours::white.withAlpha (0.55f));
    // A 1 px highlight runs just under the top edge, inset 5 px at each end.
    g.drawLine (b.getX() + 5.0f, b.getY() + 1.5f, b.getX() + bw - 5.0f, b.getY() + 1.5f, 1.0f);

    g.setColour (Palette::badgeEdge);
    // The stroke is inset half a pixel so that the 1 px line falls on whole pixels.
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, std::max (0.0f, bw - 1.0f), 26.0f, 5.0f, 1.0f);

    g.setColour (Palette::flagRed);
    g.setFont (font);
    drawSpacedText (g, caption, { b.getX() + 9.0f, b.getY() + 16.02f }, 1.6f);

    // The divider sits 9 px past the end of the caption.
    const float sx = b.getX() + 18.0f + tw;
    g.setColour (Palette::ink.withAlpha (0.14f));
    g.fillRect (sx, b.getY() + 6.0f, 1.0f, 15.0f);

    if (signature.isValid())
        fillSilhouette (g, signature, { sx + 10.0f, b.getY() + 4.0f, 19.0f * aspect, 19.0f }, Palette::flagBlue);
}

//==============================================================================
float moduleWeight (const Module& module)
{
    const bool hasChoice = module.choiceRow != nullptr;
    float base;

    // A panel without knobs still gets a base: 2.4 with a choice row, 0.9 with nothing.
    if (module.knobs.empty())
    {
        base = hasChoice ? 2.4f : 0.9f;
    }
    else
    {
        // Each flag knob counts 4.2, each other knob 1.0, and a choice row 2.4. Two plain knobs
        // and a flag with a choice row give 2.4 + 2 + 4.2 = 8.6.
        base = hasChoice ? 2.4f : 0.0f;

        for (const auto& knob : module.knobs)
            base += knob->isFlag ? 4.2f : 1.0f;
    }

    // Every panel gets 0.85. A switch adds another 0.85, plus 0.6 for each title letter beyond
    // four, counting at most five. A 7-letter title therefore adds 2.65, and a title of four or
    // fewer letters adds just 0.85.
    float weight = base + 0.85f;

    // Long titles need room beside the switch.
    if (module.switchButton != nullptr)
        weight += 0.85f + 0.6f * (float) juce::jlimit (0, 5, module.title.length() - 4);

    // extraWeight is added last and is not scaled.
    return weight + module.extraWeight;
}

void placeModulesByWeight (const std::vector<Module*>& modules, float x, float free, int top, int height)
{
    // The weights are summed first, so that each width is its weight's share of free.
    float total = 0.0f;

    for (const auto* m : modules)
        total += moduleWeight (*m);

    for (auto* m : modules)
    {
        // Each edge is rounded on its own, so gaps may differ by a pixel.
        const float width = moduleWeight (*m) * free / total;
        // Widths are rounded and clamped at 0. x advances by the unrounded width plus the gap, so
        // rounding does not build up along the row. For example, free 300 with weights 1 and 2
        // gives widths 100 and 200, and the second panel starts at x + 111.
        m->setBounds (juce::roundToInt (x), top, std::max (0, juce::roundToInt (width)), height);
        x += width + 11.0f;
    }
}

void layoutModuleRow (juce::Rectangle<int> area, const std::vector<Module*>& modules)
{
    // Returning here also keeps size() - 1 below from wrapping on an empty vector.
    if (modules.empty())
        return;

    // Three modules in 400 px leave 400 - 22 = 378 px to share.
    const float free = (float) area.getWidth() - 11.0f * (float) (modules.size() - 1);
    placeModulesByWeight (modules, (float) area.getX(), free, area.getY(), area.getHeight());
}

std::vector<Module*> modulePointers (const std::vector<std::unique_ptr<Module>>& modules)
{
    // The pointers do not own anything; they stay valid only while the unique_ptrs hold their
    // modules.
    std::vector<Module*> pointers;
    pointers.reserve (modules.size());

    for (const auto& m : modules)
        pointers.push_back (m.get());

    return pointers;
}

void layoutModuleRow (juce::Rectangle<int> area, const std::vector<std::unique_ptr<Module>>& modules)
{
    layoutModuleRow (area, modulePointers (modules));
}

//==============================================================================
bool readEasyView (const juce::ValueTree& state)
{
    // Only a stored 1 reads as on; an absent property or any other number reads as off.
    return (int) state.getProperty (easyViewKey, 0) == 1;
}

void writeEasyView (juce::ValueTree state, bool easy)
{
    // A missing property is still written, even for false, so the key appears in the tree.
    if (state.hasProperty (easyViewKey) && readEasyView (state) == easy)
        return;

    state.setProperty (easyViewKey, easy ? 1 : 0, nullptr);
}

float readScale (const juce::ValueTree& state)
{
    // An absent property gives 1.0. The var is converted through double.
    const auto scale = (float) (double) state.getProperty (scaleKey, 1.0);

    // A project file is outside input: a scale that is no number would size the window to nothing.
    if (std::isnan (scale))
        return 1.0f;

    // The value is clamped to 0.6–2.2, so a stored 3 reads as 2.2.
    return juce::jlimit (0.6f, 2.2f, scale);
}

void writeScale (juce::ValueTree state, float scale)
{
    // The comparison is against the defaulted, clamped value. A change of 0.001 or less is not
    // written, and neither is 1.0 while the key is absent.
    if (std::abs (readScale (state) - scale) > 0.001f)
        state.setProperty (scaleKey, (double) scale, nullptr);
}
