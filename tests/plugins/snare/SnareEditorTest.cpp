// The snare's editor in-process and headless: its views and sizes, its content (panels, hover
// rules, help texts, SUPER EASY definition) and what its header reads from the processor: the
// input status, the LIMITER bar, the "RX" lamp and the sync lamp that reads "HUB".

#include "plugins/snare/SnareEditor.h"
#include "plugins/snare/SnareProcessor.h"
#include "tests/plugins/frame/EditorExpectations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using View = ChannelEditor::View;
using R = juce::Rectangle<int>;

struct SnareEditorTest : ::testing::Test, EditorOnProcessor<HalvoSnareProcessor, HalvoSnareEditor>
{
    // Plays blocks of a 200 Hz sine at the given peak through the prepared processor.
    void play (float peak, int blocks)
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b, played += 256)
        {
            for (int i = 0; i < 256; ++i)
            {
                const auto x = peak * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * (played + i) / 48000.0);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            processor.processBlock (block, midi);
        }
    }

    void prepare()
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    juce::int64 played = 0;
};

// The canvas as painted, at its base size.
juce::Image paintCanvas (ChannelEditor& e)
{
    juce::Image image (juce::Image::ARGB, e.canvas.getWidth(), e.canvas.getHeight(), true);
    juce::Graphics g (image);
    e.paintHeader (g);
    return image;
}

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 12 && std::abs (a.getGreen() - b.getGreen()) <= 12
           && std::abs (a.getBlue() - b.getBlue()) <= 12;
}
} // namespace

TEST_F (SnareEditorTest, ViewsSwitchWithTheirSizesLimitsAndTheStoredFlag)
{
    auto& e = open();
    EXPECT_EQ (e.title, "SNARE CHANNEL TOP");

    // Every view is 1356 wide; DEEP adds the fine row of five panels.
    expectViewSteps (e, {
        { nullptr, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // a new instance opens in SUPER EASY
        { &e.easyButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 4, 5, 0 }, 0 },
        { &e.deepButton, View::deep, 1356, 611, 814, 367, 2983, 1344, { 4, 5, 5 }, 0 },
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // SUPER EASY closes DEEP
        { &e.easyButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 4, 5, 0 }, 0 }, // back: pages 1 and 2
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 },
        { &e.deepButton, View::deep, 1356, 611, 814, 367, 2983, 1344, { 4, 5, 5 }, 0 }, // DEEP leaves it in one step
        { &e.deepButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 4, 5, 0 }, 0 },
    });

    // DEEP is not kept: a new window opens the stored view with it closed.
    clickSwitch (e.deepButton);
    EXPECT_EQ (open().currentView(), View::normal);
}

TEST_F (SnareEditorTest, ZoomTwoDoublesEveryViewWithinTheLimits)
{
    state().setProperty ("uiSkaala", 2.0, nullptr);
    auto& e = open();

    struct Step { View view; int w, h, minH, maxH; };
    const Step steps[] = { { View::easy, 2712, 936, 281, 1030 }, { View::normal, 2712, 936, 281, 1030 },
                           { View::deep, 2712, 1222, 367, 1344 }, { View::easy, 2712, 936, 281, 1030 } };

    for (const auto& s : steps)
    {
        e.showView (s.view);
        const auto* c = e.getConstrainer();
        EXPECT_EQ (e.getWidth(), s.w) << (int) s.view;
        EXPECT_EQ (e.getHeight(), s.h) << (int) s.view;
        EXPECT_EQ (c->getMinimumWidth(), 814) << (int) s.view;
        EXPECT_EQ (c->getMaximumWidth(), 2983) << (int) s.view;
        EXPECT_EQ (c->getMinimumHeight(), s.minH) << (int) s.view;
        EXPECT_EQ (c->getMaximumHeight(), s.maxH) << (int) s.view;
        EXPECT_FLOAT_EQ (e.canvas.getTransform().mat00, 2.0f);
        EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], 2.0);
    }

    // The host drags the corner beyond either limit: the window stops there, the aspect stays.
    e.showView (View::deep);

    for (const auto& [asked, width] : { std::pair { R (0, 0, 9000, 4000), 2983 }, { R (0, 0, 100, 40), 814 } })
    {
        e.setBoundsConstrained (asked);
        EXPECT_EQ (e.getWidth(), width);
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 1356.0 / 611.0, 0.01);
        EXPECT_NEAR ((double) state()["uiSkaala"], width / 1356.0, 1e-6);
        EXPECT_EQ (e.canvas.getBounds(), R (0, 0, 1356, 611));
    }
}

