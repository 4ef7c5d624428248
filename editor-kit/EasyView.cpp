/*
 * Builds the SUPER EASY view from a Maaritys. MakroNuppi resolves each macro target to a parameter
 * and maps the knob position 0..1 to the target's normalised value. When the knob moves, it turns
 * its switches on and writes the targets inside host gestures. In the other direction,
 * syncFromParameters searches for the position that best matches the current values. Nakyma owns
 * the screen and the knobs, and a 30 Hz timer keeps the knobs synced and points the screen at
 * whatever a dragged knob moves.
 */
#include "editor-kit/EasyView.h"

#include "editor-kit/EditorFrame.h"
#include "editor-kit/Look.h"

#include <algorithm>
#include <cmath>

namespace easy
{
namespace
{
// The sweep spans 1.56 pi and is centred on 2 pi, so the middle position points straight up.
constexpr float knobStartAngle = 3.8327432f; // 1.22 pi
constexpr float knobEndAngle = 8.7336273f;   // 2.78 pi

// An empty id yields nullptr without querying the tree, which is how the optional onParam fields
// drop out.
juce::RangedAudioParameter* findParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return id.isNotEmpty() ? tree.getParameter (id) : nullptr;
}
} // namespace

// With fromNorm 0.2, midNorm 0.5 and toNorm 0.9, position m = 0.25 gives 0.35 and m = 0.75 gives
// 0.7.
float MakroNuppi::BoundTarget::valueAt (float m) const noexcept
{
    if (direct)
        return invert ? 1.0f - m : m;

    return m < 0.5f ? fromNorm + 2.0f * m * (midNorm - fromNorm)
                    : midNorm + 2.0f * (m - 0.5f) * (toNorm - midNorm);
}

MakroNuppi::MakroNuppi (juce::AudioProcessorValueTreeState& tree, const Makro& macro)
    : title (macro.title), subtitle (macro.subtitle)
{
    for (const auto& kohde : macro.targets)
    {
        auto* param = findParameter (tree, kohde.param);

        // Targets whose parameter is not found are dropped without notice, so a knob can end up
        // with fewer targets than its macro lists.
        if (param == nullptr)
            continue;

        BoundTarget target;
        target.param = param;
        target.direct = kohde.direct;
        target.invert = kohde.invert;

        if (! kohde.direct)
        {
            const auto& range = param->getNormalisableRange();
            // from and to are clamped into the range before normalising. midNorm comes from
            // getDefaultValue, which is already normalised.
            target.fromNorm = param->convertTo0to1 (juce::jlimit (range.start, range.end, kohde.from));
            target.midNorm = param->getDefaultValue();
            target.toNorm = param->convertTo0to1 (juce::jlimit (range.start, range.end, kohde.to));
        }

        targets.push_back (target);
    }

    for (const auto* id : { &macro.onParam, &macro.onParam2 })
        if (auto* param = findParameter (tree, *id))
            switches.push_back (param);

    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, macro.colour);
    // The listener lets double-clicks on the knob reach mouseDoubleClick. The destructor removes
    // it.
    knob.addMouseListener (this, false);

    // A whole drag is one gesture per target.
    knob.onDragStart = [this]
    {
        // dragging is set first so that applyMacro, running during the drag, does not open a
        // second gesture.
        dragging = true;

        for (auto& t : targets)
            t.param->beginChangeGesture();
    };
    knob.onValueChange = [this] { applyMacro(); };
    knob.onDragEnd = [this]
    {
        for (auto& t : targets)
            t.param->endChangeGesture();

        dragging = false;
    };
    addAndMakeVisible (knob);

    if (macro.help.isNotEmpty())
    {
        setTooltip (macro.help);
        knob.setTooltip (macro.help);
    }

    syncFromParameters();
}

MakroNuppi::~MakroNuppi()
{
    knob.removeMouseListener (this);
}

