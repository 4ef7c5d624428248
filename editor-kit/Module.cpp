/*
 * Builds the kit's module panels from parameter definitions and binds each control to an
 * AudioProcessorValueTreeState. Module creates an optional ChoiceRow, one ParamKnob per ParamDef
 * and an optional IN switch, and lays them out in a title band and a body. It paints the panel
 * background and also the glows of highlighted knobs, since those glows reach past a knob's own
 * bounds. ParamKnob turns mouse enter, press, exit and release into onHover calls. ChoiceRow keeps
 * its toggle buttons and a choice parameter in step through a ParameterAttachment, and a missing
 * parameter leaves its control unbound rather than failing.
 */
#include "editor-kit/Module.h"

#include "editor-kit/Look.h"

#include <algorithm>
#include <cmath>

namespace
{
// Angles run clockwise from twelve o'clock. The sweep covers about 281 degrees and leaves a
// 79-degree gap centred on the bottom.
constexpr float knobStartAngle = 3.8327432f; // 1.22 pi
constexpr float knobEndAngle = 8.7336273f;   // 2.78 pi
} // namespace

void paintSoftShadow (juce::Graphics& g, juce::Rectangle<float> p)
{
    g.setColour (juce::Colours::black.withAlpha (0.018f));

    // Seven stacked layers are drawn at 0.018 alpha each. k = 1 spreads s = 4.9 px beyond the
    // panel and k = 7 only 0.7 px, so the overlap darkens towards the panel's edge. Each layer is
    // shifted down by about half its spread, so the shadow falls below the panel.
    for (int k = 1; k <= 7; ++k)
    {
        const float s = 0.7f * (float) (8 - k);
        g.fillRoundedRectangle (p.getX() - s, p.getY() - s + 0.4857f * s, std::max (0.0f, p.getWidth() + 2.0f * s),
                                std::max (0.0f, p.getHeight() + 2.0f * s), 8.0f + s / 1.4f);
    }
}

void paintPanelBackground (juce::Graphics& g, juce::Rectangle<float> p)
{
    paintSoftShadow (g, p);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (p, 8.0f);

    {
        // The saved state limits the rounded clip to the grain fill and restores it before the
        // outline is drawn.
        juce::Graphics::ScopedSaveState state (g);
        clipToRoundedRectangle (g, p, 8.0f);
        g.setTiledImageFill (grainTile(), 0, 0, 0.7f);
        g.fillRect (p);
    }

    // The outline's corner is wider than the fill's on purpose: it softens the panel's corners.
    g.setColour (Palette::panelEdge);
    g.drawRoundedRectangle (p.getX() + 0.5f, p.getY() + 0.5f, std::max (0.0f, p.getWidth() - 1.0f),
                            std::max (0.0f, p.getHeight() - 1.0f), 11.0f, 1.0f);
}

//==============================================================================
ParamKnob::ParamKnob (juce::AudioProcessorValueTreeState& apvts, const ParamDef& def, juce::Colour colour)
    : label (def.label), paramId (def.id), isFlag (def.style == "flag"), isSlot (def.style == "slot")
{
    // The slider covers most of the knob and takes the mouse events there, so the knob also
    // listens to the slider's events to run its hover logic.
    slider.addMouseListener (this, false);

    // The style is stored on the slider as a true property named after it, where it can be looked
    // up by name; an empty style sets nothing.
    if (def.style.isNotEmpty())
        slider.getProperties().set (juce::Identifier (def.style), true);

    if (isFlag)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
    }
    else
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The true argument stops a drag at the ends instead of letting it wrap round.
        slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    }

    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    // The digits under the knob come from the slider's value, so each change repaints them.
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    // A knob without its parameter moves nothing rather than failing.
    if (apvts.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, paramId, slider);
}

ParamKnob::~ParamKnob()
{
    // Removes the listener added in the constructor while the knob is still whole.
    slider.removeMouseListener (this);
}

void ParamKnob::setHover (bool on)
{
    hoverActive = on;

    if (onHover)
        onHover (paramId, on);
}