TEST_F (SnareEditorTest, HeaderAndRowsStandWhereTheLayoutPutsThem)
{
    auto& e = open();

    for (const auto view : { View::easy, View::normal, View::deep })
    {
        e.showView (view);
        const int v = (int) view;
        EXPECT_EQ (e.meter.getBounds(), R (1070, 34, 268, 62)) << v;
        EXPECT_EQ (e.meterSourceButton.getBounds(), R (968, 59, 76, 24)) << v;
        EXPECT_EQ (e.deepButton.getBounds(), R (864, 59, 86, 24)) << v;
        EXPECT_EQ (e.easyButton.getBounds(), R (722, 59, 124, 24)) << v;
        EXPECT_EQ (e.bypassButton.getBounds(), R (622, 59, 82, 24)) << v;
        EXPECT_EQ (e.satelliteLamp->getBounds(), R (854, 31, 190, 22)) << v;
        EXPECT_EQ (e.syncLamp->getBounds(), R (762, 31, 84, 22)) << v;
        EXPECT_EQ (e.easyView->getBounds(), R (18, 135, 1320, 275)) << v;
        EXPECT_EQ (e.statusBox(), R (622, 86, 422, 12)) << v;
        EXPECT_EQ (e.stripBox(), juce::Rectangle<float> (1070, 99, 268, 9)) << v;

        // The title never runs under the buttons and lamps.
        EXPECT_LE (e.titleBox().getRight(), 622 - 18) << v;
    }

    expectPageRows (e, 1338, 132);
}

TEST_F (SnareEditorTest, EveryIdExistsAndEveryControlHasItsOwnText)
{
    const auto def = HalvoSnareEditor::definition (processor);
    EXPECT_TRUE (unknownReferences (def, processor.parameters).isEmpty())
        << unknownReferences (def, processor.parameters).joinIntoString ("\n");

    EXPECT_EQ (def.panels.size(), 14u);
    EXPECT_EQ (def.hoverRules.size(), 24u);
    EXPECT_EQ (HalvoSnareEditor::helpTexts().size(), 63u);
    EXPECT_EQ (def.easyView.macros.size(), 7u);
    EXPECT_EQ (def.easyView.lights.size(), 6u);

    auto& e = open();
    EXPECT_EQ (e.page1.size(), 4u);
    EXPECT_EQ (e.page2.size(), 5u);
    EXPECT_EQ (e.deepPage.size(), 5u);

    // Every panel, knob and switch of the pages carries its own text, none the kit's fallback.
    const auto knobIds = expectPageHelp (e, def);

    for (auto* title : { "In", "Florida Fine", "Detail" })
        EXPECT_EQ (panel (title)->switchButton, nullptr) << title;

    // The header's buttons and the SUPER EASY view's knobs and small panels have theirs.
    expectHeaderAndEasyViewTexts (e, def);

    // The knobs that only fine-tune light nothing; every other knob is the source of one rule.
    auto sources = hoverSources (def);
    const std::set<juce::String> quiet { "input",  "ceiling", "hiFreq", "hiWidth", "shelfFreq", "revPre", "revSustain",
                                         "loRatio", "loAtk", "loRel",  "hiRatio", "hiAtk",     "hiRel" };

    for (const auto& id : knobIds)
        EXPECT_EQ (sources[id], quiet.count (id) > 0 ? 0 : 1) << id;

    // "bypass" is the header's button: every other parameter has a knob, switch or choice row.
    expectEveryParameterOnThePages (e, def, knobIds, { "bypass" });
}

