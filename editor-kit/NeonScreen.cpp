/*
 * Draws a neon screen that shows a glowing logo and title at rest and, after a watched parameter
 * moves, a close-up of that light for a while. Each light names an outline held in a small table
 * of longitude and latitude points. stateOutlinePath projects an outline into a Path, and
 * outlineSamples caches each outline's top and bottom edges at 97 positions so the close-up can
 * bend a neon line round the shape. NeonRuutu::update is called with a level: it detects parameter
 * changes, steps the fade between the two views, tracks a pulse from the level and requests
 * repaints. paint then draws from that state.
 */
#include "editor-kit/NeonScreen.h"

#include "editor-kit/EditorFrame.h"
#include "editor-kit/Look.h"
#include "editor-kit/Module.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace easy
{
namespace
{
struct LonLat { float lon, lat; };

struct StateTable
{
    const char* name;
    std::vector<LonLat> points;
};

const std::vector<StateTable>& stateTables()
{
    // Each outline is listed as longitude and latitude in degrees, without repeating the first
    // point at the end. Names are stored in upper case for findTable's comparison.
    static const std::vector<StateTable> tables {
        { "FLORIDA", { { -87.6f, 31.0f }, { -85.0f, 31.0f }, { -84.86f, 30.71f }, { -82.2f, 30.57f }, { -82.0f, 30.78f },
                       { -81.45f, 30.7f }, { -81.3f, 29.9f }, { -80.9f, 29.0f }, { -80.5f, 28.4f }, { -80.55f, 28.0f },
                       { -80.05f, 26.9f }, { -80.1f, 25.8f }, { -80.4f, 25.2f }, { -81.1f, 25.15f }, { -81.7f, 25.9f },
                       { -82.2f, 26.7f }, { -82.7f, 27.5f }, { -82.8f, 28.2f }, { -82.65f, 28.9f }, { -83.3f, 29.5f },
                       { -83.9f, 30.05f }, { -84.4f, 30.0f }, { -85.3f, 29.7f }, { -85.6f, 30.1f }, { -86.4f, 30.4f },
                       { -87.4f, 30.3f }, { -87.6f, 30.4f } } },
        { "TEXAS", { { -106.65f, 32.0f }, { -103.06f, 32.0f }, { -103.04f, 36.5f }, { -100.0f, 36.5f }, { -100.0f, 34.56f },
                     { -99.2f, 34.3f }, { -98.1f, 34.1f }, { -97.2f, 33.85f }, { -96.2f, 33.8f }, { -95.2f, 33.95f },
                     { -94.48f, 33.64f }, { -94.04f, 33.55f }, { -94.04f, 31.99f }, { -93.53f, 31.1f }, { -93.7f, 30.1f },
                     { -93.85f, 29.7f }, { -94.7f, 29.4f }, { -95.2f, 29.0f }, { -96.4f, 28.4f }, { -97.2f, 27.7f },
                     { -97.4f, 26.9f }, { -97.15f, 25.96f }, { -97.6f, 25.85f }, { -98.2f, 26.06f }, { -99.1f, 26.4f },
                     { -99.5f, 27.5f }, { -100.3f, 28.3f }, { -100.8f, 29.2f }, { -101.4f, 29.77f }, { -102.3f, 29.88f },
                     { -102.7f, 29.7f }, { -103.15f, 28.97f }, { -104.0f, 29.3f }, { -104.5f, 29.6f }, { -104.9f, 30.6f },
                     { -106.0f, 31.4f }, { -106.5f, 31.75f } } },
        { "NEVADA", { { -120.0f, 42.0f }, { -114.05f, 42.0f }, { -114.05f, 36.2f }, { -114.75f, 36.1f },
                      { -114.63f, 35.0f }, { -120.0f, 39.0f } } },
        { "ARIZONA", { { -114.05f, 37.0f }, { -109.05f, 37.0f }, { -109.05f, 31.33f }, { -111.07f, 31.33f },
                       { -114.8f, 32.5f }, { -114.72f, 32.72f }, { -114.5f, 33.0f }, { -114.7f, 33.4f }, { -114.5f, 33.9f },
                       { -114.14f, 34.3f }, { -114.6f, 34.9f }, { -114.63f, 35.0f }, { -114.75f, 36.1f }, { -114.05f, 36.2f } } },
        { "KANSAS", { { -102.05f, 40.0f }, { -95.3f, 40.0f }, { -94.9f, 39.8f }, { -94.6f, 39.1f }, { -94.62f, 37.0f },
                      { -102.05f, 37.0f } } },
        { "MISSISSIPPI", { { -90.3f, 35.0f }, { -88.2f, 35.0f }, { -88.1f, 34.9f }, { -88.45f, 31.9f }, { -88.4f, 30.4f },
                           { -89.6f, 30.2f }, { -89.8f, 30.6f }, { -89.75f, 31.0f }, { -91.6f, 31.0f }, { -91.4f, 31.6f },
                           { -90.9f, 32.3f }, { -91.15f, 33.0f }, { -91.2f, 33.7f }, { -90.6f, 34.4f } } },
    };
    return tables;
}

const StateTable* findTable (const juce::String& name)
{
    // Upper-casing the query makes the match case-insensitive; an unknown name returns null.
    const auto upper = name.toUpperCase();

    for (const auto& table : stateTables())
        if (upper == table.name)
            return &table;

    return nullptr;
}

OutlineSamples sampleOutline (const juce::String& name)
{
    OutlineSamples samples;
    // The 1000-square box only fixes the shape, because the points are normalised to the outline's
    // own bounds below.
    const auto outline = stateOutlinePath (name, { 0.0f, 0.0f, 1000.0f, 1000.0f });

    if (outline.isEmpty())
        return samples;

    const auto b = outline.getBounds();
    // aspect is height over width, with the width floored at 1.
    samples.aspect = b.getHeight() / std::max (1.0f, b.getWidth());

    std::vector<juce::Point<float>> points;

    // Only vertices are kept, each scaled to 0..1 across the outline's bounds in both axes. The
    // wrap at (i + 1) % n below closes the polygon.
    for (juce::Path::Iterator it (outline); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ (it.x1 - b.getX()) / std::max (b.getWidth(), 1.0e-6f),
                                (it.y1 - b.getY()) / std::max (b.getHeight(), 1.0e-6f) });

    const size_t n = points.size();
    samples.topEdge.assign (97, 0.0f);
    samples.bottomEdge.assign (97, 0.0f);

    for (int k = 0; k <= 96; ++k)
    {
        // The outline is sampled in 97 columns across its width. The ends are pulled in to 0.004
        // and 0.996, so the first and last columns cross the shape instead of only touching its
        // extreme vertex.
        const float u = juce::jlimit (0.004f, 0.996f, (float) k / 96.0f);
        bool crossed = false;
        float top = 0.0f, bottom = 0.0f;

        for (size_t i = 0; i < n; ++i)
        {
            const auto a = points[i], c = points[(i + 1) % n];

            // Vertical edges are skipped, which avoids a division by zero, as are edges that do
            // not span u.
            if (a.x == c.x || u < std::min (a.x, c.x) || u > std::max (a.x, c.x))
                continue;

            const float y = a.y + (u - a.x) * (c.y - a.y) / (c.x - a.x);
            // Across all edges crossing the column, top keeps the smallest y and bottom the
            // largest. Example: crossings at 0.1 and 0.9 give top 0.1 and bottom 0.9, and since y
            // grows downwards these are the north and south edges. A column with no crossing stays
            // 0 in both.
            top = crossed ? std::min (top, y) : y;
            bottom = crossed ? std::max (bottom, y) : y;
            crossed = true;
        }

        samples.topEdge[(size_t) k] = top;
        samples.bottomEdge[(size_t) k] = bottom;
    }

    return samples;
}

// A soft elliptical glow of rx by ry around centre.
void paintGlow (juce::Graphics& g, juce::Colour c, juce::Point<float> centre, float rx, float ry, float alpha)
{
    if (rx <= 0.0f || ry <= 0.0f)
        return;

    // A circular gradient of radius rx, at full alpha in the centre, 38% of it at 45% of the
    // radius and none at the edge.
    juce::ColourGradient gradient (c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)), centre,
                                   c.withAlpha (0.0f), centre.translated (rx, 0.0f), true);
    gradient.addColour (0.45, c.withAlpha (juce::jlimit (0.0f, 1.0f, 0.38f * alpha)));

    juce::Graphics::ScopedSaveState state (g);
    // Scaling y by ry / rx about the centre turns the circle into an rx by ry ellipse.
    g.addTransform (juce::AffineTransform::scale (1.0f, ry / rx, centre.x, centre.y));
    g.setGradientFill (gradient);
    g.fillEllipse (centre.x - rx, centre.y - rx, 2.0f * rx, 2.0f * rx);
}