void ParamKnob::mouseEnter (const juce::MouseEvent&)
{
    // Starts a 350 ms one-shot timer. timerCallback stops it and lights the hover only if the
    // mouse is still over the knob or its slider.
    startTimer (350);
}

void ParamKnob::timerCallback()
{
    stopTimer();

    // isMouseOver(true) counts the slider as well, and the hoverActive test keeps onHover from
    // firing twice for one hover.
    if (isMouseOver (true) && ! hoverActive)
        setHover (true);
}

void ParamKnob::mouseDown (const juce::MouseEvent&)
{
    // A press cancels the pending delay and lights the hover at once.
    stopTimer();
    pressed = true;

    // A press shows the influence at once.
    if (! hoverActive)
        setHover (true);
}

void ParamKnob::mouseExit (const juce::MouseEvent&)
{
    stopTimer();

    // While a button is held, leaving does nothing; mouseUp clears the hover instead.
    if (! pressed && hoverActive)
        setHover (false);
}

void ParamKnob::mouseUp (const juce::MouseEvent&)
{
    pressed = false;

    // A drag that left the knob keeps its light until the button is released.
    if (! isMouseOver (true) && hoverActive)
        setHover (false);
}

int ParamKnob::displayedValue()
{
    // A slot knob shows its raw value. Other knobs show their position along the slider scaled to
    // 0..10, so a knob 37% along shows 4 whatever the parameter's units. In the default rounding
    // mode nearbyint sends exact halves to even, so 2.5 shows 2.
    const double value = isSlot ? slider.getValue() : slider.valueToProportionOfLength (slider.getValue()) * 10.0;
    return (int) std::nearbyint (value);
}

void ParamKnob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The knob takes the top 62 px at most and the digits up to 16 px below it. The caption's
    // baseline sits 10 px under the digits.
    const int kh = std::min (h, 62);
    const int vh = std::min (16, h - kh);

    g.setColour (Palette::ink);
    g.setFont (boldFont (15.5f));
    g.drawText (juce::String (displayedValue()), 0, kh, w, vh, juce::Justification::centred, true);

    // A long caption in a narrow knob is condensed, so that neighbouring captions never meet.
    const auto caption = label.toUpperCase();
    const auto fit = fitSpacedText (boldFont (8.0f), caption, 1.4f, captionWidth());
    const float width = spacedTextWidth (fit.font, caption, fit.spacing);
    g.setColour (Palette::inkMuted);
    g.setFont (fit.font);
    drawSpacedText (g, caption, { ((float) w - width) / 2.0f, (float) (kh + vh + 10) }, fit.spacing);
}

float ParamKnob::captionWidth() const
{
    return (float) std::max (0, getWidth() - 4);
}

void ParamKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    const int kh = std::min (h, 62);

    if (isFlag)
    {
        // A flag slider is at most 240 px wide, keeps 7 px margins and is 2 px shorter than its
        // area; it is centred in the knob band.
        const int fw = std::max (0, std::min (w - 14, 240));
        const int fh = std::max (0, std::min (h, 61) - 2);
        slider.setBounds ((w - fw) / 2, (kh - fh) / 2, fw, fh);
    }
    else
    {
        // A rotary knob fills the knob band, inset 3 px at the sides and 2 px at the top and
        // bottom.
        slider.setBounds (3, 2, std::max (0, w - 6), std::max (0, kh - 4));
    }
}

//==============================================================================
ChoiceRow::ChoiceRow (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, juce::Colour colour)
{
    auto* parameter = apvts.getParameter (paramId);

    // Without its parameter the row stays empty: no choices to show, nothing to bind.
    if (parameter == nullptr)
        return;

    // The caption is the parameter's name, cut to 32 characters.
    name = parameter->getName (32);
    const auto choices = parameter->getAllValueStrings();
    const int n = choices.size();

    for (int i = 0; i < n; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (choices[i]);
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        button->setColour (juce::TextButton::buttonColourId, Palette::track);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, Palette::inkMuted);
        // Edges join their neighbours so the row reads as one control. The first button joins only
        // to the right, the last only to the left, and a single button joins neither way.
        button->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0)
                                   | (i < n - 1 ? juce::Button::ConnectedOnRight : 0));
        button->onClick = [this, i] { choose (i); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // ParameterAttachment passes values in the parameter's own units, which for a choice parameter
    // is the choice index. sendInitialUpdate lights the current choice at once.
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) { select (value); }, nullptr);
    attachment->sendInitialUpdate();
}