TEST_F (SnareEditorTest, HelpTextsReachTheirControlsWordForWord)
{
    auto& e = open();

    EXPECT_EQ (knob ("lowFreq")->getTooltip(), "Pitch of the drum body: aim it at the fundamental so Body, the hit "
                                               "support and the room land on it.");
    EXPECT_EQ (knob ("florDepth")->getTooltip(), "How deep the boxy low mids are cut. Loudness is matched back, so it "
                                                 "never gets quieter.");
    EXPECT_EQ (knob ("orgasm")->getTooltip(), "Sigh: the drum's own tail breathes up after each hit, into the room "
                                              "too. The hit itself never changes.");
    EXPECT_EQ (panel ("Florida Fine")->getTooltip(), "Shape of the Florida cut: Wall is the steep lower edge, Coast "
                                                     "the slope that reaches up.");
    EXPECT_EQ (panel ("Out")->switchButton->getTooltip(), "Switches the Out stage in or out: off = Level, Ceiling and "
                                                          "Mix are neutral, limiter bypassed.");

    // The "Sync" panel is only its switch, which tells the user this snare is the hub.
    ASSERT_NE (panel ("Sync"), nullptr);
    EXPECT_TRUE (panel ("Sync")->knobs.empty());
    EXPECT_EQ (panel ("Sync")->getTooltip(), "Automatic time alignment with the other drum plugins. The snare is the hub.");
    EXPECT_EQ (panel ("Sync")->switchButton->getTooltip(), "Sync hub: this snare is the time reference the other drum "
                                                           "plugins line up to. Leave it on.");

    // The Satellite panel's Listen buttons all show the satListen text.
    const auto& row = panel ("Satellite")->choiceRow;
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->buttons.size(), 3u);

    for (auto& b : row->buttons)
        EXPECT_EQ (b->getTooltip(), "Monitoring only. Sat = the linked mic as received, Bleed = what is being removed "
                                    "here, Off = normal.") << b->getButtonText();

    // The SUPER EASY view's small panels: "Level" has no text of its own, "America" the America texts.
    auto& extra = e.easyView->extraModules;
    ASSERT_EQ (extra.size(), 2u);
    EXPECT_EQ (extra[0]->title, "Level");
    EXPECT_TRUE (extra[0]->getTooltip().isEmpty());
    EXPECT_EQ (extra[0]->switchButton, nullptr);
    ASSERT_EQ (extra[0]->knobs.size(), 3u);
    EXPECT_EQ (extra[0]->knobs[1]->getTooltip(), "Output level of the processed sound, before the ceiling.");
    EXPECT_EQ (extra[1]->title, "America");
    EXPECT_EQ (extra[1]->getTooltip(), "One knob for the American weight: a wide lift of the low mids on the finished "
                                       "sound.");
    EXPECT_EQ (extra[1]->knobs[0]->getTooltip(), "Wide lift of the low mids over the finished sound, room included: "
                                                 "more weight, less crack.");
    EXPECT_EQ (extra[1]->switchButton->getTooltip(), "Switches America in or out.");

    EXPECT_EQ (e.easyView->knobs[2]->getTooltip(), "Cuts the cardboard box out of the drum. The Florida shape on the "
                                                   "screen lights up as you cut.");
    EXPECT_EQ (&HalvoSnareEditor::helpTexts(), &HalvoSnareEditor::helpTexts()); // one map for every editor
}

TEST_F (SnareEditorTest, HoveringLightsItsTargetsAcrossAllThreePages)
{
    auto& e = open();
    e.showView (View::deep);

    expectHoverCases (e, {
        { "lowFreq", { "lowGain", "florFreq", "loDepth" }, { "Room" } },
        { "florTail", { "florDepth", "lowGain" }, {} },
        { "hiGain", { "hiFreq", "hiWidth", "hiDepth", "excite", "bleed" }, {} },
        { "bleed", {}, { "Crack", "Room" } },
        { "slam", {}, { "Body Comp", "Crack Comp" } },
        { "revVolume", { "revGate", "nasa", "orgasm", "revPre", "revSustain" }, { "America" } },
        { "america", {}, { "Tone", "Florida", "Crack", "Room" } },
        { "hiDepth", { "hiRatio", "hiAtk", "hiRel", "hiGain" }, {} },
        { "mix", { "output" }, { "Out" } },
        { "input", {}, {} },
        { "revPre", {}, {} },
    });

    // The hover rules cover the pages only.
    for (auto& m : e.easyView->extraModules)
        for (auto& k : m->knobs)
            EXPECT_FALSE (k->onHover) << m->title;
}