// Seven strokes from a wide faint halo to a thin white-hot core.
void strokeNeon (juce::Graphics& g, const juce::Path& path, juce::Colour c, float level, float scale)
{
    struct Stroke { float alpha, width; };
    const Stroke strokes[] = { { 0.035f, 22.0f }, { 0.055f, 15.0f }, { 0.09f, 10.0f }, { 0.16f, 6.0f },
                               { 0.42f, 3.4f }, { 0.95f, 2.0f }, { 0.9f, 0.9f } };

    for (int i = 0; i < 7; ++i)
    {
        // Only the last and thinnest stroke is mixed 72% towards white as the hot core. Every
        // alpha scales with level and every width with scale.
        const auto colour = i == 6 ? c.interpolatedWith (juce::Colours::white, 0.72f) : c;
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, strokes[i].alpha * level)));
        g.strokePath (path, juce::PathStrokeType (strokes[i].width * scale, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
}

juce::AffineTransform placeCentred (const juce::Image& picture, juce::Rectangle<float> box)
{
    // Scales the picture to fit inside box with its proportions kept, centred.
    return juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (picture.getBounds().toFloat(), box);
}
} // namespace

juce::Path stateOutlinePath (const juce::String& name, juce::Rectangle<float> area)
{
    juce::Path path;
    const auto* table = findTable (name);

    if (table == nullptr || table->points.empty())
        return path;

    float meanLat = 0.0f;

    for (const auto& p : table->points)
        meanLat += p.lat;

    meanLat /= (float) table->points.size();
    // Longitudes are shrunk by the cosine of the mean latitude so shapes are not stretched east to
    // west; a mean of 30 degrees gives f of about 0.866.
    const float f = std::cos (meanLat * 0.017453292f);

    // Latitude is negated because screen y grows downwards, which keeps north at the top.
    path.startNewSubPath (table->points[0].lon * f, -table->points[0].lat);

    for (size_t i = 1; i < table->points.size(); ++i)
        path.lineTo (table->points[i].lon * f, -table->points[i].lat);

    path.closeSubPath();
    // The outline is scaled to fit area with its proportions kept and centred in it.
    path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));
    return path;
}

