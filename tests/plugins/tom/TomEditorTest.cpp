// The tom's editor in-process and headless: views, zoom, header geometry, polls, content and
// the way its controls reach the parameters.

#include "plugins/tom/TomEditor.h"
#include "plugins/tom/TomProcessor.h"
#include "tests/plugins/frame/EditorChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
using View = ChannelEditor::View;

// Fixture for the editor tests. The tests use its open() to get the editor, editor.reset() to
// close it, state() for the stored UI properties, and the panel, knob and clickSwitch helpers.
struct TomEditorTest : ::testing::Test, EditorOnProcessor<TomProcessor, TomEditor>
{
};

struct Limits
{
    int minW, minH, maxW, maxH;
};

// Reads all four size limits from the editor's constrainer, which must not be null.
Limits limitsOf (juce::AudioProcessorEditor& e)
{
    auto* c = e.getConstrainer();
    return { c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getMaximumHeight() };
}

// Gesture and value traffic of one parameter, in order, as the host sees it.
struct HostView : juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and removes itself in the destructor, so it must not outlive
    // the parameter. The events string gets "v" for each value change, and "[" or "]" when a
    // gesture starts or ends.
    explicit HostView (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~HostView() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override { events += "v"; }
    void parameterGestureChanged (int, bool starting) override { events += starting ? "[" : "]"; }

    juce::AudioProcessorParameter& param;
    std::string events;
};

// Builds a left-button mouse event on c, with c as both target and originator. downAt is the press
// position, and dragged tells the slider whether the mouse has moved since the press.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
             0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, dragged };
}
} // namespace

TEST_F (TomEditorTest, ViewsSwitchWithSizesLimitsAndTheStoredFlag)
{
    auto& e = open();

    struct Step
    {
        // A null pointer means no click: the row checks the editor as it was opened.
        juce::ToggleButton* click; // null: as opened
        View view;
        int w, h;
        Limits limits;
        // The number of DEEP panels expected to be visible.
        int deepShown;
        // The expected uiNakyma in the stored state: 1 only in SUPER EASY.
        int easyFlag;
    };

    // The limits are the base size times 0.6 and 2.2, rounded. 1516 gives 909.6 → 910 and 3335.2 →
    // 3335. 611 gives 366.6 → 367 and 1344.2 → 1344. 1356 gives 813.6 → 814 and 2983.2 → 2983.
    const Step steps[] = {
        { nullptr, View::easy, 1356, 468, { 814, 281, 2983, 1030 }, 0, 1 }, // a new instance opens in SUPER EASY
        { &e.easyButton, View::normal, 1516, 468, { 910, 281, 3335, 1030 }, 0, 0 },
        { &e.deepButton, View::deep, 1516, 611, { 910, 367, 3335, 1344 }, 5, 0 },
        { &e.deepButton, View::normal, 1516, 468, { 910, 281, 3335, 1030 }, 0, 0 },
        { &e.deepButton, View::deep, 1516, 611, { 910, 367, 3335, 1344 }, 5, 0 },
        { &e.easyButton, View::easy, 1356, 468, { 814, 281, 2983, 1030 }, 0, 1 }, // SUPER EASY closes DEEP
        { &e.deepButton, View::deep, 1516, 611, { 910, 367, 3335, 1344 }, 5, 0 }, // DEEP leaves it in one step
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& s = steps[i];

        if (s.click != nullptr)
            clickSwitch (*s.click);

        const bool easy = s.view == View::easy;
        EXPECT_EQ (e.currentView(), s.view) << i;
        EXPECT_EQ (e.getWidth(), s.w) << i;
        EXPECT_EQ (e.getHeight(), s.h) << i;
        const auto l = limitsOf (e);
        EXPECT_EQ (l.minW, s.limits.minW) << i;
        EXPECT_EQ (l.minH, s.limits.minH) << i;
        EXPECT_EQ (l.maxW, s.limits.maxW) << i;
        EXPECT_EQ (l.maxH, s.limits.maxH) << i;
        // The fixed aspect ratio follows the view, for example 1516 / 611 ≈ 2.481 with DEEP open.
        EXPECT_DOUBLE_EQ (e.getConstrainer()->getFixedAspectRatio(), (double) s.w / (double) s.h) << i;
        EXPECT_EQ (visiblePanels (e.page1), easy ? 0 : 4) << i;
        EXPECT_EQ (visiblePanels (e.page2), easy ? 0 : 6) << i;
        EXPECT_EQ (visiblePanels (e.deepPage), s.deepShown) << i;
        EXPECT_EQ (e.easyView->isVisible(), easy) << i;
        EXPECT_EQ ((int) state()["uiNakyma"], s.easyFlag) << i;
        // The canvas keeps its base width, and zoom is applied as a transform instead.
        EXPECT_EQ (e.canvas.getWidth(), easy ? 1356 : 1516) << i;
        EXPECT_EQ (e.canvas.getHeight(), s.h) << i;
    }

    // Whether DEEP was open is not kept: a new window opens the stored view with it closed.
    clickSwitch (e.easyButton);
    clickSwitch (e.easyButton);
    ASSERT_EQ (e.currentView(), View::normal);
    clickSwitch (e.deepButton);
    // Closes the editor while DEEP is open. The next open() must show NORMAL with DEEP closed.
    editor.reset();
    EXPECT_EQ (open().currentView(), View::normal);
}