TEST_F (SnareEditorTest, MacrosAtTheirEndsReachTheirTargets)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 7u);

    const char* const titles[] = { "Tune", "Weight", "Box", "Crack", "Punch", "Room", "Bleed" };

    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->title, titles[i]) << i;

    // The middle of every from/to macro leaves its targets at the defaults; "Tune" and "Bleed" are
    // their parameters themselves.
    expectMacroCases (e, {
        { 0, 0.0f, "lowFreq", 180.0f },  { 0, 0.5f, "lowFreq", 225.0f },  { 0, 1.0f, "lowFreq", 270.0f },
        { 1, 0.0f, "lowGain", 0.0f },    { 1, 0.0f, "loDepth", 0.0f },
        { 1, 0.5f, "lowGain", 6.06f },   { 1, 0.5f, "loDepth", 1.54f },
        { 1, 1.0f, "lowGain", 12.0f },   { 1, 1.0f, "loDepth", 4.0f },
        { 2, 0.0f, "florDepth", 0.0f },  { 2, 0.5f, "florDepth", 4.71f }, { 2, 1.0f, "florDepth", 14.0f },
        { 3, 0.0f, "hiGain", 0.0f },     { 3, 0.0f, "shelfGain", 0.0f },  { 3, 0.0f, "excite", 0.0f },
        { 3, 0.5f, "hiGain", 7.54f },    { 3, 0.5f, "shelfGain", 11.04f }, { 3, 0.5f, "excite", 0.0f },
        { 3, 1.0f, "hiGain", 12.0f },    { 3, 1.0f, "shelfGain", 12.0f }, { 3, 1.0f, "excite", 35.0f },
        { 4, 0.0f, "dynamite", 0.0f },   { 4, 0.0f, "slam", 0.0f },
        { 4, 0.5f, "dynamite", 26.8f },  { 4, 0.5f, "slam", 14.4f },
        { 4, 1.0f, "dynamite", 70.0f },  { 4, 1.0f, "slam", 45.0f },
        { 5, 0.0f, "revVolume", 0.0f },  { 5, 0.5f, "revVolume", 30.8f }, { 5, 1.0f, "revVolume", 75.0f },
        { 6, 0.0f, "bleed", 0.0f },      { 6, 1.0f, "bleed", 100.0f },
    }, 0.06f);

    // Turning a macro switches its module on first; "Bleed" has no switch and moves only bleed.
    expectMacrosSwitchTheirModulesOn (e, { "eqOn", "eqOn", "florOn", "crackOn", "transOn", "revOn", "" });
    auto before = snapshot();
    knobs[6]->knob.setValue (0.25, juce::sendNotificationSync);
    auto after = snapshot();
    EXPECT_NEAR (value ("bleed"), 25.0f, 0.06f);
    before.erase ("bleed");
    after.erase ("bleed");
    EXPECT_EQ (after, before);
}

TEST_F (SnareEditorTest, OnlyTheFloridaLightIsOnTheScreenAndTheBoxMovesFocusIt)
{
    auto& e = open();
    auto& screen = e.easyView->screen;
    EXPECT_EQ (screen.title, "Snare tone");
    ASSERT_EQ (screen.lights.size(), 1u);
    EXPECT_EQ (screen.lights[0].name, "Florida");
    EXPECT_EQ (screen.lights[0].param, "florDepth");
    e.easyView->refresh();

    // The "Box" macro, the "Cut" and the "Place" knobs focus it; the other macros' parameters do not.
    struct Case { const char* id; float value; bool focused; };
    const Case cases[] = { { "florDepth", 10.0f, true }, { "florFreq", 400.0f, true }, { "lowGain", 2.0f, false },
                           { "hiGain", 3.0f, false },    { "america", 9.0f, false } };

    for (const auto& c : cases)
    {
        screen.focusIndex = -1;
        screen.focusTicks = 0;
        setValue (c.id, c.value);
        e.easyView->refresh();
        EXPECT_EQ (screen.focusIndex, c.focused ? 0 : -1) << c.id;
    }

    screen.focusIndex = -1;
    auto& box = *e.easyView->knobs[2];
    box.dragging = true;
    box.mapMacroValue (0.9f);
    e.easyView->refresh();
    box.dragging = false;
    EXPECT_EQ (screen.focusIndex, 0);
}

TEST_F (SnareEditorTest, InputStatusTableAndItsThreeSecondHold)
{
    auto& e = open();
    expectInputStatusTable (e);
    expectHotHitHeldThreeSeconds (e);
}

