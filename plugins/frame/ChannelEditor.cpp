/*
 * Builds and runs the frame shared by the channel editors. The constructor turns a
 * ChannelEditorDef into the header (meter, buttons, lamps, status strip), three rows of module
 * panels and the SUPER EASY view, then restores the stored view and zoom and starts a 24 Hz timer.
 * The canvas keeps the base size and is scaled by a transform, so layout and paint code work in
 * base pixels. resized stores the zoom unless the size change comes from updateSize's own limits.
 * The timer polls the input peak, the strip's bars and dots and the role parameter, and repaints
 * only what changed.
 */
#include "plugins/frame/ChannelEditor.h"

#include "engine/link/SyncEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// Header geometry in base pixels.
constexpr int margin = 18;
constexpr int headerBand = 106;
constexpr int headerBlock = 117;
constexpr int rowHeight = 132;
constexpr int rowGap = 11;
// Width kept to the right of the button and lamp rows for the meter; the rows get the content
// width less this.
constexpr int meterColumn = 294;
constexpr int meterWidth = 268;
constexpr int buttonGap = 18;
constexpr int lampGap = 8;

// Window sizes are whole pixels; a product ending in exactly one half goes to the even neighbour.
int roundHalfEven (float x) noexcept
{
    // Relies on the default floating-point rounding mode, round-to-nearest-even: 12.5 gives 12 and
    // 13.5 gives 14.
    return (int) std::nearbyint (x);
}

// Places boxes of the given widths right to left from the right end of a row of room pixels: each
// takes a slot of its width (or the room left), is centred in it at its full width, and the gap
// (or the room left) follows.
void placeRightToLeft (const std::vector<std::pair<juce::Component*, int>>& items, int right, int room, int top,
                       int height, int gap)
{
    // Example: widths 76, 124, 82, right 600, room 300, gap 18. The first box fills 524 to 600 and
    // the second 382 to 506, leaving room 64. The third gets a 64 px slot at 300 and, centred at
    // full width, is placed at 291, overhanging its slot by 9 px on each side.
    for (const auto& [component, width] : items)
    {
        const int slot = std::min (width, room);
        const int slotLeft = right - slot;

        // A null entry still uses up its slot and gap, so a missing lamp leaves an empty space
        // instead of shifting the others.
        if (component != nullptr)
            component->setBounds (slotLeft + (slot - width) / 2, top, width, height);

        right = slotLeft;
        room -= slot;
        const int g = std::min (gap, room);
        right -= g;
        room -= g;
    }
}

void setQuietly (juce::ToggleButton& button, bool on)
{
    // Used where the code itself sets a button to match the view, not the user, so no change
    // notification goes out.
    button.setToggleState (on, juce::dontSendNotification);
}
} // namespace

//==============================================================================
void showGateAndReceiverLamps (ChannelEditorDef& def, const std::atomic<float>& gateReduction,
                               const std::atomic<int32_t>& satSlotIndex, const SyncEngine& sync)
{
    def.strip.label = "GATE";
    // The lambdas capture the atomics and the sync engine by reference, so these must outlive any
    // editor built from def.
    const auto reduction = [&gateReduction] { return gateReduction.load (std::memory_order_relaxed); };
    def.strip.bars = { { Palette::blue, -40.0f, 0.1f, reduction } };
    def.satelliteLabel = "RX";
    def.satelliteSlot = [&satSlotIndex] { return satSlotIndex.load (std::memory_order_relaxed); };
    def.sync = &sync;
}

