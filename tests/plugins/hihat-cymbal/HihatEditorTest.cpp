// The hi-hat/cymbal's editor in-process and headless: its views and sizes, its content (panels,
// hover rules, help texts, SUPER EASY definition) and what its header reads from the processor:
// the GLUE and snare-duck bars, the snare-link dot and the lamps.

#include "plugins/hihat-cymbal/HihatEditor.h"
#include "plugins/hihat-cymbal/HihatProcessor.h"
#include "tests/plugins/frame/EditorExpectations.h"
#include "tests/support/TimelinePlayHead.h"

#include <gtest/gtest.h>


namespace
{
using View = ChannelEditor::View;
using R = juce::Rectangle<int>;

struct HihatEditorTest : ::testing::Test, EditorOnProcessor<HihatProcessor, HihatEditor>
{
};

juce::String text (const juce::String& key)
{
    return helpText (HihatEditor::helpTexts(), key);
}
} // namespace

TEST_F (HihatEditorTest, ViewsSwitchWithTheirSizesLimitsAndTheStoredFlag)
{
    auto& e = open();
    EXPECT_EQ (e.title, "HIHAT + CYMBAL");

    // Every view is 1356 wide; DEEP adds a third row of three panels.
    expectViewSteps (e, {
        { nullptr, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // a new instance opens in SUPER EASY
        { &e.easyButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 5, 6, 0 }, 0 },
        { &e.deepButton, View::deep, 1356, 611, 814, 367, 2983, 1344, { 5, 6, 3 }, 0 },
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // SUPER EASY closes DEEP
        { &e.easyButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 5, 6, 0 }, 0 }, // back: pages 1 and 2
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 },
        { &e.deepButton, View::deep, 1356, 611, 814, 367, 2983, 1344, { 5, 6, 3 }, 0 }, // DEEP leaves it in one step
    });
}

TEST_F (HihatEditorTest, ZoomTwoDoublesEveryViewAndAHostResizeIsKept)
{
    state().setProperty ("uiSkaala", 2.0, nullptr);
    auto& e = open();

    struct Step { View view; int w, h; };
    const Step steps[] = { { View::easy, 2712, 936 }, { View::normal, 2712, 936 }, { View::deep, 2712, 1222 },
                           { View::normal, 2712, 936 }, { View::easy, 2712, 936 } };

    for (const auto& s : steps)
    {
        e.showView (s.view);
        EXPECT_EQ (e.getWidth(), s.w) << (int) s.view;
        EXPECT_EQ (e.getHeight(), s.h) << (int) s.view;
        EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 2983) << (int) s.view;
        EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], 2.0);
    }

    // The host drags the corner to 1.25 x: the zoom is stored and every view keeps it.
    e.showView (View::normal);
    e.setSize (1695, 585);
    EXPECT_NEAR ((double) state()["uiSkaala"], 1.25, 1e-6);
    e.showView (View::deep);
    EXPECT_EQ (e.getBounds(), R (0, 0, 1695, 764));
    EXPECT_EQ (e.canvas.getBounds(), R (0, 0, 1356, 611));

    // A new window opens at the stored zoom, in the view last shown.
    open();
    EXPECT_EQ (editor->getBounds(), R (0, 0, 1695, 585));
}

TEST_F (HihatEditorTest, HeaderRowsAndBarStripStandWhereTheLayoutPutsThem)
{
    auto& e = open();

    for (const auto view : { View::normal, View::deep })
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

        // GLUE bar, 6 px gap, duck bar, and 12 px for the snare-link dot.
        EXPECT_EQ (e.stripBox(), juce::Rectangle<float> (1070, 99, 268, 9)) << v;
        EXPECT_EQ (e.barBox (0), juce::Rectangle<float> (1070, 99, 131, 9)) << v;
        EXPECT_EQ (e.barBox (1), juce::Rectangle<float> (1207, 99, 119, 9)) << v;

        expectPageRows (e, 1338, view == View::deep ? 132 : 29);
    }
}