const OutlineSamples& outlineSamples (const juce::String& name)
{
    // The cache is built once, on the first call, for every table, and later calls only look up.
    // An unknown name gets none, whose edge vectors are empty; paintLight checks for that.
    static const std::map<juce::String, OutlineSamples> cache = []
    {
        std::map<juce::String, OutlineSamples> all;

        for (const auto& table : stateTables())
            all[table.name] = sampleOutline (table.name);

        return all;
    }();
    static const OutlineSamples none;

    const auto found = cache.find (name.toUpperCase());
    // References into the static map and into none stay valid for the rest of the program.
    return found != cache.end() ? found->second : none;
}

//==============================================================================
NeonRuutu::NeonRuutu (juce::AudioProcessorValueTreeState& tree, const Maaritys& def) : title (def.title)
{
    const auto lookUp = [&tree] (const juce::String& id)
    {
        // An empty id gives null without a lookup, so optional parameters stay null.
        return id.isNotEmpty() ? tree.getParameter (id) : nullptr;
    };

    for (const auto& valo : def.lights)
    {
        // Lights without a name or a main parameter are dropped, as are lights whose main
        // parameter is missing; param2 and onParam stay optional.
        if (valo.name.isEmpty() || valo.param.isEmpty())
            continue;

        LightState light;
        // Assigns the Valo part of the definition into the light; the fields LightState adds are
        // set after.
        static_cast<Valo&> (light) = valo;
        light.paramObject = lookUp (valo.param);

        if (light.paramObject == nullptr)
            continue;

        light.param2Object = lookUp (valo.param2);
        light.onParamObject = lookUp (valo.onParam);
        light.value = lightValue (light); // so the first update sees no change
        lights.push_back (light);
    }

    // Clicks pass through the screen to whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
}