//==============================================================================
ChannelEditor::ChannelEditor (DrumProcessor& p, ChannelEditorDef def)
    : KitEditor (p),
      processor (p),
      title (std::move (def.title)),
      normalSize (def.normalSize),
      deepSize (def.deepSize),
      easySize (def.easySize),
      strip (std::move (def.strip)),
      roles (std::move (def.roles)),
      deepRow (def.deepRow)
{
    lookAndFeel.setColour (juce::Label::textColourId, Palette::ink);
    // The meter starts on the output peaks, which matches the OUT state the meter-source button is
    // given below.
    meter.source = processor.outputPeaks;

    // The satellite lamp exists only when def names a label; the sync lamp only when def gives a
    // sync engine.
    if (def.satelliteLabel.isNotEmpty())
        satelliteLamp = std::make_unique<SatelliteLamp> (def.satelliteSlot, def.satelliteLabel);

    if (def.sync != nullptr)
        syncLamp = std::make_unique<SyncLamp> (*def.sync);

    lamps = std::move (def.lamps);

    // The role shown from the first paint on: a project saved in one opens with its title and help.
    const HelpTexts* help = def.help;

    // With roles, the role parameter picks the title and help, overriding def's. If roleParam
    // names no parameter, roleParameter stays null and currentRole gives role 0.
    if (! roles.empty())
    {
        roleParameter = processor.parameters.getParameter (def.roleParam);
        roleShown = currentRole();
        title = roles[(size_t) roleShown].title;
        help = roles[(size_t) roleShown].help;
    }

    // One shown value per bar and dot: the timer compares new readings against these, and the
    // paint draws from them.
    shownBars.assign (strip.bars.size(), 0.0f);
    shownDots.assign (strip.dots.size(), false);

    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (canvas);
    // Header paint and layout run on the canvas, so they see base-size coordinates regardless of
    // the zoom.
    canvas.onPaint = [this] (juce::Graphics& g) { paintHeader (g); };
    canvas.onResized = [this] { layoutHeader(); };
    canvas.addAndMakeVisible (meter);

    if (satelliteLamp != nullptr)
        canvas.addAndMakeVisible (*satelliteLamp);

    if (syncLamp != nullptr)
        canvas.addAndMakeVisible (*syncLamp);

    for (auto& lamp : lamps)
        if (lamp.lamp != nullptr)
            canvas.addAndMakeVisible (*lamp.lamp);

    // Page 1 and 2 panels go to those rows, and any other page number goes to the deep row.
    // extraWeight is set on the module addModule returns.
    for (const auto& panel : def.panels)
        addModule (panel.page, panel.title, panel.colour, panel.onParam, panel.knobs, panel.choiceParam).extraWeight =
            panel.extraWeight;

    // Gets all three rows only after they have been filled above.
    vaikutukset.asenna ({ &page1, &page2, &deepPage }, std::move (def.hoverRules));

    // Help is applied to every row, including a deep row that may stay hidden.
    if (help != nullptr)
        for (auto* page : { &page1, &page2, &deepPage })
            for (auto& panel : *page)
                applyHelp (*panel, *help);

    meterSourceButton.setButtonText ("OUT");
    meterSourceButton.setTooltip ("Meter source. OUT shows the output, IN the input with the target bracket for the "
                                  "loudest hits.");
    meterSourceButton.setToggleState (true, juce::dontSendNotification);
    meterSourceButton.setColour (juce::TextButton::buttonOnColourId, Palette::blue);
    meterSourceButton.onClick = [this] { meterSourceClicked(); };
    canvas.addAndMakeVisible (meterSourceButton);

    bypassButton.setButtonText ("BYPASS");
    bypassButton.setColour (juce::TextButton::buttonOnColourId, Palette::red);
    bypassButton.setTooltip ("Bypasses the whole plugin with its latency kept, so the track stays in time. The host "
                             "bypass uses this too.");
    canvas.addAndMakeVisible (bypassButton);
    // The attachment ties the button to the "bypass" parameter in both directions, so host
    // automation moves the button.
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters,
                                                                                               "bypass", bypassButton);

    deepButton.setButtonText ("DEEP");
    deepButton.setTooltip ("Opens the fine controls.");
    deepButton.setColour (juce::TextButton::buttonOnColourId, Palette::stone);
    // Leaves SUPER EASY; setEasyView then reads DEEP's toggle state to show or hide the deep row
    // and pick the size.
    deepButton.onClick = [this] { setEasyView (false); };

    // Without a deep row the button is never added to the canvas. It stays invisible, titleBox
    // skips it, and layoutHeader leaves it out of the button row.
    if (deepRow)
        canvas.addAndMakeVisible (deepButton);

    easyView = std::make_unique<easy::Nakyma> (processor.parameters, def.easyView);
    // The easy view's level is the louder of the meter's two displayed channels.
    easyView->levelSource = [this] { return std::max (meter.display[0], meter.display[1]); };

    // Easy panels go to the easy view instead of a row, with the panel colour used for both colour
    // arguments, and they get the same help texts.
    for (const auto& panel : def.easyPanels)
    {
        auto module = std::make_unique<Module> (processor.parameters, panel.title, panel.colour, panel.colour,
                                                panel.onParam, panel.knobs, panel.choiceParam);
        auto& added = *module;
        easyView->addExtraModule (std::move (module));

        if (help != nullptr)
            applyHelp (added, *help);
    }

    // Added hidden; setEasyView decides whether it shows.
    canvas.addChildComponent (*easyView);

    easyButton.setButtonText ("SUPER EASY");
    easyButton.setTooltip ("Super Easy Mode: a few big knobs that move the right controls together. Same sound "
                           "engine, same settings - switch back to Normal any time.");
    easyButton.setColour (juce::TextButton::buttonOnColourId, Palette::green);
    easyButton.onClick = [this] { setEasyView (easyButton.getToggleState()); };
    canvas.addAndMakeVisible (easyButton);

    setResizable (true, true);
    // The stored view is restored last, once every part exists, because setEasyView sizes the
    // window and lays out the header.
    setEasyView (readEasyView (processor.parameters.state));
    startTimerHz (24);
}