TEST_F (HihatEditorTest, EveryIdExistsAndEveryControlHasItsOwnText)
{
    const auto def = HihatEditor::definition (processor);
    EXPECT_TRUE (unknownReferences (def, processor.parameters).isEmpty())
        << unknownReferences (def, processor.parameters).joinIntoString ("\n");

    EXPECT_EQ (def.panels.size(), 14u);
    EXPECT_EQ (def.hoverRules.size(), 19u);
    EXPECT_EQ (HihatEditor::helpTexts().size(), 47u);
    EXPECT_EQ (def.easyView.macros.size(), 7u);
    EXPECT_EQ (def.easyView.lights.size(), 7u);

    auto& e = open();
    EXPECT_EQ (e.page1.size(), 5u);
    EXPECT_EQ (e.page2.size(), 6u);
    EXPECT_EQ (e.deepPage.size(), 3u);

    // No panel of the hi-hat has a choice row; every switch has a text of its own.
    const auto knobIds = expectPageHelp (e, def);

    // The header's buttons and the SUPER EASY view's knobs and small panels have theirs.
    for (auto* b : { &e.meterSourceButton, &e.bypassButton, &e.deepButton, &e.easyButton })
        EXPECT_TRUE (b->getTooltip().isNotEmpty()) << b->getButtonText();

    for (size_t i = 0; i < e.easyView->knobs.size(); ++i)
        EXPECT_EQ (e.easyView->knobs[i]->getTooltip(), def.easyView.macros[i].help) << i;

    for (auto& m : e.easyView->extraModules)
    {
        for (auto& k : m->knobs)
            EXPECT_EQ (k->getTooltip(), text (k->paramId)) << m->title;

        if (m->switchButton != nullptr)
        {
            EXPECT_EQ (m->switchButton->getTooltip(), text ("ameOn"));
        }
    }

    // Every knob but the Ceiling and the Link is the source of exactly one hover rule.
    auto sources = hoverSources (def);

    for (const auto& id : knobIds)
        EXPECT_EQ (sources[id], id == "ceiling" || id == "satSlot" ? 0 : 1) << id;

    // "bypass" is the header's button: every other parameter has a knob or a switch on the pages.
    for (auto* param : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        const bool shown = knobIds.count (id) > 0 || std::any_of (def.panels.begin(), def.panels.end(), [&] (auto& p) {
                               return p.onParam == id;
                           });
        EXPECT_EQ (shown, id != "bypass") << id;
    }
}

TEST_F (HihatEditorTest, HelpTextsReachTheirControlsWordForWord)
{
    auto& e = open();

    EXPECT_EQ (knob ("cut")->getTooltip(), "High-pass, 24 dB per octave: removes kick and snare body from the hat mic. "
                                           "0 = off, 5 = 300 Hz, higher = cymbal only.");
    EXPECT_EQ (panel ("Nevada")->switchButton->getTooltip(), "Switches Nevada in or out. Latency stays the same either "
                                                             "way.");
    EXPECT_EQ (panel ("Satellite")->getTooltip(), "Transmits this mic's raw signal on a Satellite link so other "
                                                  "plugins can remove hat bleed. No sound change.");
    EXPECT_EQ (panel ("Sync")->switchButton->getTooltip(), "Lines the hat up in time with the Snare plugin "
                                                           "automatically; flips polarity if that sums better.");
    EXPECT_EQ (panel ("In")->getTooltip(), "Input trim.");
    EXPECT_EQ (panel ("Duck Fine")->getTooltip(), "Release time of the snare Duck.");

    // America's knob and panel say the same; the "Level" panel of the SUPER EASY view has no text.
    EXPECT_EQ (knob ("america")->getTooltip(), panel ("America")->getTooltip());
    auto& extra = e.easyView->extraModules;
    ASSERT_EQ (extra.size(), 2u);
    EXPECT_EQ (extra[0]->title, "Level");
    EXPECT_TRUE (extra[0]->getTooltip().isEmpty());
    EXPECT_EQ (extra[0]->switchButton, nullptr);
    EXPECT_EQ (extra[1]->title, "America");
    EXPECT_EQ (extra[1]->getTooltip(), "One knob for the American cymbal sound: mud down, bite up, air on top.");

    EXPECT_EQ (e.easyView->knobs[4]->getTooltip(),
               "The Nevada block of the Normal view on one knob. 5 is the factory setting.");
    EXPECT_EQ (&HihatEditor::helpTexts(), &HihatEditor::helpTexts()); // one map for every editor of the bundle
}

TEST_F (HihatEditorTest, HoveringLightsItsTargetsAcrossAllThreePages)
{
    auto& e = open();
    e.showView (View::deep);

    expectHoverCases (e, {
        { "cut", { "scoop" }, { "America" } },
        { "duckSnare", { "duckRel" }, { "Sync" } },
        { "duckRel", { "duckSnare" }, {} },
        { "nevada", { "harsh", "sizzle" }, { "Shine" } },
        { "glue", {}, { "Shine", "Stick" } },
        { "input", {}, { "Glue", "Grit" } },
        { "mix", { "output" }, { "Out" } },
        { "ceiling", {}, {} },
        { "satSlot", {}, {} },
    });
}