ChoiceRow::~ChoiceRow() = default;

void ChoiceRow::choose (int index)
{
    // Toggle states are set without notification, so the click handler is not triggered again.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState ((int) i == index, juce::dontSendNotification);

    // setValueAsCompleteGesture wraps the change in begin and end gesture calls, so the host
    // records one edit per pick.
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture ((float) index);

    if (onChange)
        onChange (index);
}

void ChoiceRow::select (float value)
{
    // Rounds to the nearest index; a value with no matching button leaves every button off.
    const int k = (int) std::nearbyint (value);

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState ((int) i == k, juce::dontSendNotification);
}

void ChoiceRow::paint (juce::Graphics& g)
{
    // The caption starts a little left of the centre; it is not centred on its own width.
    g.setColour (Palette::inkMuted);
    g.setFont (boldFont (8.0f));
    drawSpacedText (g, name.toUpperCase(), { (float) getWidth() / 2.0f - 11.0f, (float) getHeight() - 4.0f }, 1.4f);
}

void ChoiceRow::resized()
{
    // n is at least 1, so an empty row never divides by zero. Integer division leaves the
    // remainder unused at the right: 196 px over 3 buttons gives 65 px each from x = 2, with 1 px
    // spare. Taking 28 px off the height leaves a bottom band for the caption drawn at height - 4.
    const int n = std::max (1, (int) buttons.size());
    const int bw = std::max (0, getWidth() - 4) / n;

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (2 + (int) i * bw, 6, bw, std::max (0, getHeight() - 28));
}

//==============================================================================
Module::Module (juce::AudioProcessorValueTreeState& apvts, juce::String titleText, juce::Colour panelColour,
                juce::Colour knobColour, juce::StringRef onParamId, const std::vector<ParamDef>& defs,
                juce::StringRef choiceParamId)
    : title (std::move (titleText)), colour (panelColour)
{
    if (choiceParamId.isNotEmpty())
    {
        choiceParam = choiceParamId;
        choiceRow = std::make_unique<ChoiceRow> (apvts, choiceParam, colour);
        addAndMakeVisible (*choiceRow);
    }

    for (const auto& def : defs)
    {
        knobs.push_back (std::make_unique<ParamKnob> (apvts, def, knobColour));
        addAndMakeVisible (*knobs.back());
    }

    if (onParamId.isNotEmpty())
    {
        onParam = onParamId;
        switchButton = std::make_unique<juce::ToggleButton> ("IN");
        switchButton->setColour (juce::TextButton::buttonOnColourId, colour);
        addAndMakeVisible (*switchButton);

        // If the parameter is missing, the switch stays an unbound toggle.
        if (apvts.getParameter (onParam) != nullptr)
            switchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, onParam,
                                                                                                      *switchButton);

        // The choice row works only while the module is in; host changes of the switch click it too.
        if (choiceRow != nullptr)
        {
            // The attachment set the switch from the parameter before this handler existed, so the
            // explicit call brings the row's enabled state in line with it. Without a bound
            // parameter the switch starts off, so the row starts disabled.
            switchButton->onClick = [this] { choiceRow->setEnabled (switchButton->getToggleState()); };
            switchButton->onClick();
        }
    }
}

Module::~Module() = default;