ChannelEditor::~ChannelEditor()
{
    // The look-and-feel member must be detached before it is destroyed along with the editor's
    // other members.
    setLookAndFeel (nullptr);
}

//==============================================================================
Module& ChannelEditor::addModule (int page, const juce::String& panelTitle, juce::Colour colour,
                                  juce::StringRef onParam, const std::vector<ParamDef>& knobs,
                                  juce::StringRef choiceParam)
{
    auto module = std::make_unique<Module> (processor.parameters, panelTitle, colour, colour, onParam, knobs,
                                            choiceParam);
    auto& added = *module;
    canvas.addAndMakeVisible (added);
    (page == 1 ? page1 : page == 2 ? page2 : deepPage).push_back (std::move (module));
    return added;
}

//==============================================================================
void ChannelEditor::setEasyView (bool easy)
{
    setQuietly (easyButton, easy);

    // Going easy clears DEEP, so leaving SUPER EASY afterwards lands on the normal view.
    if (easy)
        setQuietly (deepButton, false);

    for (auto* page : { &page1, &page2 })
        for (auto& panel : *page)
            panel->setVisible (! easy);

    for (auto& panel : deepPage)
        panel->setVisible (! easy && deepButton.getToggleState());

    easyView->setVisible (easy);
    // The view is written into the state, so the project reopens in it.
    writeEasyView (processor.parameters.state, easy);

    // updateSize sets the new base size first and resizes the window. resized is then called
    // directly, because setSize does not call it when two views share a size, and the canvas would
    // otherwise keep its old base bounds.
    updateSize();
    resized();
    layoutHeader();
    canvas.repaint();
}

void ChannelEditor::showView (View view)
{
    if (view == View::easy)
    {
        setEasyView (true);
        return;
    }

    // DEEP is switched on only for the deep view and only where a deep row exists; the normal view
    // clears it.
    setQuietly (deepButton, view == View::deep && deepRow);
    setEasyView (false);
}

ChannelEditor::View ChannelEditor::currentView() const
{
    if (easyButton.getToggleState())
        return View::easy;

    return deepButton.getToggleState() ? View::deep : View::normal;
}

int32_t ChannelEditor::currentRole() const
{
    if (roleParameter == nullptr || roles.empty())
        return 0;

    // The normalised value maps back to the choice index, and rounding and clamping keep it inside
    // roles. Example: 0.5 on a three-choice parameter gives 1.0, so role 1.
    const float index = roleParameter->convertFrom0to1 (roleParameter->getValue());
    return juce::jlimit (0, (int) roles.size() - 1, (int) std::nearbyint (index));
}

