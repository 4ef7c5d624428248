/*
 * Tests the Module panel and its parts: ParamKnob value digits, faces, hover timing and caption
 * fitting, the ChoiceRow's link to a choice parameter, the IN switch that enables that row, the
 * panel's layout and paint, and modules whose ids are not in the layout. Each test gets a fresh
 * ParameterHost from moduleLayout and a look::Modern look-and-feel; tests that paint set that look
 * on the module and clear it again at the end. HostView and toggles observe a parameter and a row
 * from outside, so assertions can check what a host would receive as well as what the buttons
 * show.
 */
#include "editor-kit/Look.h"
#include "editor-kit/Module.h"
#include "tests/editor-kit/ParameterHost.h"

#include <gtest/gtest.h>

namespace
{
// amount runs 0 to 1, trim -12 to 12 and satSlot 1 to 8 for the slot knob; gateOn starts off and
// kanava has three choices.
juce::AudioProcessorValueTreeState::ParameterLayout moduleLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("amount", 0.0f, 1.0f, 0.5f), floatParam ("trim", -12.0f, 12.0f, 0.0f),
                floatParam ("satSlot", 1.0f, 8.0f, 1.0f), boolParam ("gateOn", false),
                choiceParam ("kanava", "Channel character", { "Clean", "Warm", "Hot" }, 0));
    return layout;
}

// Counts what the host sees of one parameter.
struct HostView : juce::AudioProcessorParameter::Listener
{
    // Registers itself on construction and removes itself in the destructor, so it must not
    // outlive the parameter it watches.
    explicit HostView (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~HostView() override { param.removeListener (this); }

    // Holds normalised 0 to 1 values in the order the listener receives them.
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    // Starts and ends are counted separately, so a test can check that they pair up.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& param;
    std::vector<float> values;
    int begins = 0, ends = 0;
};

// Toggle state of each button, in button order.
std::vector<bool> toggles (const ChoiceRow& row)
{
    std::vector<bool> states;

    for (const auto& b : row.buttons)
        states.push_back (b->getToggleState());

    return states;
}

struct ModuleTest : ::testing::Test
{
    ParameterHost host { moduleLayout() };
    look::Modern look;
};
} // namespace

TEST_F (ModuleTest, KnobDigitsRoundHalvesToEven)
{
    ParamKnob knob (host.parameters, { "amount", "Amount", "" }, Palette::red);
    ParamKnob slot (host.parameters, { "satSlot", "Slot", "slot" }, Palette::red);

    struct Case { float position; int digits; };
    // The cases match position × 10 rounded half to even: 0.37 gives 3.7 → 4, 0.25 gives 2.5 → 2,
    // 0.75 gives 7.5 → 8 and 0.96 gives 9.6 → 10.
    const Case cases[] = { { 0.0f, 0 }, { 0.37f, 4 }, { 0.25f, 2 }, { 0.75f, 8 }, { 0.96f, 10 }, { 1.0f, 10 } };

    for (const auto& c : cases)
    {
        host.param ("amount").setValueNotifyingHost (c.position);
        EXPECT_EQ (knob.displayedValue(), c.digits) << c.position;
    }

    // A slot knob shows the parameter's own value.
    host.param ("satSlot").setValueNotifyingHost (host.param ("satSlot").convertTo0to1 (3.0f));
    // 3 on the 1 to 8 range shows as 3, not as a digit scaled from the normalised position.
    EXPECT_EQ (slot.displayedValue(), 3);
    EXPECT_TRUE (slot.isSlot);
    EXPECT_TRUE ((bool) slot.slider.getProperties()["slot"]);
}

