// The snare bottom's editor in-process and headless: its views and sizes, its header with the "Ø"
// among five buttons, its one row plus the DEEP row, its content (panels, hover rules, help texts,
// SUPER EASY definition) and what the header reads from the processor.

#include "plugins/snare-bottom/BottomEditor.h"
#include "plugins/snare-bottom/BottomProcessor.h"
#include "tests/plugins/frame/EditorExpectations.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using View = ChannelEditor::View;
using R = juce::Rectangle<int>;

struct BottomEditorTest : ::testing::Test, EditorOnProcessor<BottomProcessor, BottomEditor>
{
};

juce::String text (const juce::String& key)
{
    return helpText (BottomEditor::helpTexts(), key);
}

const juce::String slashedO = juce::String (juce::CharPointer_UTF8 ("\xc3\x98"));
} // namespace

TEST_F (BottomEditorTest, ViewsSwitchWithTheirSizesLimitsAndTheStoredFlag)
{
    auto& e = open();
    EXPECT_EQ (e.title, "SNARE CHANNEL BOTTOM");

    // The normal view is one low row of nine panels; DEEP adds four; SUPER EASY is narrower.
    expectViewSteps (e, {
        { nullptr, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // a new instance opens in SUPER EASY
        { &e.easyButton, View::normal, 1736, 325, 1042, 195, 3819, 715, { 9, 0, 0 }, 0 },
        { &e.deepButton, View::deep, 1736, 468, 1042, 281, 3819, 1030, { 9, 0, 4 }, 0 },
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // SUPER EASY closes DEEP
        { &e.easyButton, View::normal, 1736, 325, 1042, 195, 3819, 715, { 9, 0, 0 }, 0 }, // back: the first row only
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 },
        { &e.deepButton, View::deep, 1736, 468, 1042, 281, 3819, 1030, { 9, 0, 4 }, 0 }, // DEEP leaves it in one step
        { &e.deepButton, View::normal, 1736, 325, 1042, 195, 3819, 715, { 9, 0, 0 }, 0 },
    });
}

TEST_F (BottomEditorTest, ZoomTwoDoublesEveryViewAndANewWindowKeepsIt)
{
    state().setProperty ("uiSkaala", 2.0, nullptr);
    auto& e = open();

    struct Step { View view; int w, h; };
    const Step steps[] = { { View::easy, 2712, 936 }, { View::normal, 3472, 650 }, { View::deep, 3472, 936 },
                           { View::normal, 3472, 650 }, { View::easy, 2712, 936 } };

    for (const auto& s : steps)
    {
        e.showView (s.view);
        EXPECT_EQ (e.getWidth(), s.w) << (int) s.view;
        EXPECT_EQ (e.getHeight(), s.h) << (int) s.view;
        EXPECT_EQ (e.canvas.getTransform(), juce::AffineTransform::scale (2.0f)) << (int) s.view;
        EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], 2.0);
    }

    // The host drags the corner to 1.5 x in the normal view: the zoom is stored and every view keeps it.
    e.showView (View::normal);
    e.setSize (2604, 488);
    EXPECT_NEAR ((double) state()["uiSkaala"], 1.5, 1e-6);
    e.showView (View::easy);
    EXPECT_EQ (e.getBounds(), R (0, 0, 2034, 702));
    EXPECT_EQ (e.canvas.getBounds(), R (0, 0, 1356, 468));

    open();
    EXPECT_EQ (editor->getBounds(), R (0, 0, 2034, 702));
}