void ChannelEditor::showRole (int32_t role)
{
    roleShown = role;
    // The index is not checked here: the only caller passes currentRole's clamped value. A role
    // without help leaves the previous help texts in place.
    title = roles[(size_t) role].title;

    if (const auto* help = roles[(size_t) role].help)
        applyHelpTexts (*help);

    canvas.repaint();
}

void ChannelEditor::applyHelpTexts (const HelpTexts& help)
{
    for (auto* page : { &page1, &page2, &deepPage })
        for (auto& panel : *page)
            applyHelp (*panel, help);

    // The easy view's extra modules take the role's help as well.
    for (auto& panel : easyView->extraModules)
        applyHelp (*panel, help);
}

float ChannelEditor::storedScale() const
{
    // A project file is outside input: an infinite zoom would otherwise clamp to the largest window.
    const auto stored = processor.parameters.state.getProperty ("uiSkaala", 1.0);

    if (! std::isfinite ((double) stored))
        return 1.0f;

    return readScale (processor.parameters.state);
}

void ChannelEditor::updateSize()
{
    const int oldBaseWidth = baseWidth;
    // SUPER EASY takes priority over DEEP when choosing the base size.
    const auto size = easyButton.getToggleState() ? easySize : deepButton.getToggleState() ? deepSize : normalSize;
    baseWidth = size.x;
    baseHeight = size.y;

    // A view change keeps the window's zoom; a new window takes the stored one.
    const float scale = canvas.getWidth() > 0 && getWidth() > 0 && oldBaseWidth > 0
                            ? (float) getWidth() / (float) oldBaseWidth
                            : storedScale();

    {
        // The constrainer fits the old window into the new limits on the way: not a zoom to store.
        const juce::ScopedValueSetter<bool> guard (sizing, true);
        // Limits run from 0.6× to 2.2× the base: a 1000 × 600 base allows 600 × 360 up to 2200 ×
        // 1320.
        setResizeLimits (roundHalfEven (0.6f * (float) baseWidth), roundHalfEven (0.6f * (float) baseHeight),
                         roundHalfEven (2.2f * (float) baseWidth), roundHalfEven (2.2f * (float) baseHeight));

        if (auto* constrainer = getConstrainer())
            constrainer->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    }

    // Example: normal 1000 × 600 shown 1200 wide gives scale 1.2; switching to a deep base of 1000
    // × 750 gives 1200 × 900.
    setSize (roundHalfEven ((float) baseWidth * scale), roundHalfEven ((float) baseHeight * scale));
}

void ChannelEditor::resized()
{
    // Before the first updateSize there is no base size to divide by.
    if (baseWidth <= 0)
        return;

    // Example: a window 1500 wide on a 1000 base gives s = 1.5 for the whole canvas.
    const float s = (float) getWidth() / (float) baseWidth;
    canvas.setTransform (juce::AffineTransform::scale (s));
    canvas.setBounds (0, 0, baseWidth, baseHeight);

    // During updateSize's own limit changes, the scale is applied but not stored.
    if (sizing)
        return;

    // A stored zoom that is no number reads as 1 and would never be replaced by an equal one.
    auto state = processor.parameters.state;

    if (! std::isfinite ((double) state.getProperty ("uiSkaala", 1.0)))
        state.setProperty ("uiSkaala", (double) s, nullptr);
    else
        writeScale (state, s);
}