void MakroNuppi::mapMacroValue (float m)
{
    for (auto& t : targets)
    {
        const float v = juce::jlimit (0.0f, 1.0f, t.valueAt (m));

        // Values within 1e-6 of the current one are skipped, so the host is not notified of
        // unchanged values.
        if (std::abs (t.param->getValue() - v) > 1.0e-6f)
            t.param->setValueNotifyingHost (v);
    }
}

void MakroNuppi::applyMacro()
{
    for (auto* s : switches)
    {
        // A switch below 0.5 counts as off and is turned on in a gesture of its own.
        if (s->getValue() < 0.5f)
        {
            s->beginChangeGesture();
            s->setValueNotifyingHost (1.0f);
            s->endChangeGesture();
        }
    }

    const auto m = (float) knob.getValue();

    // During a drag, onDragStart has already opened the gestures. Any other change is wrapped in a
    // gesture here.
    if (dragging)
    {
        mapMacroValue (m);
    }
    else
    {
        for (auto& t : targets)
            t.param->beginChangeGesture();

        mapMacroValue (m);

        for (auto& t : targets)
            t.param->endChangeGesture();
    }

    repaint();
}

float MakroNuppi::bestPosition() const
{
    float best = 0.5f;
    double bestError = 1.0e9;

    // Tries 201 positions, 0.005 apart, and scores each by the summed squared error in normalised
    // units.
    for (int i = 0; i <= 200; ++i)
    {
        const float m = (float) i / 200.0f;
        double error = 0.0;

        for (const auto& t : targets)
        {
            const double d = (double) t.valueAt (m) - (double) t.param->getValue();
            error += d * d;
        }

        // Ties go to the position nearer the middle; of two equally near, the lower one stays.
        if (error < bestError - 1.0e-9
            || (std::abs (error - bestError) <= 1.0e-9 && std::abs (m - 0.5f) < std::abs (best - 0.5f)))
        {
            best = m;
            bestError = error;
        }
    }

    return best;
}

void MakroNuppi::syncFromParameters()
{
    // While dragging, the knob leads the parameters. With no targets there is nothing to match, so
    // the knob stays where it is.
    if (dragging || targets.empty())
        return;

    const float best = bestPosition();

    // dontSendNotification keeps onValueChange from firing, so the sync does not write back to the
    // parameters. The 1e-4 threshold avoids a repaint on every tick.
    if (std::abs (knob.getValue() - (double) best) > 1.0e-4)
    {
        knob.setValue (best, juce::dontSendNotification);
        repaint();
    }
}

void MakroNuppi::resetTargets()
{
    for (auto& t : targets)
    {
        // During a drag, the gestures from onDragStart are already open.
        if (! dragging)
            t.param->beginChangeGesture();

        t.param->setValueNotifyingHost (t.param->getDefaultValue());

        if (! dragging)
            t.param->endChangeGesture();
    }

    // syncFromParameters returns early while dragging, so dragging is cleared just for the sync.
    // It is then restored so that onDragEnd still pairs its gestures.
    const bool wasDragging = dragging;
    dragging = false;
    syncFromParameters();
    dragging = wasDragging;
}

void MakroNuppi::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &knob)
        resetTargets();
}

int MakroNuppi::knobHeight() const
{
    const int h = getHeight();
    // With h = 200 the knob gets 150 px, leaving 50 for the value, title and subtitle. With h = 60
    // the knob gets 40.
    return std::min (h, h <= 90 ? 40 : h - 50);
}

void MakroNuppi::resized()
{
    knob.setBounds (3, 2, std::max (0, getWidth() - 6), std::max (0, knobHeight() - 4));
}