TEST_F (BottomEditorTest, FiveButtonsTenPixelsApartAndTheDeepRowRightUnderTheFirst)
{
    auto& e = open();
    auto& polarity = e.polarityButton();

    for (const auto view : { View::normal, View::deep, View::easy })
    {
        e.showView (view);
        const int v = (int) view;

        if (view == View::easy)
        {
            // The header sits 380 px further left; the view spans the narrower canvas.
            EXPECT_EQ (e.meterSourceButton.getBounds(), R (968, 59, 76, 24)) << v;
            EXPECT_EQ (polarity.getBounds(), R (574, 59, 62, 24)) << v;
            EXPECT_EQ (e.easyView->getBounds(), R (18, 135, 1320, 275)) << v;
            continue;
        }

        EXPECT_EQ (e.meter.getBounds(), R (1450, 34, 268, 62)) << v;
        EXPECT_EQ (e.meterSourceButton.getBounds(), R (1348, 59, 76, 24)) << v;
        EXPECT_EQ (e.deepButton.getBounds(), R (1252, 59, 86, 24)) << v;
        EXPECT_EQ (e.easyButton.getBounds(), R (1118, 59, 124, 24)) << v;
        EXPECT_EQ (e.bypassButton.getBounds(), R (1026, 59, 82, 24)) << v;
        EXPECT_EQ (polarity.getBounds(), R (954, 59, 62, 24)) << v;
        EXPECT_EQ (e.satelliteLamp->getBounds(), R (1234, 31, 190, 22)) << v;
        EXPECT_EQ (e.syncLamp->getBounds(), R (1142, 31, 84, 22)) << v;

        // The status sits under BYPASS to OUT, not under the Ø; the title stops short of the Ø.
        EXPECT_EQ (e.statusBox(), R (1026, 86, 398, 12)) << v;
        EXPECT_EQ (e.titleBox(), R (20, 31, 916, 80)) << v;
        EXPECT_EQ (e.stripBox(), juce::Rectangle<float> (1450, 99, 268, 9)) << v;

        // The first row at 135, and the DEEP row at 278, where a second row would stand elsewhere.
        ASSERT_TRUE (e.page2.empty());
        expectPageRows (e, 1718, view == View::deep ? 132 : 29);
    }
}

TEST_F (BottomEditorTest, EveryIdExistsAndEveryControlHasItsOwnText)
{
    const auto def = BottomEditor::definition (processor);
    EXPECT_TRUE (unknownReferences (def, processor.parameters).isEmpty())
        << unknownReferences (def, processor.parameters).joinIntoString ("\n");

    EXPECT_EQ (def.panels.size(), 13u);
    EXPECT_EQ (def.hoverRules.size(), 19u);
    EXPECT_EQ (BottomEditor::helpTexts().size(), 53u);
    EXPECT_EQ (def.easyView.macros.size(), 7u);
    EXPECT_EQ (def.easyView.lights.size(), 7u);

    auto& e = open();
    EXPECT_EQ (e.page1.size(), 9u);
    EXPECT_EQ (e.page2.size(), 0u);
    EXPECT_EQ (e.deepPage.size(), 4u);

    // Every panel, knob, switch and choice of the pages has its text; the kit's fallback is never used.
    const auto knobIds = expectPageHelp (e, def);

    // The header's buttons and the macros have theirs, but the Ø has none.
    expectHeaderAndEasyViewTexts (e, def);
    EXPECT_TRUE (e.polarityButton().getTooltip().isEmpty());

    // Nine knobs light nothing; every other knob is the source of exactly one rule.
    auto sources = hoverSources (def);
    const std::set<juce::String> quiet { "input", "cut", "ceiling", "gateRange", "gateRatio",
                                         "gateHold", "honkWidth", "glueAtk", "glueRel" };

    for (const auto& id : knobIds)
        EXPECT_EQ (sources[id], quiet.count (id) > 0 ? 0 : 1) << id;

    // "bypass" and "polarity" are the header's buttons: every other parameter is on the pages.
    expectEveryParameterOnThePages (e, def, knobIds, { "bypass", "polarity" });
}

TEST_F (BottomEditorTest, HelpTextsReachTheirControlsWordForWord)
{
    auto& e = open();

    EXPECT_EQ (knob ("cut")->getTooltip(),
               "High-pass before the gate: keeps kick thump out. Low keeps some shell, high = wires only.");
    EXPECT_EQ (panel ("Drive")->getTooltip(),
               "Glue compression and Tube saturation: density and thickness. The switch here is for Tube.");
    EXPECT_EQ (panel ("Drive")->switchButton->getTooltip(),
               "Switches the Tube saturation in or out. Glue has its own switch in Glue Fine.");
    EXPECT_EQ (panel ("Glue Fine")->switchButton->getTooltip(), "Switches the Glue compressor in or out.");
    EXPECT_EQ (panel ("Sync")->switchButton->getTooltip(),
               "Lines the bottom mic up in time with the Snare plugin automatically. Polarity is never flipped here.");
    EXPECT_EQ (panel ("Gate Fine")->getTooltip(),
               "Gate fine tuning: Range sets how far it closes, Ratio how steeply, Hold how long it stays open.");
    EXPECT_EQ (knob ("honkCut")->getTooltip(), "How much of the papery honk is cut at Place. 0 = off.");
    EXPECT_EQ (panel ("In")->switchButton, nullptr);
    EXPECT_EQ (panel ("Gate Fine")->switchButton, nullptr);

    // The SUPER EASY view's "Level" panel has no text of its own, its knobs and "Satellite" do.
    auto& extra = e.easyView->extraModules;
    ASSERT_EQ (extra.size(), 2u);
    EXPECT_EQ (extra[0]->title, "Level");
    EXPECT_TRUE (extra[0]->getTooltip().isEmpty());
    ASSERT_EQ (extra[0]->knobs.size(), 3u);
    EXPECT_EQ (extra[0]->knobs[0]->getTooltip(), text ("input"));
    EXPECT_EQ (extra[0]->knobs[1]->getTooltip(), "Output level of the processed sound, before the ceiling.");
    EXPECT_EQ (extra[1]->title, "Satellite");
    EXPECT_EQ (extra[1]->getTooltip(),
               "Removes another mic's bleed using its Satellite link; Listen lets you hear what is taken out.");
    EXPECT_EQ (extra[1]->switchButton->getTooltip(), text ("satOn"));
    ASSERT_NE (extra[1]->choiceRow, nullptr);
    EXPECT_EQ (extra[1]->choiceRow->buttons[2]->getTooltip(), text ("satListen"));

    EXPECT_EQ (e.easyView->knobs[6]->getTooltip(), "How far the gate pulls the kick and the rest down between the "
                                                   "snare hits. 0 lets everything through.");
    EXPECT_EQ (&BottomEditor::helpTexts(), &BottomEditor::helpTexts()); // one map for every editor of the bundle
}