TEST_F (SnareEditorTest, LimiterBarFillsByReductionFullAtTwelveDecibels)
{
    auto& e = open();
    e.showView (View::normal);
    EXPECT_EQ (e.strip.label, "LIMITER");
    ASSERT_EQ (e.strip.bars.size(), 1u);
    EXPECT_TRUE (e.strip.dots.empty());
    EXPECT_EQ (e.barBox (0), juce::Rectangle<float> (1070, 99, 268, 9));

    struct Fill { float db, width; };
    const Fill fills[] = { { 0.0f, 0.0f },     { 0.5f, 0.0f },   { -0.05f, 0.0f },  { -0.06f, 7.0f },
                           { -0.2f, 7.0f },    { -6.0f, 134.0f }, { -12.0f, 268.0f }, { -30.0f, 268.0f },
                           { std::nanf (""), 0.0f } };

    for (const auto& f : fills)
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[0], f.db, 268.0f), f.width) << f.db;

    // What the limiter publishes reaches the bar once it moved more than 0.05 dB.
    struct Tick { float published, shown; };
    const Tick ticks[] = { { -0.04f, 0.0f }, { -3.0f, -3.0f }, { -3.05f, -3.0f }, { -3.06f, -3.06f }, { 0.0f, 0.0f } };

    for (const auto& t : ticks)
    {
        processor.limiter.meter.store (t.published);
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.shownBars[0], t.shown) << t.published;
    }

    // Painted: the track alone at rest; in the hot red from the left end by the reduction, with
    // the label left of the bar.
    const auto hot = Palette::hot, track = Palette::track;

    for (const auto& [shown, redTo] : { std::pair { 0.0f, 0 }, { -6.0f, 134 }, { -12.0f, 268 } })
    {
        e.shownBars[0] = shown;
        const auto image = paintCanvas (e);

        for (const int x : { 1076, 1130, 1200, 1250, 1332 })
        {
            const auto pixel = image.getPixelAt (x, 103);
            EXPECT_TRUE (near (pixel, x - 1070 < redTo ? hot : track)) << shown << " at " << x;
        }

        int ink = 0;

        for (int x = 1006; x < 1064; ++x)
            for (int y = 99; y < 108; ++y)
                ink += near (image.getPixelAt (x, y), Palette::inkMuted) ? 1 : 0;

        EXPECT_GT (ink, 10) << "the LIMITER label";
    }
}

TEST_F (SnareEditorTest, LimiterBarShowsTheOutputLimiterAtWork)
{
    auto& e = open();
    prepare();

    // A hot input into the default ceiling: the limiter pulls the peaks down, and the bar shows it.
    setValue ("input", 12.0f);
    play (1.0f, 40);
    e.timerCallback();
    EXPECT_LT (e.shownBars[0], -1.0f);

    // With the Out stage off the limiter rests and the bar empties.
    setValue ("limOn", 0.0f);
    play (1.0f, 4);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.shownBars[0], 0.0f);

    processor.releaseResources();
}

TEST_F (SnareEditorTest, SyncLampReadsHubWhileThisSnareHoldsTheReference)
{
    auto& e = open();
    auto& lamp = *e.syncLamp;
    EXPECT_EQ (e.satelliteLamp->label, "RX");
    expectSatelliteLampFollowsLink (e);

    // Played with Sync on, the first snare claims the reference: "HUB" with the blue dot's state.
    prepare();
    play (0.3f, 4);
    lamp.timerCallback();
    EXPECT_EQ (lamp.state, 3);
    EXPECT_EQ (lamp.text(), "HUB");

    // A second snare finds the reference taken and follows like any other plug-in.
    {
        EditorOnProcessor<HalvoSnareProcessor, HalvoSnareEditor> second;
        auto& other = second.open();
        second.processor.setPlayConfigDetails (2, 2, 48000.0, 256);
        second.processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        block.clear();
        second.processor.processBlock (block, midi);
        other.syncLamp->timerCallback();
        EXPECT_NE (other.syncLamp->state, 3);
        EXPECT_EQ (other.syncLamp->text(), "SYNC");
        second.processor.releaseResources();
    }

    // Switched off, the lamp is off whatever the link does, and the reference is given back.
    setValue ("syncOn", 0.0f);
    play (0.3f, 2);
    lamp.timerCallback();
    EXPECT_EQ (lamp.state, 0);
    EXPECT_FALSE (processor.sync.holdsHubClaim.load());
    processor.releaseResources();

    // Whatever the engine says, the lamp reads it the same way.
    expectSyncLampReadsTheEngine (lamp, processor.sync);
}