NeonRuutu::~NeonRuutu() = default;

float NeonRuutu::lightValue (const LightState& light)
{
    // Folds both normalised parameters into one number so that a move of either changes it; 0.5
    // and 0.2 give 1.1.
    return light.paramObject->getValue() + 3.0f * (light.param2Object != nullptr ? light.param2Object->getValue() : 0.0f);
}

void NeonRuutu::focus (int index)
{
    focusIndex = index;
    // The close-up holds for 54 calls of update before it fades.
    focusTicks = 54;
}

bool NeonRuutu::update (float level)
{
    for (size_t i = 0; i < lights.size(); ++i)
    {
        const float v = lightValue (lights[i]);

        // If several lights changed in one call, the last one in order takes the focus.
        if (std::abs (v - lights[i].value) > 1.0e-5f)
        {
            lights[i].value = v;
            focusIndex = (int32_t) i;
            focusTicks = 54;
            dirty = true;
        }
    }

    float target = 0.0f;

    if (focusTicks >= 1)
    {
        // The close-up starts fading out on its last tick.
        target = focusTicks == 1 ? 0.0f : 1.0f;
        --focusTicks;
    }

    // fade eases towards target, moving 45% of the way per call when rising and 16% when falling,
    // and snaps to it once within 0.01. From 0 towards 1 it goes 0.45, 0.70, 0.83 and so on.
    float newFade = target;

    if (std::abs (target - fade) >= 0.01f)
        newFade = fade + (target - fade) * (target > fade ? 0.45f : 0.16f);

    // smoothedLevel is a slow running average that moves 10% towards level per call.
    smoothedLevel += (level - smoothedLevel) * 0.1f;

    // The pulse measures how far level stands above 1.1 times its average, relative to level,
    // times 1.6. Level 1 against an average of 0.5 gives (1 - 0.55) * 1.6 = 0.72, while silence or
    // a level under the average gives 0.
    const float p = level <= 1.0e-4f ? 0.0f : juce::jlimit (0.0f, 1.0f, (level - 1.1f * smoothedLevel) / level * 1.6f);
    // A new pulse takes over only when it is higher; otherwise the pulse decays 14% per call.
    const float newPulse = std::max (pulse * 0.86f, p);

    // Pulse changes count only while the overview shows (fade below 0.99). They are measured
    // against the last painted pulse, so slow drifts build up until they pass 0.012.
    const bool repaintNow = dirty || std::abs (newFade - fade) > 1.0e-4f
                            || (fade < 0.99f && std::abs (newPulse - paintedPulse) > 0.012f);

    if (repaintNow)
    {
        dirty = false;
        paintedPulse = newPulse;
        repaint();
    }

    fade = newFade;
    pulse = newPulse < 0.004f ? 0.0f : newPulse;
    return repaintNow;
}