//==============================================================================
void ChannelEditor::layoutHeader()
{
    const auto b = canvas.getLocalBounds();
    const int x = b.getX(), y = b.getY();
    // Content is the canvas less an 18 px margin on every side, never negative.
    const int cw = std::max (0, b.getWidth() - 2 * margin);
    const int ch = std::max (0, b.getHeight() - 2 * margin);
    const int hb = std::min (ch, headerBand);

    const int mw = std::min (cw, meterWidth);
    // The meter starts 34 px down. Its height is the content height clamped to 44–106 less 44: 62
    // px at full size, 0 once content is 44 px or less.
    meter.setBounds (x + margin + cw - mw, y + 34, mw, juce::jlimit (44, headerBand, ch) - 44);

    // Buttons and lamps share the row left of the meter column, right-aligned.
    const int room = std::max (0, cw - meterColumn);
    const int right = x + margin + room;
    // The buttons are centred in the header band: (106 − 24) / 2 = 41, so their top is at 59 at
    // full size.
    const int buttonTop = y + margin + (hb - 24) / 2;

    // Placed from the right: meter source nearest the meter, then DEEP where present, SUPER EASY
    // and BYPASS.
    if (deepRow)
        placeRightToLeft ({ { &meterSourceButton, 76 }, { &deepButton, 86 }, { &easyButton, 124 }, { &bypassButton, 82 } },
                          right, room, buttonTop, 24, buttonGap);
    else
        placeRightToLeft ({ { &meterSourceButton, 76 }, { &easyButton, 124 }, { &bypassButton, 82 } }, right, room,
                          buttonTop, 24, buttonGap);

    // Satellite and sync lamps come first, then def's lamps. A missing satellite lamp still leaves
    // its 190 px slot empty at the right end.
    std::vector<std::pair<juce::Component*, int>> lampBoxes { { satelliteLamp.get(), 190 }, { syncLamp.get(), 84 } };

    for (auto& lamp : lamps)
        lampBoxes.emplace_back (lamp.lamp.get(), lamp.width);

    // The lamp row sits 29 px above a 22 px box centred in the band: (106 − 22) / 2 + 18 − 29 =
    // 31, just above the buttons at 59.
    placeRightToLeft (lampBoxes, right, room, y + margin + (hb - 22) / 2 - 29, 22, lampGap);

    const int top = y + margin + std::min (ch, headerBlock);
    // The easy view starts under the 117 px header block with a fixed 275 px height, whatever the
    // view's base height.
    easyView->setBounds (x + margin, top, cw, 275);

    // Rows stack 132 px tall with 11 px gaps, each cut to the height left. Content 600 tall leaves
    // 483: three full rows and gaps, with 54 px to spare.
    int rest = ch - std::min (ch, headerBlock);
    int rowTop = top;

    for (auto* page : { &page1, &page2, &deepPage })
    {
        const int h = std::min (rest, rowHeight);
        layoutModuleRow ({ x + margin, rowTop, cw, h }, *page);
        rest -= h;
        const int gap = std::min (rest, rowGap);
        rest -= gap;
        rowTop += h + gap;
    }
}

juce::Rectangle<int> ChannelEditor::buttonUnion() const
{
    // BYPASS is the leftmost button and meter source the rightmost, so their union spans the whole
    // button row. Before the first layout both are empty, and so is the result.
    const auto a = bypassButton.getBounds(), b = meterSourceButton.getBounds();

    if (a.isEmpty())
        return b;

    return b.isEmpty() ? a : a.getUnion (b);
}

juce::Rectangle<int> ChannelEditor::titleBox() const
{
    const auto b = canvas.getLocalBounds();
    const int cw = std::max (0, b.getWidth() - 2 * margin);
    const int ch = std::max (0, b.getHeight() - 2 * margin);
    const int left = b.getX() + 20;
    // The title starts 20 px in and may reach the content width less 302, before header items cut
    // it shorter.
    int right = left + std::max (0, cw - 302);

    // A long title in a narrow view stops short of the header's buttons and lamps.
    std::vector<const juce::Component*> header { &bypassButton, &easyButton, &deepButton, &meterSourceButton,
                                                 satelliteLamp.get(), syncLamp.get() };

    for (const auto& lamp : lamps)
        header.push_back (lamp.lamp.get());

    // Only placed, visible items count. The title ends 18 px left of the leftmost of them.
    for (const auto* c : header)
        if (c != nullptr && c->isVisible() && ! c->getBounds().isEmpty())
            right = std::min (right, c->getX() - buttonGap);

    // The title starts 31 px down and is the header band less 26 tall: 80 px at full size.
    return { left, b.getY() + 31, std::max (0, right - left), std::max (0, std::min (ch, headerBand) - 26) };
}