TEST_F (BottomEditorTest, HoveringLightsItsTargetsAcrossBothRows)
{
    auto& e = open();
    e.showView (View::deep);

    expectHoverCases (e, {
        { "gateThr", { "gateTail", "gateRange", "gateRatio", "gateHold" }, {} },
        { "eq500", { "eq1k" }, { "Honk" } },
        { "overhead", { "glue" }, { "Steps", "Air", "Honk" } },
        { "glue", { "tube", "glueAtk", "glueRel" }, { "Hit" } },
        { "honkCut", { "honkFreq", "honkWidth" }, { "Steps" } },
        { "snap", { "rattle" }, { "Drive" } },
        { "satAmount", {}, { "Gate" } },
        { "cut", {}, {} },
        { "glueRel", {}, {} },
    });
}

TEST_F (BottomEditorTest, MacrosAtTheirEndsReachTheirTargetsAndTheMiddleLeavesTheDefaults)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 7u);

    const char* const titles[] = { "Body", "Honk", "Wires", "Air", "Snap", "Thick", "Bleed" };

    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->title, titles[i]) << i;

    expectMacroCases (e, {
        { 0, 0.0f, "eq500", -10.0f },   { 0, 0.5f, "eq500", -2.0f },    { 0, 1.0f, "eq500", 4.0f },
        { 1, 0.0f, "honkCut", 0.0f },   { 1, 0.5f, "honkCut", 3.0f },   { 1, 1.0f, "honkCut", 12.0f },
        { 2, 0.0f, "eq2k", 0.0f },      { 2, 0.0f, "eq4k", 0.0f },      { 2, 0.5f, "eq2k", 2.0f },
        { 2, 0.5f, "eq4k", 3.0f },      { 2, 1.0f, "eq2k", 7.0f },      { 2, 1.0f, "eq4k", 8.0f },
        { 3, 0.0f, "air", 0.0f },       { 3, 0.0f, "sizzle", 0.0f },    { 3, 0.5f, "sizzle", 15.0f },
        { 3, 1.0f, "air", 9.0f },       { 3, 1.0f, "sizzle", 50.0f },
        { 4, 0.0f, "snap", 0.0f },      { 4, 0.5f, "snap", 40.0f },     { 4, 1.0f, "snap", 90.0f },
        { 5, 0.0f, "tube", 0.0f },      { 5, 0.0f, "glue", 0.0f },      { 5, 0.5f, "glue", 3.0f },
        { 5, 1.0f, "tube", 60.0f },     { 5, 1.0f, "glue", 8.0f },
        { 6, 0.0f, "gateRange", 0.0f }, { 6, 0.5f, "gateRange", 18.0f }, { 6, 1.0f, "gateRange", 40.0f },
    }, 0.06f);

    // A double-click puts "Body" back to the default -2 dB.
    knobs[0]->mapMacroValue (0.0f);
    knobs[0]->resetTargets();
    EXPECT_NEAR (value ("eq500"), -2.0f, 0.01f);

    // Turning a macro switches its modules on first; "Thick" switches the Tube and the Glue.
    const std::vector<const char*> switches[] = { { "eqOn" },   { "honkOn" },          { "eqOn" },  { "airOn" },
                                                  { "transOn" }, { "tubeOn", "dynOn" }, { "gateOn" } };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        for (const auto* id : switches[i])
            setValue (id, 0.0f);

        knobs[i]->knob.setValue (knobs[i]->knob.getValue() > 0.5 ? 0.3 : 0.7, juce::sendNotificationSync);

        for (const auto* id : switches[i])
            EXPECT_GT (value (id), 0.5f) << titles[i] << " " << id;

        EXPECT_EQ (knobs[i]->switches.size(), switches[i].size()) << titles[i];
    }
}