TEST_F (TomEditorTest, ZoomIsKeptAcrossViewsAndStored)
{
    // Stored before open(), so the editor reads the zoom as it is built.
    state().setProperty ("uiSkaala", 1.5, nullptr);
    auto& e = open();

    struct Step { juce::ToggleButton* click; int w, h; };
    // 611 x 1.5 = 916.5 goes to the even neighbour.
    const Step steps[] = { { nullptr, 2034, 702 }, { &e.easyButton, 2274, 702 }, { &e.deepButton, 2274, 916 },
                           { &e.easyButton, 2034, 702 }, { &e.deepButton, 2274, 916 }, { &e.deepButton, 2274, 702 } };

    for (const auto& s : steps)
    {
        if (s.click != nullptr)
            clickSwitch (*s.click);

        EXPECT_EQ (e.getWidth(), s.w);
        EXPECT_EQ (e.getHeight(), s.h);
        // Switching views must not rewrite the stored zoom.
        EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], 1.5);
        EXPECT_FLOAT_EQ (e.canvas.getTransform().mat00, 1.5f);
    }
}

TEST_F (TomEditorTest, HostResizingKeepsTheAspectWithinTheLimitsAndStoresTheZoom)
{
    auto& e = open();
    // A new instance opens in SUPER EASY, so this click moves to NORMAL, with a base size of 1516
    // × 468.
    clickSwitch (e.easyButton);

    // As the host asks: a width it likes, the height following the aspect.
    e.setBoundsConstrained ({ 0, 0, 2000, 617 });
    EXPECT_EQ (e.getWidth(), 2000);
    EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 1516.0 / 468.0, 0.01);
    EXPECT_NEAR ((double) state()["uiSkaala"], 2000.0 / 1516.0, 1e-6);
    EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, 1516, 468)); // the canvas stays at base size

    // One request is far too large and one far too small. Both are clamped to widths of 910 to
    // 3335, which is zoom 0.6 to 2.2 of 1516.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 9000, 2800), juce::Rectangle<int> (0, 0, 100, 30) })
    {
        e.setBoundsConstrained (asked);
        EXPECT_GE (e.getWidth(), 910);
        EXPECT_LE (e.getWidth(), 3335);
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 1516.0 / 468.0, 0.01);
        const auto zoom = (double) state()["uiSkaala"];
        EXPECT_TRUE (zoom >= 0.6 - 1e-6 && zoom <= 2.2 + 1e-6) << zoom;
    }
}