void Module::resized()
{
    const int w = getWidth(), h = getHeight();
    const int iw = std::max (0, w - 4), ih = std::max (0, h - 4);
    // The title band is up to 30 px tall; the body below it gets the rest.
    const int t = std::min (30, ih);

    if (switchButton != nullptr)
    {
        const int sw = std::min (iw, 48);
        // The switch is always 48 px wide and sits 11 px in from the inner right edge. Example: w
        // = 300 gives iw 296 and x = 2 + 296 - 11 - 48 = 239, with y = 7 centring it in the band.
        switchButton->setBounds (2 + iw - 11 - sw - (48 - sw) / 2, 2 + (t - 20) / 2, 48, 20);
    }

    const juce::Rectangle<int> body (10, t + 4, std::max (0, w - 20), std::max (0, ih - t - 4));
    int cw = 0;

    if (choiceRow != nullptr)
    {
        // Beside knobs the choice row takes 52% of the body, rounded, so 280 px gives 146; with no
        // knobs it takes the whole body.
        cw = knobs.empty() ? body.getWidth() : std::min (body.getWidth(), juce::roundToInt (0.52 * body.getWidth()));
        choiceRow->setBounds (body.getX() + 2, body.getY() + 4, std::max (0, cw - 4), std::max (0, body.getHeight() - 8));
    }

    if (! knobs.empty())
    {
        // Knobs share the remaining width equally, and integer division leaves any remainder empty
        // at the right.
        const int kw = (body.getWidth() - cw) / (int) knobs.size();

        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (body.getX() + cw + (int) i * kw, body.getY(), kw, body.getHeight());
    }
}

void Module::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<float> p (1.0f, 1.0f, (float) std::max (0, w - 2), (float) std::max (0, h - 2));

    paintPanelBackground (g, p);

    if (highlighted)
    {
        g.setColour (highlightColour.withAlpha (0.38f));
        g.drawRoundedRectangle (p.reduced (1.0f), 7.5f, 1.6f);
        g.setColour (highlightColour.withAlpha (0.22f));
        g.drawRoundedRectangle (p.reduced (2.8f), 6.5f, 1.6f);
    }

    // The panel draws the glow of each lit knob around it.
    for (const auto& knob : knobs)
    {
        if (! knob->highlighted)
            continue;

        // Knob bounds are in this panel's coordinates, so the glow can reach past the knob, where
        // the knob itself could not paint.
        const auto k = knob->getBounds().toFloat();

        if (knob->isFlag)
        {
            // The slider's bounds are relative to its knob, so they are shifted by the knob's
            // position into panel coordinates.
            const auto r = knob->slider.getBounds().toFloat().translated (k.getX(), k.getY()).expanded (3.0f);
            g.setColour (knob->highlightColour.withAlpha (0.36f));
            g.drawRoundedRectangle (r, 5.0f, 1.6f);
            g.setColour (knob->highlightColour.withAlpha (0.2f));
            g.drawRoundedRectangle (r.expanded (2.0f), 5.0f, 1.6f);
        }
        else
        {
            // The rings follow the rotary slider: at most 58 px across, centred 31 px down, which
            // is the middle of a 62 px knob band.
            const float d = std::min (k.getHeight(), 64.0f) - 6.0f;
            const auto circle = juce::Rectangle<float> (d, d).withCentre ({ k.getCentreX(), k.getY() + 31.0f });
            g.setColour (knob->highlightColour.withAlpha (0.36f));
            g.drawEllipse (circle.expanded (1.5f), 1.6f);
            g.setColour (knob->highlightColour.withAlpha (0.2f));
            g.drawEllipse (circle.expanded (3.9f), 1.6f);
        }
    }

    // A faint white sheen fades out over the top 34 px.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.045f), p.getCentreX(), p.getY(),
                                             juce::Colours::transparentWhite, p.getCentreX(), p.getY() + 34.0f, false));
    g.fillRoundedRectangle (p.getX(), p.getY(), p.getWidth(), 34.0f, 11.0f);

    // m is the vertical middle of the title band, and both the dot and the title baseline are
    // placed from it.
    const float m = std::max (0.0f, std::min (p.getHeight(), 30.0f) / 2.0f);
    const juce::Point<float> dot (p.getX() + 16.5f, p.getY() + m);
    g.setColour (colour.withAlpha (0.3f));
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (dot));
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));

    // Saved at this point so that the clip below applies only to the title.
    juce::Graphics::ScopedSaveState state (g);

    // The title never runs under the switch.
    if (switchButton != nullptr)
        g.reduceClipRegion (0, 0, std::max (0, switchButton->getX() - 6), h);

    g.setColour (Palette::ink);
    g.setFont (boldFont (10.5f));
    drawSpacedText (g, title.toUpperCase(), { p.getX() + 28.0f, p.getY() + m + 4.0f }, 1.9f);
}