void NeonRuutu::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> s (1.0f, 1.0f, (float) std::max (0, getWidth() - 2), (float) std::max (0, getHeight() - 2));

    paintSoftShadow (g, s);
    g.setColour (Palette::screen);
    g.fillRoundedRectangle (s, 8.0f);

    juce::Graphics::ScopedSaveState state (g);
    clipToRoundedRectangle (g, s, 8.0f);

    const juce::Rectangle<float> inner (s.getX() + 16.0f, s.getY() + 14.0f, std::max (0.0f, s.getWidth() - 32.0f),
                                        std::max (0.0f, s.getHeight() - 28.0f));

    // During a crossfade both views are drawn, the overview at 1 - fade and the close-up at fade;
    // each is skipped once it is nearly invisible.
    if (fade < 0.995f)
        paintOverview (g, s, inner, 1.0f - fade);

    // focus() stores any index it is given, so the index is range-checked here.
    if (fade > 0.005f && focusIndex >= 0 && focusIndex < (int32_t) lights.size())
        paintLight (g, lights[(size_t) focusIndex], inner, fade);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), 0.0f, s.getY(),
                                             juce::Colours::transparentWhite, 0.0f, s.getY() + 0.35f * s.getHeight(), false));
    g.fillRect (s);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (s.getX() + 0.5f, s.getY() + 0.5f, std::max (0.0f, s.getWidth() - 1.0f),
                            std::max (0.0f, s.getHeight() - 1.0f), 8.0f, 1.4f);
}