TEST_F (TomEditorTest, AStoredZoomFromAProjectFileIsReadSafely)
{
    struct Case { juce::var stored; int w, h; };
    const double inf = std::numeric_limits<double>::infinity();
    // 5.0 is clamped to 2.2, giving 2983 × 1030. 0.1 is clamped to 0.6, giving 814 × 281. 2.0
    // gives 2712 × 936. Values that are not finite fall back to the default size.
    const Case cases[] = {
        { juce::var(), 1356, 468 },           // absent
        { std::nan (""), 1356, 468 },         // not a number
        { inf, 1356, 468 },                   // infinite either way: the default, not the largest window
        { -inf, 1356, 468 },
        { 5.0, 2983, 1030 },                  // clamped
        { 0.1, 814, 281 },
        { 2.0, 2712, 936 },
    };

    for (const auto& c : cases)
    {
        // The editor is closed before the stored value changes, so the next open() reads the new
        // value.
        editor.reset();

        if (c.stored.isVoid())
            state().removeProperty ("uiSkaala", nullptr);
        else
            state().setProperty ("uiSkaala", c.stored, nullptr);

        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.w) << c.stored.toString();
        EXPECT_EQ (e.getHeight(), c.h) << c.stored.toString();

        // If the property is still there after opening, it must be finite: a NaN or infinity must
        // not stay stored.
        if (state().hasProperty ("uiSkaala"))
        {
            EXPECT_TRUE (std::isfinite ((double) state()["uiSkaala"])) << c.stored.toString();
        }
    }
}

TEST_F (TomEditorTest, HeaderBoxesStandWhereTheLayoutPutsThem)
{
    auto& e = open();
    using R = juce::Rectangle<int>;

    struct Row { View view; R meter, out, deep, easy, bypass, sat, sync, easyView, status, strip, row1, row2, row3; };
    const Row rows[] = {
        { View::normal, { 1230, 34, 268, 62 }, { 1128, 59, 76, 24 }, { 1024, 59, 86, 24 }, { 882, 59, 124, 24 },
          { 782, 59, 82, 24 }, { 1014, 31, 190, 22 }, { 922, 31, 84, 22 }, { 18, 135, 1480, 275 },
          { 782, 86, 422, 12 }, { 1230, 99, 268, 9 }, { 18, 135, 1480, 132 }, { 18, 278, 1480, 132 },
          { 18, 421, 1480, 29 } },
        { View::deep, { 1230, 34, 268, 62 }, { 1128, 59, 76, 24 }, { 1024, 59, 86, 24 }, { 882, 59, 124, 24 },
          { 782, 59, 82, 24 }, { 1014, 31, 190, 22 }, { 922, 31, 84, 22 }, { 18, 135, 1480, 275 },
          { 782, 86, 422, 12 }, { 1230, 99, 268, 9 }, { 18, 135, 1480, 132 }, { 18, 278, 1480, 132 },
          { 18, 421, 1480, 132 } },
        { View::easy, { 1070, 34, 268, 62 }, { 968, 59, 76, 24 }, { 864, 59, 86, 24 }, { 722, 59, 124, 24 },
          { 622, 59, 82, 24 }, { 854, 31, 190, 22 }, { 762, 31, 84, 22 }, { 18, 135, 1320, 275 },
          { 622, 86, 422, 12 }, { 1070, 99, 268, 9 }, { 18, 135, 1320, 132 }, { 18, 278, 1320, 132 },
          { 18, 421, 1320, 29 } },
    };

    // A row's panels span it from its left edge to its right edge.
    const auto rowSpan = [] (const ChannelEditor::Page& page)
    {
        // The union of the first and last panel of a page, so the page must not be empty.
        return page.front()->getBounds().getUnion (page.back()->getBounds());
    };

    for (const auto& r : rows)
    {
        e.showView (r.view);
        const int v = (int) r.view;
        EXPECT_EQ (e.meter.getBounds(), r.meter) << v;
        EXPECT_EQ (e.meterSourceButton.getBounds(), r.out) << v;
        EXPECT_EQ (e.deepButton.getBounds(), r.deep) << v;
        EXPECT_EQ (e.easyButton.getBounds(), r.easy) << v;
        EXPECT_EQ (e.bypassButton.getBounds(), r.bypass) << v;
        EXPECT_EQ (e.satelliteLamp->getBounds(), r.sat) << v;
        EXPECT_EQ (e.syncLamp->getBounds(), r.sync) << v;
        EXPECT_EQ (e.easyView->getBounds(), r.easyView) << v;
        EXPECT_EQ (e.statusBox(), r.status) << v;
        EXPECT_EQ (e.stripBox().toNearestInt(), r.strip) << v;
        // A tolerance of 0 makes the left edge exact. Right edges are allowed 1 pixel of rounding.
        EXPECT_NEAR (rowSpan (e.page1).getX(), r.row1.getX(), 0) << v;
        EXPECT_EQ (rowSpan (e.page1).getY(), r.row1.getY()) << v;
        EXPECT_EQ (rowSpan (e.page1).getHeight(), r.row1.getHeight()) << v;
        EXPECT_NEAR (rowSpan (e.page1).getRight(), r.row1.getRight(), 1) << v;
        EXPECT_EQ (rowSpan (e.page2).getY(), r.row2.getY()) << v;
        EXPECT_NEAR (rowSpan (e.page2).getRight(), r.row2.getRight(), 1) << v;
        EXPECT_EQ (rowSpan (e.deepPage).getY(), r.row3.getY()) << v;
        // The DEEP row is 132 high with DEEP open and shrinks to 29 otherwise.
        EXPECT_EQ (rowSpan (e.deepPage).getHeight(), r.row3.getHeight()) << v;
    }
}