TEST_F (BottomEditorTest, TheScreenShowsItsOverviewWhateverMacroMoves)
{
    auto& e = open();
    auto& screen = e.easyView->screen;
    EXPECT_EQ (screen.title, "Snare bottom tone");
    EXPECT_TRUE (screen.lights.empty()); // no light is named

    for (auto& knob : e.easyView->knobs)
    {
        e.easyView->refresh();
        knob->dragging = true;
        knob->mapMacroValue (0.9f);
        e.easyView->refresh();
        knob->dragging = false;
        EXPECT_EQ (screen.focusIndex, -1) << knob->title;
        knob->resetTargets();
    }
}

TEST_F (BottomEditorTest, PolarityButtonIsOneGestureAndFollowsTheHost)
{
    auto& e = open();
    auto& b = e.polarityButton();
    EXPECT_EQ (b.getButtonText(), slashedO);
    EXPECT_EQ (b.findColour (juce::TextButton::buttonOnColourId), Palette::red);
    EXPECT_TRUE (b.getToggleState()); // on by default: the bottom mic faces the top one

    // A click is one complete gesture on "polarity" and nothing else.
    for (const float expected : { 0.0f, 1.0f })
    {
        HostLog log (processor);
        clickSwitch (b);
        EXPECT_EQ (log.events, (std::vector<juce::String> { "polarity[", "polarityv", "polarity]" })) << expected;
        EXPECT_FLOAT_EQ (value ("polarity"), expected);
        EXPECT_EQ (b.getToggleState(), expected > 0.5f);
    }

    // Host automation moves the button: at once on the message thread, with the next message loop
    // from another thread.
    setValue ("polarity", 0.0f);
    EXPECT_FALSE (b.getToggleState());

    std::thread automation ([this] { setValue ("polarity", 1.0f); });
    automation.join();

    for (int i = 0; i < 50 && ! b.getToggleState(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_TRUE (b.getToggleState());
}

TEST_F (BottomEditorTest, InputStatusTableAndItsThreeSecondHold)
{
    auto& e = open();
    expectInputStatusTable (e);
    expectHotHitHeldThreeSeconds (e);
}

TEST_F (BottomEditorTest, GateBarFollowsTheGateFullAtFortyDecibels)
{
    auto& e = open();
    EXPECT_EQ (e.strip.label, "GATE");
    ASSERT_EQ (e.strip.bars.size(), 1u);
    EXPECT_TRUE (e.strip.dots.empty());
    EXPECT_EQ (e.strip.bars[0].colour, Palette::blue);

    struct Fill { float db, width; };
    const Fill fills[] = { { 0.0f, 0.0f },     { -0.05f, 0.0f },  { -0.06f, 7.0f }, { -1.0f, 7.0f },
                           { -20.0f, 134.0f }, { -40.0f, 268.0f }, { -60.0f, 268.0f }, { 3.0f, 0.0f } };

    for (const auto& f : fills)
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[0], f.db, e.stripBox().getWidth()), f.width) << f.db;

    // What the gate publishes reaches the bar once it moved more than 0.1 dB.
    struct Tick { float gain, shown; };
    const Tick ticks[] = { { -0.08f, 0.0f }, { -12.0f, -12.0f }, { -12.09f, -12.0f }, { -12.2f, -12.2f }, { 0.0f, 0.0f } };

    for (const auto& t : ticks)
    {
        processor.gate.meter.store (t.gain);
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.shownBars[0], t.shown) << t.gain;
    }
}

TEST_F (BottomEditorTest, LampsShowTheReceiveSlotAndTheSyncState)
{
    auto& e = open();
    EXPECT_EQ (e.satelliteLamp->label, "RX");
    expectSatelliteLampFollowsLink (e);

    // Sync off shows the off state whatever the link does; a follower locked with the polarity
    // flipped (a loaded state can say so) shows it flipped.
    expectSyncLampReadsTheEngine (*e.syncLamp, processor.sync);
}