void MakroNuppi::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int knobH = knobHeight();
    const int vh = std::min (20, h - knobH);

    g.setColour (Palette::ink);
    g.setFont (boldFont (19.0f));
    // Shows the position times ten, rounded, so 0.47 displays as 5.
    g.drawText (juce::String ((int) std::nearbyint (knob.getValue() * 10.0)), 0, knobH, w, vh,
                juce::Justification::centred, true);

    const auto titleFont = boldFont (9.5f);
    const auto text = title.toUpperCase();
    const float tw = spacedTextWidth (titleFont, text, 1.6f);
    g.setFont (titleFont);
    drawSpacedText (g, text, { ((float) w - tw) / 2.0f, (float) (knobH + vh + 11) }, 1.6f);

    const int th = std::min (14, h - knobH - vh);
    g.setColour (Palette::inkMuted);
    g.setFont (juce::Font (9.0f));
    g.drawText (subtitle, 0, knobH + vh + th, w, std::max (0, std::min (12, h - knobH - vh - th)),
                juce::Justification::centred, true);
}

//==============================================================================
Nakyma::Nakyma (juce::AudioProcessorValueTreeState& tree, const Maaritys& def) : screen (tree, def)
{
    addAndMakeVisible (screen);

    for (const auto& macro : def.macros)
    {
        knobs.push_back (std::make_unique<MakroNuppi> (tree, macro));
        addAndMakeVisible (*knobs.back());
    }

    // The timer runs for the view's whole life. timerCallback does nothing while the view is
    // hidden.
    startTimerHz (30);
}

Nakyma::~Nakyma() = default;

void Nakyma::addExtraModule (std::unique_ptr<Module> module)
{
    addAndMakeVisible (*module);
    extraModules.push_back (std::move (module));
    resized();
}

void Nakyma::visibilityChanged()
{
    // Refreshes at once on becoming visible, so the knobs don't show stale positions until the
    // next tick.
    if (isVisible())
        timerCallback();
}

void Nakyma::timerCallback()
{
    if (isVisible())
        refresh();
}

void Nakyma::refresh()
{
    for (auto& knob : knobs)
    {
        knob->syncFromParameters();

        // Only a knob being dragged moves the screen's focus.
        if (! knob->dragging)
            continue;

        // The screen shows the light that the dragged macro moves; the last match wins.
        for (const auto& target : knob->targets)
            for (size_t i = 0; i < screen.lights.size(); ++i)
                if (target.param == screen.lights[i].paramObject || target.param == screen.lights[i].param2Object)
                    screen.focus ((int) i);
    }

    // Without a levelSource, the screen gets a level of 0.
    screen.update (levelSource ? levelSource() : 0.0f);
}

int Nakyma::bottomRowHeight() const
{
    // The bottom row takes 143 px, or less in a shorter view, and only when there are extra
    // modules.
    return extraModules.empty() ? 0 : std::min (getHeight(), 143);
}

void Nakyma::resized()
{
    const int w = getWidth(), h = getHeight();
    const int sw = std::min (w, 300);
    screen.setBounds (0, 0, sw, h);

    if (! knobs.empty())
    {
        // The knobs share the width from x = 321 to 10 px before the right edge. With w = 800 and
        // three knobs, kw = 469 and each knob is 156 px wide.
        const int kw = std::max (0, w - 331);
        const int kh = std::max (0, h - bottomRowHeight() - 12);
        const int d = kw / (int) knobs.size();

        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (321 + (int) i * d, 6, d, kh);
    }

    if (! extraModules.empty())
    {
        // The row runs from beside the screen to the right edge.
        const int r = std::min (h, 132);
        // Each module takes an 11 px gap. With w = 900, sw = 300 and two modules, free = 578 and
        // the row starts at x = 311, with its height set by r = min(h, 132).
        const float free = (float) (std::max (11, w - sw) - 11 * (int) extraModules.size());
        placeModulesByWeight (modulePointers (extraModules), (float) (sw + std::min (w - sw, 11)), free, h - r, r);
    }
}

void Nakyma::paint (juce::Graphics& g)
{
    // The paper panel behind the knobs: a module panel without its header.
    const int pw = std::max (0, getWidth() - 311);
    // The panel is inset 1 px on each side, inside the width left of the screen's 311 px and above
    // the bottom row.
    const int ph = getHeight() - bottomRowHeight();
    paintPanelBackground (g, { 312.0f, 1.0f, (float) std::max (0, pw - 2), (float) std::max (0, ph - 2) });
}
} // namespace easy