TEST_F (TomEditorTest, GateBarFillsByReductionAndRepaintsOnlyOnRealMoves)
{
    auto& e = open();
    ASSERT_EQ (e.strip.bars.size(), 1u);
    EXPECT_EQ (e.strip.label, "GATE");
    const auto& bar = e.strip.bars[0];

    struct Case { float db, fill; };
    // The bar stays empty down to -0.05 dB. Past that it fills 268 × |dB| / 40 pixels, but never
    // less than 7: -1 dB gives 6.7, shown as 7, and -20 dB gives 134. It is full from -40 dB, and
    // boosts fill nothing.
    const Case cases[] = { { 0.0f, 0.0f }, { -0.04f, 0.0f }, { -0.05f, 0.0f }, { -0.06f, 7.0f }, { -1.0f, 7.0f },
                           { -20.0f, 134.0f }, { -40.0f, 268.0f }, { -60.0f, 268.0f }, { 3.0f, 0.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (bar, c.db, 268.0f), c.fill) << c.db;

    // The bar follows the tom's gate, but only once the reduction moved more than 0.1 dB.
    struct Tick { float gate, shown; };
    // The shown value updates only when the gate differs from it by more than 0.1 dB. From 0,
    // -0.12 is taken; -0.16 and -0.2 stay within 0.1 of -0.12 and are ignored; -0.24 is taken; 0.0
    // jumps back.
    const Tick ticks[] = { { -0.04f, 0.0f }, { -0.08f, 0.0f }, { -0.12f, -0.12f }, { -0.16f, -0.12f },
                           { -0.2f, -0.12f }, { -0.24f, -0.24f }, { 0.0f, 0.0f } };

    for (const auto& t : ticks)
    {
        // Stores the meter and calls timerCallback directly, so no real timer is needed.
        processor.gate.meter.store (t.gate);
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.shownBars[0], t.shown) << t.gate;
    }
}