TEST_F (HihatEditorTest, MacrosAtTheirEndsReachTheirTargets)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 7u);

    const char* const titles[] = { "Low Cut", "Clank", "Shine", "Smooth", "Nevada", "Duck", "Stick" };

    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->title, titles[i]) << i;

    // The middle of every macro leaves the plug-in as it comes; "Low Cut" is the skewed Cut itself.
    expectMacroCases (e, {
        { 0, 0.0f, "cut", 20.0f },       { 0, 0.5f, "cut", 300.0f },      { 0, 1.0f, "cut", 800.0f },
        { 1, 0.0f, "scoop", 0.0f },      { 1, 0.5f, "scoop", 5.0f },      { 1, 1.0f, "scoop", 12.0f },
        { 2, 0.0f, "rise", 0.0f },       { 2, 0.0f, "air", 0.0f },        { 2, 0.5f, "air", 2.0f },
        { 2, 1.0f, "rise", 5.0f },       { 2, 1.0f, "air", 6.0f },
        { 3, 0.0f, "harsh", 0.0f },      { 3, 0.0f, "sizzle", 0.0f },     { 3, 0.0f, "wash", 0.0f },
        { 3, 1.0f, "harsh", 10.0f },     { 3, 1.0f, "sizzle", 8.0f },     { 3, 1.0f, "wash", 6.0f },
        { 4, 0.0f, "nevada", 0.0f },     { 4, 0.5f, "nevada", 30.0f },    { 4, 1.0f, "nevada", 80.0f },
        { 5, 0.0f, "duckSnare", 0.0f },  { 5, 1.0f, "duckSnare", 12.0f },
        { 6, 0.0f, "stick", 0.0f },      { 6, 0.5f, "stick", 15.0f },     { 6, 1.0f, "stick", 60.0f },
    }, 0.5f);

    // Turning a macro switches its module on first; none has a second switch.
    const char* const switches[] = { "eqOn", "eqOn", "shineOn", "tameOn", "nevadaOn", "duckOn", "transOn" };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        setValue (switches[i], 0.0f);
        knobs[i]->knob.setValue (knobs[i]->knob.getValue() > 0.5 ? 0.3 : 0.7, juce::sendNotificationSync);
        EXPECT_GT (value (switches[i]), 0.5f) << titles[i];
        EXPECT_EQ (knobs[i]->switches.size(), 1u) << titles[i];
    }
}

TEST_F (HihatEditorTest, OnlyClankAndNevadaFocusALightOnTheScreen)
{
    auto& e = open();
    auto& screen = e.easyView->screen;
    EXPECT_EQ (screen.title, "Hi-hat tone");
    ASSERT_EQ (screen.lights.size(), 2u);
    EXPECT_EQ (screen.lights[0].name, "Arizona");
    EXPECT_EQ (screen.lights[0].param, "scoop");
    EXPECT_EQ (screen.lights[1].name, "Nevada");
    EXPECT_EQ (screen.lights[1].param, "nevada");

    const int focused[] = { -1, 0, -1, -1, 1, -1, -1 };

    for (size_t i = 0; i < e.easyView->knobs.size(); ++i)
    {
        auto& knob = *e.easyView->knobs[i];
        e.easyView->refresh();
        screen.focusIndex = -1;
        screen.focusTicks = 0;

        knob.dragging = true;
        knob.mapMacroValue (0.9f);
        e.easyView->refresh();
        knob.dragging = false;
        EXPECT_EQ (screen.focusIndex, focused[i]) << knob.title;

        knob.resetTargets();
    }
}

TEST_F (HihatEditorTest, InputStatusTable)
{
    auto& e = open();

    struct Case { float held; int status; };
    const Case cases[] = { { 0.0f, -1 },         { 1e-4f, -1 }, { 1.1e-4f, 0 },        { 0.12589253f, 1 },
                           { 0.96605086f, 1 }, { 0.97f, 2 },  { std::nanf (""), -1 } };

    for (const auto& c : cases)
    {
        e.inputHold = 0.0f;
        e.holdTicks = 0;
        processor.inputPeakAll.store (c.held);
        e.timerCallback();
        EXPECT_EQ (e.inputStatus, c.status) << c.held;
        EXPECT_EQ (processor.inputPeakAll.load(), 0.0f);
    }
}