juce::Rectangle<int> ChannelEditor::statusBox() const
{
    const auto u = buttonUnion();
    // The status text sits 3 px below the 24 px buttons, 12 px tall, as wide as the button row.
    return { u.getX(), u.getY() + 27, u.getWidth(), 12 };
}

juce::Rectangle<float> ChannelEditor::stripBox() const
{
    const auto b = canvas.getLocalBounds();
    const int cw = std::max (0, b.getWidth() - 2 * margin);
    const int ch = std::max (0, b.getHeight() - 2 * margin);
    const int mw = std::min (cw, meterWidth);
    // The header height is clamped to 32–106. A bar at most 9 px tall is placed so it ends 2 px
    // below that height: at full size from 99 to 108, under the meter ending at 96.
    const int hg = juce::jlimit (32, headerBand, ch);
    const int bh = std::min (hg - 32, 9);
    return juce::Rectangle<int> (b.getX() + margin + cw - mw, b.getY() + hg - bh + 2, mw, bh).toFloat();
}

juce::Rectangle<float> ChannelEditor::barBox (size_t index) const
{
    const auto s = stripBox();

    // A single bar takes the whole strip. Dots are then drawn past the strip's right end.
    if (strip.bars.size() < 2)
        return s;

    // Two bars share the strip, the link dots (10 px each) after the second.
    const float w = s.getWidth();
    // Example: strip 268 wide with two dots gives a first bar of 131, a gap of 6, a tail of 22 and
    // a second bar of 109.
    const float w1 = std::min (w, std::floor (w / 2.0f) - 3.0f);
    const float gap = std::min (w - w1, 6.0f);
    const float tail = 2.0f + 10.0f * (float) strip.dots.size();

    if (index == 0)
        return s.withWidth (w1);

    return { s.getX() + w1 + gap, s.getY(), std::max (w - w1 - gap - tail, 0.0f), s.getHeight() };
}

int32_t ChannelEditor::inputStatusOf (float level) noexcept
{
    // 1e-4 is −80 dBFS. Quieter input, or NaN, gives −1 and the status text disappears.
    if (! (level > 1e-4f))
        return -1;

    if (level < 0.12589253f) // -18 dBFS
        return 0;

    // 0 low, 1 OK, 2 hot: these index the words and colours in paintHeader.
    return level > 0.96605086f ? 2 : 1; // -0.3 dBFS
}

float ChannelEditor::barFill (const HeaderBar& bar, float value, float width) noexcept
{
    // A negative full scale marks a reduction bar, filled by values below zero. Example: full
    // scale −40 and value −10 on a 131 px bar fill 32.75 px.
    const float depth = bar.fullScaleDb < 0.0f ? -value : value;

    if (! (depth > 0.05f))
        return 0.0f;

    // Any fill is at least 7 px so a small reading stays visible; 0.05 or less draws nothing, as
    // the check above returns.
    return std::max (7.0f, width * juce::jlimit (0.0f, 1.0f, depth / std::abs (bar.fullScaleDb)));
}