const juce::Image& NeonRuutu::neonLogoMask (float lw, float lh)
{
    // The glow image is the logo plus 26 px on each side. The mask is half that size and holds the
    // logo at half size with 13 px margins. Example: a 200 by 100 logo gives a 126 by 76 mask and
    // a 252 by 152 glow.
    const int mw = std::max (1, juce::roundToInt ((lw + 52.0f) / 2.0f));
    const int mh = std::max (1, juce::roundToInt ((lh + 52.0f) / 2.0f));
    const int gw = std::max (1, juce::roundToInt (lw + 52.0f));
    const int gh = std::max (1, juce::roundToInt (lh + 52.0f));

    // Both images are reused until the logo size changes.
    if (logoMask.isValid() && logoMask.getWidth() == mw && logoMask.getHeight() == mh
        && logoGlow.getWidth() == gw && logoGlow.getHeight() == gh)
        return logoGlow;

    // Half resolution: the blur hides it and it costs a quarter.
    logoMask = juce::Image (juce::Image::ARGB, mw, mh, true);
    const auto& logo = logoPicture();

    if (logo.isValid())
    {
        {
            juce::Graphics mg (logoMask);
            // Clipping to the logo image's alpha and filling with white makes a white silhouette
            // of the logo.
            mg.reduceClipRegion (logo, placeCentred (logo, { 13.0f, 13.0f, lw / 2.0f, lh / 2.0f }));
            mg.setColour (juce::Colours::white);
            mg.fillAll();
        }

        juce::ImageConvolutionKernel blur (17);
        blur.createGaussianBlur (4.2f);
        // A 17-tap Gaussian blur, applied in place on the half-size mask.
        blur.applyToImage (logoMask, logoMask, logoMask.getBounds());
    }

    logoGlow = juce::Image (juce::Image::ARGB, gw, gh, true);
    juce::Graphics gg (logoGlow);
    gg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Upscaling the blurred mask to full size with high-quality resampling gives the final glow;
    // without a valid logo it stays transparent.
    gg.drawImage (logoMask, logoGlow.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return logoGlow;
}

void NeonRuutu::paintOverview (juce::Graphics& g, juce::Rectangle<float> s, juce::Rectangle<float> inner, float a)
{
    const auto neon = Palette::neon;
    const auto& logo = logoPicture();

    if (logo.isValid())
    {
        // b runs from 0.5 at rest to 1 at full pulse.
        const float b = 0.5f + 0.5f * pulse;
        const float r = (float) logo.getWidth() / (float) logo.getHeight();
        const float maxW = 0.84f * inner.getWidth(), maxH = 0.5f * inner.getHeight();
        // The logo fits within 84% of the inner width and half its height, with proportions kept.
        // Example: an inner area of 400 by 200 and a 2:1 logo give maxW 336 and maxH 100; 336 / 2
        // exceeds 100, so the logo is 200 by 100.
        const float lw = maxW / r > maxH ? maxH * r : maxW;
        const float lh = maxW / r > maxH ? maxH : maxW / r;
        const auto box = juce::Rectangle<float> (lw, lh).withCentre ({ s.getCentreX(), s.getCentreY() - 8.0f });

        paintGlow (g, neon, box.getCentre(), 0.78f * lw, 1.25f * lh, (0.1f + 0.2f * pulse) * a);

        // The blurred mask, 26 px of glow around the logo, at the nearest whole pixel.
        const auto& glow = neonLogoMask (lw, lh);
        const int gx = juce::roundToInt (box.getX() - 26.0f), gy = juce::roundToInt (box.getY() - 26.0f);
        g.setColour (neon.withAlpha (juce::jlimit (0.0f, 1.0f, 0.85f * b * a)));
        // The true argument tints the mask's alpha with the current colour. The glow is drawn
        // twice, at 0.85 and 0.55 of b, and the two layers add up.
        g.drawImageAt (glow, gx, gy, true);
        g.setColour (neon.withAlpha (juce::jlimit (0.0f, 1.0f, 0.55f * b * a)));
        g.drawImageAt (glow, gx, gy, true);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (logo, placeCentred (logo, box));
        // The logo is filled with neon mixed 45% towards white, rising to 75% at full pulse.
        g.setColour (neon.interpolatedWith (juce::Colours::white, 0.45f + 0.3f * pulse).withMultipliedAlpha (a));
        g.fillAll();
    }

    const auto font = boldFont (8.5f);
    const auto text = title.toUpperCase();
    const float tw = spacedTextWidth (font, text, 2.4f);
    g.setColour (neon.withAlpha (juce::jlimit (0.0f, 1.0f, a * (0.42f + 0.25f * pulse))));
    g.setFont (font);
    // The title is centred on the screen, with its baseline 4 px above the inner bottom.
    drawSpacedText (g, text, { s.getCentreX() - tw / 2.0f, inner.getBottom() - 4.0f }, 2.4f);
}

void NeonRuutu::paintLight (juce::Graphics& g, const LightState& light, juce::Rectangle<float> inner, float a)
{
    const juce::Colour hot (0xffff4fb6);
    const auto neon = Palette::neon;
    const auto& q = outlineSamples (light.name);

    float intensity = 0.0f;

    // The light keeps zero intensity while its onParam is below 0.5.
    if (light.onParamObject == nullptr || light.onParamObject->getValue() >= 0.5f)
    {
        const auto& range = light.paramObject->getNormalisableRange();
        const float v = light.paramObject->convertFrom0to1 (light.paramObject->getValue());
        const float m = std::max ({ 1.0e-6f, std::abs (range.start), std::abs (range.end) });
        // Intensity compares the parameter's value with the larger of its range ends, weighted by
        // pair[0]. A -12..12 range at 6 with pair[0] = 1 gives 1.6 * 6 / 12 = 0.8.
        intensity = juce::jlimit (0.0f, 1.0f, 1.6f * std::abs (light.pair[0]) * std::abs (v) / m);
    }

    // Both sides scale with the square root, so the shape's area grows in proportion to intensity.
    const float s = std::sqrt (intensity);
    const float r = q.aspect;
    float fullW, fullH;

    // Full size fits within 66% of the inner width and 56% of its height with the outline's aspect
    // kept; the aspect is floored at 0.05 when dividing.
    if (r * 0.66f * inner.getWidth() > 0.56f * inner.getHeight())
    {
        fullH = 0.56f * inner.getHeight();
        fullW = fullH / std::max (0.05f, r);
    }
    else
    {
        fullW = 0.66f * inner.getWidth();
        fullH = r * 0.66f * inner.getWidth();
    }

    const float sW = s * fullW, sH = s * fullH;

    // A boost stands on the line and rises; a cut hangs from it.
    const bool boost = light.pair[0] > 0.0f;
    // A boost's baseline lies under the full-size shape, which rises from it. A cut's baseline
    // lies near the top, and the shape hangs down to its bottom edge.
    const float baseY = boost ? inner.getY() + 20.0f + fullH : inner.getY() + 24.0f;
    const float top = boost ? baseY - sH : baseY;

    // When param2 exists it moves the shape across range[0]..range[1], a fraction of the inner
    // width; otherwise pair[1] is the fixed position.
    const float pos = light.param2Object != nullptr
                          ? light.range[0] + (light.range[1] - light.range[0]) * light.param2Object->getValue()
                          : light.pair[1];
    const float raw = inner.getX() + pos * inner.getWidth();
    const float leftmost = inner.getX() + 14.0f + fullW / 2.0f;
    // The centre is clamped so the full-size shape, not the current one, stays 14 px inside each
    // side, so the shape does not slide as it grows.
    const float cx = raw < leftmost ? leftmost : std::min (raw, inner.getRight() - 14.0f - fullW / 2.0f);

    juce::Path line;
    line.startNewSubPath (inner.getX(), baseY);

    // Below s = 0.02, which is an intensity of 0.0004, or without samples, the line stays
    // straight.
    if (s > 0.02f && ! q.topEdge.empty())
    {
        const float left = cx - sW / 2.0f;
        const auto& edge = boost ? q.topEdge : q.bottomEdge;
        line.lineTo (left, baseY);

        // The line leaves the baseline, follows the 97 edge samples across the shape's width and
        // returns to it. Boosts trace the top edge and cuts the bottom edge.
        for (int j = 0; j <= 96; ++j)
            line.lineTo (left + (float) j * sW / 96.0f, top + edge[(size_t) j] * sH);

        line.lineTo (left + sW, baseY);

        const juce::Rectangle<float> box (left, top, sW, sH);
        const auto outline = stateOutlinePath (light.name, box);
        paintGlow (g, hot, box.getCentre(), std::max (0.95f * sW, 30.0f), std::max (0.95f * sH, 24.0f),
                   (0.1f + 0.2f * intensity) * a);
        g.setColour (hot.withAlpha (juce::jlimit (0.0f, 1.0f, (0.16f + 0.22f * intensity) * a)));
        g.fillPath (outline);
        // The outline's strokes are 0.62 of the baseline's widths and brighten with intensity.
        strokeNeon (g, outline, hot, (0.45f + 0.55f * intensity) * a, 0.62f);
    }

    line.lineTo (inner.getRight(), baseY);
    strokeNeon (g, line, neon, a, 1.0f);

    const auto font = boldFont (9.0f);
    const auto text = light.name.toUpperCase();
    const float tw = spacedTextWidth (font, text, 2.4f);
    const float labelRaw = cx - tw / 2.0f;
    // The name is centred under the shape but kept inside the inner area.
    const float x = labelRaw < inner.getX() ? inner.getX() : std::min (labelRaw, inner.getRight() - tw);
    g.setColour (hot.withAlpha (juce::jlimit (0.0f, 1.0f, (0.55f + 0.45f * intensity) * a)));
    g.setFont (font);
    drawSpacedText (g, text, { x, inner.getBottom() - 4.0f }, 2.4f);
}
} // namespace easy