TEST_F (HihatEditorTest, GlueAndDuckBarsFollowTheProcessorFullAtTwelveDecibels)
{
    auto& e = open();
    EXPECT_EQ (e.strip.label, "GLUE");
    ASSERT_EQ (e.strip.bars.size(), 2u);
    ASSERT_EQ (e.strip.dots.size(), 1u);
    EXPECT_EQ (e.strip.bars[0].colour, Palette::red);
    EXPECT_EQ (e.strip.bars[1].colour, Palette::violet);

    struct Fill { float db, glue, duck; };
    const Fill fills[] = { { 0.0f, 0.0f, 0.0f },  { 0.05f, 0.0f, 0.0f },   { 0.06f, 7.0f, 7.0f },
                           { 6.0f, 65.5f, 59.5f }, { 12.0f, 131.0f, 119.0f }, { 20.0f, 131.0f, 119.0f } };

    for (const auto& f : fills)
    {
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[0], f.db, e.barBox (0).getWidth()), f.glue) << f.db;
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[1], f.db, e.barBox (1).getWidth()), f.duck) << f.db;
    }

    // What the audio thread publishes reaches the strip once it moved more than 0.1 dB; the
    // snare-link flag alone is a change too.
    struct Tick { float glue, duck; bool linked; float shownGlue, shownDuck; bool shownLinked; };
    const Tick ticks[] = {
        { 0.08f, 0.0f, false, 0.0f, 0.0f, false },  { 3.0f, 0.0f, false, 3.0f, 0.0f, false },
        { 3.05f, 4.0f, false, 3.0f, 4.0f, false },  { 3.05f, 4.0f, true, 3.0f, 4.0f, true },
        { 3.05f, 4.0f, false, 3.0f, 4.0f, false },  { 0.0f, 0.0f, false, 0.0f, 0.0f, false },
    };

    for (size_t i = 0; i < std::size (ticks); ++i)
    {
        const auto& t = ticks[i];
        processor.glueCompressor.reductionDb.store (t.glue);
        processor.duck.publishedDb.store (t.duck);
        processor.snareLinked.store (t.linked);
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.shownBars[0], t.shownGlue) << i;
        EXPECT_FLOAT_EQ (e.shownBars[1], t.shownDuck) << i;
        EXPECT_EQ ((bool) e.shownDots[0], t.shownLinked) << i;
    }
}

// The dot shows whether the duck reads the snare: green only with Duck on and a hub writing,
// whatever the Snare amount.
TEST_F (HihatEditorTest, SnareLinkDotFollowsTheDuckReadOfTheHub)
{
    constexpr double fs = 48000.0;
    constexpr int n = 512;
    TimelinePlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setPlayConfigDetails (2, 2, fs, n);
    setValue ("syncOn", 0.0f);
    processor.prepareToPlay (fs, n);
    auto& e = open();

    SyncEngine hub;
    hub.prepare (n, 1024, 0, true, fs, SyncBand { 100.0f, 1500.0f }, 5.0f);
    std::vector<float> snare (n, 0.1f);
    juce::AudioBuffer<float> block (2, n);
    juce::MidiBuffer midi;
    int64_t pos = 20'000'000;

    const auto play = [&] (bool withHub)
    {
        for (int b = 0; b < 8; ++b, pos += n)
        {
            if (withHub)
            {
                const float* channels[1] = { snare.data() };
                hub.process (true, pos, n, channels, 1);
            }

            playHead.time = pos;
            block.clear();
            processor.processBlock (block, midi);
        }

        e.timerCallback();
        return (bool) e.shownDots[0];
    };

    struct Case { bool hub; float duckOn, duckSnare; bool lit; };
    const Case cases[] = { { true, 1.0f, 4.0f, true }, { true, 0.0f, 4.0f, false }, { true, 1.0f, 0.0f, true },
                           { false, 1.0f, 4.0f, false } };

    for (const auto& c : cases)
    {
        if (! c.hub)
            hub.release();

        setValue ("duckOn", c.duckOn);
        setValue ("duckSnare", c.duckSnare);
        EXPECT_EQ (play (c.hub), c.lit) << c.hub << " " << c.duckOn << " " << c.duckSnare;
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}

TEST_F (HihatEditorTest, LampsShowTheTransmitSlotAndTheSyncState)
{
    auto& e = open();
    EXPECT_EQ (e.satelliteLamp->label, "TX");

    // The lamp watches the slot the transmitter writes.
    expectSatelliteLampFollowsLink (e);

    // Sync off shows the off state whatever the link does; the hub claim shows "HUB"; a locked
    // follower with the polarity flipped shows it flipped.
    struct Case { bool syncOn, hub; int analyser; float polarity; int state; bool flipped; };
    const Case cases[] = { { false, true, 2, -1.0f, 0, true }, { true, true, 2, 1.0f, 3, false },
                           { true, false, 1, 1.0f, 1, false }, { true, false, 2, -1.0f, 2, true } };

    for (const auto& c : cases)
    {
        processor.sync.syncOn.store (c.syncOn);
        processor.sync.holdsHubClaim.store (c.hub);
        processor.sync.analyser.state.store (c.analyser);
        processor.sync.analyser.polarity.store (c.polarity);
        e.syncLamp->timerCallback();
        EXPECT_EQ (e.syncLamp->state, c.state) << c.syncOn << c.hub << c.analyser;
        EXPECT_EQ (e.syncLamp->flipped, c.flipped) << c.syncOn << c.hub << c.analyser;
    }

    processor.sync.holdsHubClaim.store (false);
}