TEST_F (ModuleTest, KnobStylesPickTheFace)
{
    ParamKnob flag (host.parameters, { "amount", "Flag", "flag" }, Palette::blue);
    ParamKnob nasa (host.parameters, { "amount", "Nasa", "nasa" }, Palette::blue);

    EXPECT_TRUE (flag.isFlag);
    // A flag knob is a horizontal slider; a nasa knob stays rotary and takes the given colour as
    // its fill.
    EXPECT_EQ (flag.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_TRUE ((bool) nasa.slider.getProperties()["nasa"]);
    EXPECT_EQ (nasa.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (nasa.slider.findColour (juce::Slider::rotarySliderFillColourId), Palette::blue);

    flag.setBounds (0, 0, 300, 100);
    // At 300 × 100 the flag slider keeps 30 px clear on each side, so it is 240 wide, 1 px down
    // and 59 px tall.
    EXPECT_EQ (flag.slider.getBounds(), juce::Rectangle<int> (30, 1, 240, 59));
    nasa.setBounds (0, 0, 70, 94);
    // At 70 × 94 the rotary slider is inset 3 px left and 2 px down and measures 64 × 58.
    EXPECT_EQ (nasa.slider.getBounds(), juce::Rectangle<int> (3, 2, 64, 58));
}

TEST_F (ModuleTest, ChoicePickIsOneGestureAndHostChangesDoNotCallBack)
{
    // Empty onParam and no knob defs, so only the choice row is built; it takes the parameter's
    // name and starts on choice 0.
    Module module (host.parameters, "Channel", Palette::amber, Palette::amber, "", {}, "kanava");
    auto& row = *module.choiceRow;
    ASSERT_EQ (row.buttons.size(), 3u);
    EXPECT_EQ (row.name, "Channel character");
    EXPECT_EQ (toggles (row), (std::vector<bool> { true, false, false }));

    std::vector<int> picks;
    row.onChange = [&] (int i) { picks.push_back (i); };
    // Attached after construction, so only the clicks below are counted.
    HostView view (host.param ("kanava"));

    // Calling onClick directly runs the row's handler without a mouse; the pick must be wrapped in
    // one begin and one end gesture and send exactly one value.
    row.buttons[2]->onClick();
    EXPECT_EQ (view.begins, 1);
    EXPECT_EQ (view.ends, 1);
    ASSERT_EQ (view.values.size(), 1u);
    // The normalised value maps back to index 2, the third option.
    EXPECT_FLOAT_EQ (host.param ("kanava").convertFrom0to1 (view.values[0]), 2.0f);
    EXPECT_EQ (picks, std::vector<int> { 2 });
    EXPECT_EQ (toggles (row), (std::vector<bool> { false, false, true }));

    // Picking the current choice again reports the pick but sends the host nothing new.
    row.buttons[2]->onClick();
    EXPECT_EQ (picks, (std::vector<int> { 2, 2 }));
    // Still one begin: choosing the current option starts no new gesture.
    EXPECT_EQ (view.begins, 1);

    // A host-side change moves the toggles but neither calls onChange nor starts a gesture, so
    // automation is not echoed back to the host.
    host.param ("kanava").setValueNotifyingHost (host.param ("kanava").convertTo0to1 (1.0f));
    EXPECT_EQ (toggles (row), (std::vector<bool> { false, true, false }));
    EXPECT_EQ (picks.size(), 2u);
    EXPECT_EQ (view.begins, 1);
}

TEST_F (ModuleTest, SwitchEnablesTheChoiceRowOnlyWhileIn)
{
    Module module (host.parameters, "Gate", Palette::green, Palette::green, "gateOn", { { "amount", "Amount", "" } },
                   "kanava");
    // gateOn defaults to false, so the switch starts out and the row disabled, while knobs stay
    // enabled whatever the switch says.
    ASSERT_NE (module.switchButton, nullptr);
    EXPECT_EQ (module.switchButton->getButtonText(), "IN");
    EXPECT_FALSE (module.switchButton->getToggleState());
    EXPECT_FALSE (module.choiceRow->isEnabled());
    EXPECT_TRUE (module.knobs[0]->isEnabled());

    host.param ("gateOn").setValueNotifyingHost (1.0f); // automation
    EXPECT_TRUE (module.switchButton->getToggleState());
    EXPECT_TRUE (module.choiceRow->isEnabled());

    module.switchButton->triggerClick();
    // triggerClick only posts the click, so the dispatch loop must run for it to reach the
    // attachment and turn gateOn off again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_LT (host.param ("gateOn").getValue(), 0.5f);
    EXPECT_FALSE (module.choiceRow->isEnabled());
}

TEST_F (ModuleTest, MissingParametersGiveControlsThatMoveNothing)
{
    // None of these ids exist in moduleLayout.
    Module module (host.parameters, "Lost", Palette::red, Palette::red, "noSwitch", { { "noKnob", "Gone", "" } },
                   "noChoice");

    // The row and switch are still created, only with no buttons and no attachments, so code that
    // reaches for them does not need a null check.
    ASSERT_NE (module.choiceRow, nullptr);
    EXPECT_TRUE (module.choiceRow->buttons.empty());
    EXPECT_EQ (module.choiceRow->attachment, nullptr);
    EXPECT_TRUE (module.choiceRow->name.isEmpty());
    EXPECT_EQ (module.knobs[0]->attachment, nullptr);
    EXPECT_EQ (module.switchAttachment, nullptr);

    // Each call must do nothing harmful with no parameter behind it; toggling the switch still
    // enables the row.
    module.choiceRow->choose (1);
    module.choiceRow->select (1.0f);
    module.switchButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (module.choiceRow->isEnabled());

    module.setLookAndFeel (&look);
    module.setBounds (0, 0, 300, 132);
    // Painting a module with no parameters must still produce an image.
    EXPECT_TRUE (module.createComponentSnapshot (module.getLocalBounds()).isValid());
    module.setLookAndFeel (nullptr);
}

TEST_F (ModuleTest, PanelLayout)
{
    Module module (host.parameters, "Channel", Palette::red, Palette::red, "gateOn",
                   { { "amount", "A", "" }, { "trim", "B", "" } }, "kanava");
    module.setBounds (0, 0, 300, 132);

    // Switch 11 px inside the inner right edge, centred in the 30 px title bar.
    EXPECT_EQ (module.switchButton->getBounds(), juce::Rectangle<int> (239, 7, 48, 20));
    // Body (10, 34, 280, 94): the choice row takes 52 %, the knobs share the rest.
    EXPECT_EQ (module.choiceRow->getBounds(), juce::Rectangle<int> (12, 38, 142, 86));
    // The knobs share what the 52 % row leaves: 10 + 0.52 × 280 = 155.6 rounds to 156, and 290 −
    // 156 = 134 px gives 67 each. The row itself is inset 2 px across and 4 px down from its
    // share.
    EXPECT_EQ (module.knobs[0]->getBounds(), juce::Rectangle<int> (156, 34, 67, 94));
    EXPECT_EQ (module.knobs[1]->getBounds(), juce::Rectangle<int> (223, 34, 67, 94));
    // Button bounds are relative to the row; the second of three buttons starts at x 48.
    EXPECT_EQ (module.choiceRow->buttons[1]->getBounds(), juce::Rectangle<int> (48, 6, 46, 58));

    // Without knobs the row takes the whole body; a narrow panel centres its switch.
    Module narrow (host.parameters, "X", Palette::red, Palette::red, "gateOn", {}, "kanava");
    narrow.setBounds (0, 0, 40, 132);
    // The 40 px panel leaves a 20 px body, and the 2 px inset on each side leaves the row 16 px.
    EXPECT_EQ (narrow.choiceRow->getBounds(), juce::Rectangle<int> (12, 38, 16, 86));
    // The 48 px switch is wider than the panel, so it overhangs to x -15.
    EXPECT_EQ (narrow.switchButton->getBounds(), juce::Rectangle<int> (-15, 7, 48, 20));
}

TEST_F (ModuleTest, PanelPaintsPaperAndTitle)
{
    Module module (host.parameters, "Gate", Palette::blue, Palette::blue, "", { { "amount", "Amount", "" } }, "");
    module.setLookAndFeel (&look);
    module.setBounds (0, 0, 200, 132);
    const auto image = module.createComponentSnapshot (module.getLocalBounds());

    // Sampled low in the panel, with 12 levels of tolerance per channel.
    const auto paper = image.getPixelAt (100, 120);
    EXPECT_NEAR (paper.getRed(), Palette::panel.getRed(), 12);
    EXPECT_NEAR (paper.getGreen(), Palette::panel.getGreen(), 12);
    EXPECT_NEAR (paper.getBlue(), Palette::panel.getBlue(), 12);

    const auto dot = image.getPixelAt (17, 16); // the accent dot, centred at (17.5, 16)
    // The dot must be clearly blue, its blue at least 60 above its red.
    EXPECT_GT (dot.getBlue(), dot.getRed() + 60);

    // The title is drawn in ink somewhere right of the dot.
    int inkPixels = 0;

    // Counts dark pixels in the title bar band right of the dot; more than 20 means text was
    // drawn.
    for (int x = 29; x < 120; ++x)
        for (int y = 6; y < 22; ++y)
            inkPixels += image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;

    EXPECT_GT (inkPixels, 20);
    module.setLookAndFeel (nullptr);
}

TEST_F (ModuleTest, KnobHoverTiming)
{
    ParamKnob knob (host.parameters, { "amount", "Amount", "" }, Palette::red);
    knob.setBounds (0, 0, 70, 94);
    std::vector<bool> calls;
    // Records every on or off report and checks that each names this knob's parameter.
    knob.onHover = [&] (const juce::String& id, bool on)
    {
        EXPECT_EQ (id, "amount");
        calls.push_back (on);
    };

    const auto now = juce::Time::getCurrentTime();
    // A hand-built event at (10, 10) on the slider; the same event serves enter, down, exit and
    // up.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 0.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, &knob.slider, &knob.slider, now, { 10.0f, 10.0f }, now, 1, false);

    // A short rest lights nothing.
    knob.mouseEnter (e);
    // Entering only starts the delay timer; no message loop runs here, so the timer never fires
    // and only the press below can light the knob.
    EXPECT_TRUE (knob.isTimerRunning());
    knob.mouseExit (e);
    // Leaving before the delay cancels the timer with no call.
    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_TRUE (calls.empty());

    // A press lights at once; a drag out keeps it until the release outside.
    knob.mouseEnter (e);
    knob.mouseDown (e);
    // The press stops the timer and reports on at once.
    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_EQ (calls, std::vector<bool> { true });
    knob.mouseExit (e);
    // Leaving during a press keeps the hover on.
    EXPECT_EQ (calls, std::vector<bool> { true });
    knob.mouseUp (e);
    // The release reports off and clears hoverActive.
    EXPECT_EQ (calls, (std::vector<bool> { true, false }));
    EXPECT_FALSE (knob.hoverActive);
}

namespace
{
// The leftmost and rightmost column with caption ink (rows 80 to 93 hold only the caption).
juce::Range<int> captionInk (ParamKnob& knob)
{
    // Paints the knob straight into a cleared ARGB image, so alpha above 40 means ink.
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
    {
        juce::Graphics g (image);
        knob.paint (g);
    }

    // Starts past both ends so any ink column narrows them; the result is a half-open range of
    // columns.
    int left = knob.getWidth(), right = -1;

    for (int y = 80; y < 94; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }

    return { left, right + 1 };
}
} // namespace

TEST_F (ModuleTest, KnobCaptionsAreCondensedOnlyWhenTheyDoNotFit)
{
    const auto font = boldFont (8.0f);
    const juce::String caption ("VIOLENCE");
    // full is the caption's width at the asked 1.4 spacing and bare its width with no spacing; the
    // slots below fall on either side of these.
    const float full = spacedTextWidth (font, caption, 1.4f);
    const float bare = spacedTextWidth (font, caption, 0.0f);

    // Room to spare: exactly as given.
    auto fit = fitSpacedText (font, caption, 1.4f, full + 0.5f);
    // Half a pixel of slack is enough for the spacing and the font to come back unchanged.
    EXPECT_EQ (fit.spacing, 1.4f);
    EXPECT_EQ (fit.font, font);

    // A little short: less spacing first; far too short: no spacing and narrower letters.
    for (const float slot : { full - 3.0f, bare + 0.1f, bare - 6.0f, 12.0f, 0.0f })
    {
        // Down to bare the fit only reduces spacing; below it the spacing is zero and the font is
        // narrowed, never made shorter. 0.6 px of tolerance covers rounding, and the zero slot is
        // checked as zero width.
        fit = fitSpacedText (font, caption, 1.4f, slot);
        EXPECT_LE (spacedTextWidth (fit.font, caption, fit.spacing), std::max (slot, 0.0f) + 0.6f) << slot;
        EXPECT_EQ (fit.font.getHeight(), font.getHeight()) << slot;
        EXPECT_GE (fit.spacing, 0.0f) << slot;

        if (slot >= bare)
        {
            EXPECT_GT (fit.spacing, 0.0f) << slot;
            EXPECT_EQ (fit.font.getHorizontalScale(), 1.0f) << slot;
        }
        else
        {
            EXPECT_EQ (fit.spacing, 0.0f) << slot;
            EXPECT_LT (fit.font.getHorizontalScale(), 1.0f) << slot;
        }
    }

    // A knob whose caption fits draws it as ever: centred, spaced 1.4.
    ParamKnob wide (host.parameters, { "amount", "Amount", "" }, Palette::red);
    wide.setBounds (0, 0, 70, 94);
    // A 70 px knob gives its caption 66 px, leaving 2 px each side.
    EXPECT_EQ (wide.captionWidth(), 66.0f);
    {
        juce::Image drawn (juce::Image::ARGB, 70, 94, true), expected (juce::Image::ARGB, 70, 94, true);
        {
            juce::Graphics g (drawn);
            wide.paint (g);
        }
        {
            juce::Graphics g (expected);
            const float width = spacedTextWidth (font, "AMOUNT", 1.4f);
            g.setColour (Palette::inkMuted);
            g.setFont (font);
            // The reference draws the upper-cased label centred by its spaced width at y 88, so
            // every pixel in the caption rows must match the knob's own paint.
            drawSpacedText (g, "AMOUNT", { (70.0f - width) / 2.0f, 88.0f }, 1.4f);
        }

        for (int y = 80; y < 94; ++y)
            for (int x = 0; x < 70; ++x)
                ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
    }

    // Too long for its knob: it stays inside the knob with a margin, so neighbours never meet.
    for (const int w : { 44, 30 })
    {
        ParamKnob narrow (host.parameters, { "amount", "Violence", "" }, Palette::red);
        narrow.setBounds (0, 0, w, 94);
        const auto ink = captionInk (narrow);
        // Ink starts at column 1 or later and ends before w - 1, leaving at least one clear column
        // on each side.
        EXPECT_GE (ink.getStart(), 1) << w;
        EXPECT_LE (ink.getEnd(), w - 1) << w;
        EXPECT_GT (ink.getLength(), w / 2) << w; // condensed, not cut off
    }
}