void ChannelEditor::paintHeader (juce::Graphics& g)
{
    const auto b = canvas.getLocalBounds();
    const int x = b.getX(), y = b.getY();
    const int cw = std::max (0, b.getWidth() - 2 * margin);
    const int ch = std::max (0, b.getHeight() - 2 * margin);
    const int hb = std::min (ch, headerBand);

    paintBackground (g, b.toFloat());

    // The status text is drawn only while inputStatus reports input.
    if (inputStatus >= 0)
    {
        static const char* const words[] = { "IN LOW", "IN OK", "IN HOT" };
        const juce::Colour colours[] = { Palette::amber, Palette::green, Palette::hot };
        g.setColour (colours[inputStatus]);
        g.setFont (boldFont (8.0f));
        g.drawText (words[inputStatus], statusBox(), juce::Justification::centred, true);
    }

    paintTitleBlock (g, title.toRawUTF8(), titleBox().toFloat());

    g.setColour (Palette::panelEdge.withAlpha (0.65f));
    // A divider 23 px below the header band: at y + 129 at full size.
    g.fillRect (juce::Rectangle<float> ((float) margin, (float) (y + hb + 23), (float) (b.getWidth() - 2 * margin), 1.0f));

    if (! strip.bars.empty())
    {
        const auto s = stripBox();

        for (size_t i = 0; i < strip.bars.size(); ++i)
        {
            const auto box = barBox (i);
            g.setColour (Palette::track);
            g.fillRoundedRectangle (box, 3.5f);

            const float fill = barFill (strip.bars[i], shownBars[i], box.getWidth());

            if (fill > 0.0f)
            {
                g.setColour (strip.bars[i].colour);
                g.fillRoundedRectangle (box.withWidth (fill), 3.5f);
            }
        }

        for (size_t i = 0; i < strip.dots.size(); ++i)
        {
            const auto last = barBox (1);
            g.setColour (shownDots[i] ? Palette::green : Palette::inkMuted.withAlpha (0.35f));
            // Dots sit at a 10 px pitch, starting 4 px right of the second bar, 6 px wide, centred
            // on its middle.
            g.fillEllipse (last.getRight() + 4.0f + 10.0f * (float) i, last.getCentreY() - 3.0f, 6.0f, 6.0f);
        }

        g.setColour (Palette::inkMuted);
        g.setFont (boldFont (8.0f));
        // The label is right-aligned in labelWidth, 6 px left of the strip.
        g.drawText (strip.label,
                    juce::Rectangle<float> (s.getX() - (float) strip.labelWidth - 6.0f, s.getY(),
                                            (float) strip.labelWidth, s.getHeight()),
                    juce::Justification::centredRight, true);
    }

    const int badge = std::min (ch, 40);
    // The design badge occupies the bottom 40 px of content, drawn from 8 px down in that band.
    paintDesignBadge (g, juce::Rectangle<int> (x + margin, y + margin + ch - badge + 8, cw, std::max (0, badge - 8))
                             .toFloat());
}

//==============================================================================
void ChannelEditor::timerCallback()
{
    // exchange takes the peak since the last tick and resets it, so each tick sees only new audio.
    const float v = processor.inputPeakAll.exchange (0.0f);

    // A peak at or above the hold re-arms 72 ticks. Lower peaks count down, and on the last tick
    // they replace the hold, after which the hold follows each tick's peak.
    if (v >= inputHold)
    {
        inputHold = v;
        holdTicks = 72; // three seconds
    }
    else
    {
        if (holdTicks <= 1)
            inputHold = v;

        holdTicks = std::max (0, holdTicks - 1);
    }

    const int32_t status = inputStatusOf (inputHold);

    if (status != inputStatus)
    {
        inputStatus = status;
        // Only the status text area is repainted, with slack around it.
        canvas.repaint (statusBox().expanded (6, 4));
    }

    bool moved = false;

    for (size_t i = 0; i < strip.bars.size(); ++i)
    {
        const float r = strip.bars[i].source ? strip.bars[i].source() : 0.0f;

        // A bar repaints only when it moves by more than its step, so small jitter does not
        // repaint the strip at 24 Hz.
        if (std::abs (r - shownBars[i]) > strip.bars[i].repaintStepDb)
        {
            shownBars[i] = r;
            moved = true;
        }
    }

    for (size_t i = 0; i < strip.dots.size(); ++i)
    {
        // A dot without a source is off.
        const bool lit = strip.dots[i] && strip.dots[i]();
        moved = moved || lit != shownDots[i];
        shownDots[i] = lit;
    }

    if (moved)
        canvas.repaint (stripBox().expanded ((float) strip.repaintMargin, 4.0f).getSmallestIntegerContainer());

    // Whatever moved the role (a click, automation, a loaded project), title and help follow.
    if (const int32_t role = currentRole(); role != roleShown)
        showRole (role);
}

void ChannelEditor::meterSourceClicked()
{
    const bool out = meterSourceButton.getToggleState();
    meterSourceButton.setButtonText (out ? "OUT" : "IN");
    // Toggle on means OUT. IN switches the meter to the input peaks and passes true as the second
    // argument.
    meter.switchSource (out ? processor.outputPeaks : processor.inputPeaks, ! out);
}