TEST_F (TomEditorTest, InputStatusThresholdsAndThreeSecondHold)
{
    struct Case { float peak; int status; };
    // Up to 1e-4 and for NaN, the status is -1. Above that, 0. From 0.12589253, 1. 0.96605086 is
    // still 1, and 0.99 and above give 2.
    const Case cases[] = { { 0.0f, -1 }, { 1e-4f, -1 }, { 1.1e-4f, 0 }, { 0.1f, 0 }, { 0.12589253f, 1 },
                           { 0.5f, 1 }, { 0.96605086f, 1 }, { 0.99f, 2 }, { 4.0f, 2 }, { std::nanf (""), -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (ChannelEditor::inputStatusOf (c.peak), c.status) << c.peak;

    auto& e = open();
    const auto tick = [&] (float peak)
    {
        processor.inputPeakAll.store (peak);
        e.timerCallback();
        // timerCallback resets the shared peak to zero, so each peak is counted in only one tick.
        EXPECT_EQ (processor.inputPeakAll.load(), 0.0f); // taken, so each peak is seen once
        return e.inputStatus;
    };

    EXPECT_EQ (tick (0.0f), -1);

    // One hot hit shows "IN HOT" for 72 ticks, then the status follows the level again.
    EXPECT_EQ (tick (0.99f), 2);

    // The hot tick counts as the first of 72. The next 71 ticks at 0.5 must still show 2.
    for (int i = 1; i < 72; ++i)
        ASSERT_EQ (tick (0.5f), 2) << i;

    EXPECT_EQ (tick (0.5f), 1);
    EXPECT_EQ (tick (0.5f), 1);
    // By the table, 0.1 maps to 0, but the editor still shows 1 after the level has fallen.
    EXPECT_EQ (tick (0.1f), 1); // held
}

TEST_F (TomEditorTest, EveryReferenceOfTheContentExists)
{
    const auto def = TomEditor::definition (processor);
    // The list of references is computed again only to print it when the check fails.
    EXPECT_TRUE (unknownReferences (def, processor.parameters).isEmpty())
        << unknownReferences (def, processor.parameters).joinIntoString ("\n");

    // The 15 panels are the three pages' 4 + 6 + 5.
    EXPECT_EQ (def.panels.size(), 15u);
    EXPECT_EQ (def.hoverRules.size(), 27u);
    EXPECT_EQ (TomEditor::helpTexts().size(), 62u);
    EXPECT_EQ (def.easyView.macros.size(), 7u);
    EXPECT_EQ (def.easyView.lights.size(), 6u);

    auto& e = open();
    EXPECT_EQ (e.page1.size(), 4u);
    EXPECT_EQ (e.page2.size(), 6u);
    EXPECT_EQ (e.deepPage.size(), 5u);
    EXPECT_EQ (e.easyView->extraModules.size(), 3u);

    // Every knob of every panel found its parameter.
    for (const auto& p : def.panels)
        EXPECT_EQ (panel (p.title)->knobs.size(), p.knobs.size()) << p.title;

    // The screen keeps only the light it can draw.
    ASSERT_EQ (e.easyView->screen.lights.size(), 1u);
    // Of the definition's six lights, the screen keeps only Nevada.
    EXPECT_EQ (e.easyView->screen.lights[0].name, "Nevada");
    EXPECT_EQ (e.easyView->screen.title, "Tom tone");
}

TEST_F (TomEditorTest, HoveringLightsItsTargetsAcrossAllThreePages)
{
    auto& e = open();
    // DEEP is opened so the lookups cover all three pages.
    e.showView (View::deep);

    const auto litKnobs = [&]
    {
        std::set<juce::String> ids;

        // Only the three pages are searched. The SUPER EASY panels are checked separately below.
        for (auto* page : { &e.page1, &e.page2, &e.deepPage })
            for (auto& m : *page)
                for (auto& k : m->knobs)
                    if (k->highlighted)
                        ids.insert (k->paramId);

        return ids;
    };

    const auto litPanels = [&]
    {
        std::set<juce::String> titles;

        for (auto* page : { &e.page1, &e.page2, &e.deepPage })
            for (auto& m : *page)
                if (m->highlighted)
                    titles.insert (m->title);

        return titles;
    };

    struct Case { const char* source; std::set<juce::String> knobs, panels; };
    const Case cases[] = {
        { "tune", { "body", "florDepth", "florWidth", "gateThr", "bleed" }, { "Room", "Stick" } },
        { "gateThr", { "gateTail", "gateRange", "gateHold" }, { "Room" } },
        { "kanava", {}, { "Tone", "Nevada", "Hit", "Comp" } },
        { "input", {}, {} },
        { "revPre", {}, {} },
    };

    for (const auto& c : cases)
    {
        auto* k = knob (c.source);
        ASSERT_NE (k, nullptr) << c.source;
        ASSERT_TRUE (k->onHover) << c.source;
        // Calling hover on with the source's own id must light exactly the listed knobs and
        // panels. Hover off must clear all of them.
        k->onHover (c.source, true);
        EXPECT_EQ (litKnobs(), c.knobs) << c.source;
        EXPECT_EQ (litPanels(), c.panels) << c.source;
        k->onHover (c.source, false);
        EXPECT_TRUE (litKnobs().empty() && litPanels().empty()) << c.source;
    }

    // The SUPER EASY view's small panels take no part.
    for (auto& m : e.easyView->extraModules)
        for (auto& k : m->knobs)
            EXPECT_FALSE (k->onHover) << m->title;
}

TEST_F (TomEditorTest, HelpReachesPanelsKnobsSwitchesAndChoices)
{
    auto& e = open();
    const auto& help = TomEditor::helpTexts();
    // help.at throws when a key is missing, so a missing text stops the test with an error.
    const auto text = [&] (const char* key) { return juce::String::fromUTF8 (help.at (key)); };

    EXPECT_EQ (panel ("Sync")->getTooltip(), text ("#Sync"));
    EXPECT_EQ (panel ("Sync")->switchButton->getTooltip(), text ("syncOn"));
    EXPECT_EQ (panel ("Gate Fine")->switchButton, nullptr);
    EXPECT_EQ (knob ("gateHold")->getTooltip(), text ("gateHold"));
    EXPECT_EQ (panel ("Tom")->choiceRow->buttons[0]->getTooltip(), text ("tomType"));
    EXPECT_EQ (panel ("America")->getTooltip(), text ("america"));

    // The small panels of the SUPER EASY view: "Level" has no text of its own, its knobs do.
    for (auto& m : e.easyView->extraModules)
    {
        if (m->title == "Level")
        {
            EXPECT_TRUE (m->getTooltip().isEmpty());
            ASSERT_EQ (m->knobs.size(), 3u);
            EXPECT_EQ (m->knobs[2]->getTooltip(), text ("pan"));
        }
        else
        {
            // Each small panel other than Level uses the key "#" followed by its title.
            EXPECT_EQ (m->getTooltip(), text (("#" + m->title).toRawUTF8())) << m->title;
        }
    }

    EXPECT_EQ (e.easyView->knobs[6]->getTooltip(),
               "Keeps the cymbals out of the tom channel between the hits. 0 is off. For more, link a Satellite in the "
               "Normal view.");
    EXPECT_EQ (e.deepButton.getTooltip(), "Opens the fine controls.");
    // Two calls return the same address, so the map is built once and shared by every editor.
    EXPECT_EQ (&TomEditor::helpTexts(), &help); // one map for every editor of the bundle
}

TEST_F (TomEditorTest, AKnobDraggedInTheEditorMovesItsParameterInsideOneGesture)
{
    auto& e = open();
    e.showView (View::normal);
    auto* tune = knob ("tune");
    ASSERT_NE (tune, nullptr);
    auto& param = *processor.parameters.getParameter ("tune");
    const float before = param.getValue();
    HostView host (param);

    auto& s = tune->slider;
    // The drag starts at the slider's centre.
    const juce::Point<float> start (s.getWidth() / 2.0f, s.getHeight() / 2.0f);
    s.mouseDown (mouseAt (s, start, start, false));

    // Moves upward in four steps of 10 pixels, always reporting the same press point.
    for (int dy = 10; dy <= 40; dy += 10)
        s.mouseDrag (mouseAt (s, start.translated (0.0f, (float) -dy), start, true));

    s.mouseUp (mouseAt (s, start.translated (0.0f, -40.0f), start, true));

    // The value must rise by more than 0.05 in normalised terms.
    EXPECT_GT (param.getValue(), before + 0.05f);
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), '[');
    EXPECT_EQ (host.events.back(), ']');
    // Exactly one gesture start and one end, wrapped around the value changes.
    EXPECT_EQ (std::count (host.events.begin(), host.events.end(), '['), 1) << host.events;
    EXPECT_EQ (std::count (host.events.begin(), host.events.end(), ']'), 1) << host.events;
}

TEST_F (TomEditorTest, MeterSourceSwitchAndLampSources)
{
    auto& e = open();
    EXPECT_EQ (e.meter.source, processor.outputPeaks);
    // Non-zero values are planted so the switch can be seen clearing them.
    e.meter.display[0] = e.meter.peak[1] = 0.5f;

    clickSwitch (e.meterSourceButton);
    EXPECT_EQ (e.meterSourceButton.getButtonText(), "IN");
    EXPECT_EQ (e.meter.source, processor.inputPeaks);
    EXPECT_TRUE (e.meter.bracketMode);
    EXPECT_EQ (e.meter.display[0], 0.0f);
    EXPECT_EQ (e.meter.peak[1], 0.0f);

    clickSwitch (e.meterSourceButton);
    EXPECT_EQ (e.meterSourceButton.getButtonText(), "OUT");
    EXPECT_EQ (e.meter.source, processor.outputPeaks);
    EXPECT_FALSE (e.meter.bracketMode);

    // The SUPER EASY screen pulses with the larger displayed level.
    e.meter.display[0] = 0.2f;
    e.meter.display[1] = 0.4f;
    // The screen follows the larger of the two displayed channels, here 0.4.
    EXPECT_FLOAT_EQ (e.easyView->levelSource(), 0.4f);

    EXPECT_EQ (e.satelliteLamp->label, "RX");
    processor.satSlotIndex.store (2);
    EXPECT_EQ (e.satelliteLamp->slotSource(), 2);
    processor.sync.syncOn.store (false);
    EXPECT_EQ (e.syncLamp->stateSource(), 0);

    // BYPASS is the plug-in's bypass parameter.
    clickSwitch (e.bypassButton);
    EXPECT_GT (processor.parameters.getRawParameterValue ("bypass")->load(), 0.5f);
}

TEST_F (TomEditorTest, MacrosMoveTheirTargetsAndSwitches)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 7u);
    const auto value = [&] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };
    const auto setValue = [&] (const char* id, float v)
    {
        auto* p = processor.parameters.getParameter (id);
        // Converts the plain value to the normalised range before setting it and notifying the
        // host.
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    };

    struct Case { size_t macro; float position; const char* id; float expected; };
    // Macro 1 is not linear: halfway gives body 4 of 10. Macro 4 drives both dynamite and slam,
    // with different curves.
    const Case cases[] = {
        { 1, 0.0f, "body", 0.0f },       { 1, 0.5f, "body", 4.0f },      { 1, 1.0f, "body", 10.0f },
        { 4, 1.0f, "dynamite", 90.0f },  { 4, 1.0f, "slam", 55.0f },     { 4, 0.5f, "dynamite", 50.0f },
        { 4, 0.5f, "slam", 20.0f },      { 2, 1.0f, "florDepth", 14.0f }, { 6, 0.0f, "bleed", 0.0f },
    };

    for (const auto& c : cases)
    {
        knobs[c.macro]->mapMacroValue (c.position);
        EXPECT_NEAR (value (c.id), c.expected, 0.02f) << c.id << " at " << c.position;
    }

    // "Tune" moves the parameter over its whole range, the position being its normalised value.
    knobs[0]->mapMacroValue (0.25f);
    EXPECT_NEAR (processor.parameters.getParameter ("tune")->getValue(), 0.25f, 1e-3f);

    // Moving "Mud" switches the Nevada trough on; "Bleed" has no switch to turn on.
    setValue ("nevadaOn", 0.0f);
    // With a synchronous notification the change runs before this call returns, so nevadaOn can be
    // checked on the next line.
    knobs[2]->knob.setValue (0.8, juce::sendNotificationSync);
    EXPECT_GT (value ("nevadaOn"), 0.5f);
    EXPECT_TRUE (knobs[6]->switches.empty());
}
