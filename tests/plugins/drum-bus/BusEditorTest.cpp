// The drum bus's editor in-process and headless: one size for both views, the header without DEEP
// and lamps, its content (panels, hover rules, help texts, SUPER EASY definition), the SQUASH bar
// and the BD THRU readout as they are painted.

#include "plugins/drum-bus/BusEditor.h"
#include "plugins/drum-bus/BusProcessor.h"
#include "tests/plugins/frame/EditorExpectations.h"

#include <gtest/gtest.h>

namespace
{
using View = ChannelEditor::View;
using R = juce::Rectangle<int>;

struct BusEditorTest : ::testing::Test, EditorOnProcessor<BusProcessor, BusEditor>
{
    std::vector<Module*> panels() { return pagePanels (*editor); }

    // The editor as the host shows it at scale 1, and one pixel of it.
    juce::Colour pixel (juce::Point<float> at)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        return image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
    }
};

juce::String text (const juce::String& key)
{
    return helpText (BusEditor::helpTexts(), key);
}

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
           && std::abs (a.getBlue() - b.getBlue()) <= 6;
}
} // namespace

TEST_F (BusEditorTest, BothViewsHaveOneSizeAndThereIsNoDeep)
{
    auto& e = open();
    EXPECT_EQ (e.title, "DRUM BUS");

    expectViewSteps (e, {
        { nullptr, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 }, // a new instance opens in SUPER EASY
        { &e.easyButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 4, 6, 0 }, 0 },
        { &e.easyButton, View::easy, 1356, 468, 814, 281, 2983, 1030, { 0, 0, 0 }, 1 },
        { &e.easyButton, View::normal, 1356, 468, 814, 281, 2983, 1030, { 4, 6, 0 }, 0 },
    });

    // DEEP is nowhere: asking for it gives the normal view.
    e.showView (View::deep);
    EXPECT_EQ (e.currentView(), View::normal);
    EXPECT_EQ (e.deepButton.getParentComponent(), nullptr);
    EXPECT_TRUE (e.deepPage.empty());
}

TEST_F (BusEditorTest, ZoomTwoDoublesBothViewsAndAHostResizeIsKept)
{
    state().setProperty ("uiSkaala", 2.0, nullptr);
    auto& e = open();

    for (const auto view : { View::easy, View::normal, View::deep, View::easy })
    {
        e.showView (view);
        EXPECT_EQ (e.getBounds(), R (0, 0, 2712, 936)) << (int) view;
        EXPECT_EQ (e.canvas.getBounds(), R (0, 0, 1356, 468)) << (int) view;
        EXPECT_FLOAT_EQ (e.canvas.getTransform().mat00, 2.0f) << (int) view;
        EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 814) << (int) view;
        EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 1030) << (int) view;
        EXPECT_DOUBLE_EQ ((double) state()["uiSkaala"], 2.0);
    }

    // The host makes the window larger: the zoom is stored and both views keep the size.
    e.setBoundsConstrained ({ 0, 0, 2000, 690 });
    const auto size = e.getBounds();
    EXPECT_NEAR ((double) size.getWidth() / size.getHeight(), 1356.0 / 468.0, 0.01);
    clickSwitch (e.easyButton);
    EXPECT_EQ (e.getBounds(), size);
    clickSwitch (e.easyButton);
    EXPECT_EQ (e.getBounds(), size);
    EXPECT_NEAR ((double) state()["uiSkaala"], size.getWidth() / 1356.0, 1e-6);

    // A new window opens at the stored zoom.
    open();
    EXPECT_EQ (editor->getBounds(), size);
}

TEST_F (BusEditorTest, HeaderWithoutLampsAndTheRowsStandWhereTheLayoutPutsThem)
{
    auto& e = open();
    EXPECT_EQ (e.satelliteLamp, nullptr);
    EXPECT_EQ (e.syncLamp, nullptr);
    EXPECT_TRUE (e.lamps.empty());
    EXPECT_EQ (e.page1.size(), 4u);
    EXPECT_EQ (e.page2.size(), 6u);

    for (const auto view : { View::easy, View::normal })
    {
        e.showView (view);
        const int v = (int) view;
        EXPECT_EQ (e.meter.getBounds(), R (1070, 34, 268, 62)) << v;
        EXPECT_EQ (e.meterSourceButton.getBounds(), R (968, 59, 76, 24)) << v;
        EXPECT_EQ (e.easyButton.getBounds(), R (826, 59, 124, 24)) << v;
        EXPECT_EQ (e.bypassButton.getBounds(), R (726, 59, 82, 24)) << v;
        EXPECT_EQ (e.easyView->getBounds(), R (18, 135, 1320, 275)) << v;
        EXPECT_EQ (e.statusBox(), R (726, 86, 318, 12)) << v;
        EXPECT_EQ (e.stripBox(), juce::Rectangle<float> (1070, 99, 268, 9)) << v;
        EXPECT_EQ (e.bdThruBox(), juce::Rectangle<float> (562, 60, 150, 22)) << v;
        expectPageRows (e, 1338, 0);
    }

    // On a narrow canvas the readout keeps its size and slides left out of the canvas, like a button.
    e.canvas.setBounds (0, 0, 700, 120);
    EXPECT_EQ (e.bdThruBox(), juce::Rectangle<float> (-38, 49, 150, 22));
    e.canvas.setBounds (0, 0, 1356 - 100, 468);
    EXPECT_EQ (e.bdThruBox(), juce::Rectangle<float> (462, 60, 150, 22));
}

TEST_F (BusEditorTest, EveryReferenceExistsAndEveryControlHasItsText)
{
    const auto def = BusEditor::definition (processor);
    EXPECT_TRUE (unknownReferences (def, processor.parameters).isEmpty())
        << unknownReferences (def, processor.parameters).joinIntoString ("\n");

    EXPECT_EQ (def.panels.size(), 10u);
    EXPECT_EQ (def.hoverRules.size(), 13u);
    EXPECT_EQ (BusEditor::helpTexts().size(), 34u);
    EXPECT_EQ (def.easyView.macros.size(), 5u);
    EXPECT_EQ (def.easyView.lights.size(), 4u);
    EXPECT_EQ (&BusEditor::helpTexts(), &BusEditor::helpTexts()); // one map for every editor of the bundle

    auto& e = open();

    // Every panel, knob and switch of both rows carries its own text (the kit's fallback switch
    // text is never needed), and so do the choice buttons and the knobs' sliders.
    const auto knobIds = expectPageHelp (e, def);

    for (auto* m : panels())
    {
        for (auto& k : m->knobs)
            EXPECT_EQ (k->slider.getTooltip(), text (k->paramId)) << k->paramId;

        if (m->choiceRow != nullptr)
        {
            for (auto& b : m->choiceRow->buttons)
                EXPECT_EQ (b->getTooltip(), text (m->choiceParam)) << m->title;
        }
    }

    // Every parameter but "bypass" (the header's button) has its control on the pages.
    for (auto* param : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        const bool shown = knobIds.count (id) > 0 || std::any_of (def.panels.begin(), def.panels.end(), [&] (auto& p) {
                               return p.onParam == id || p.choiceParam == id;
                           });
        EXPECT_EQ (shown, id != "bypass") << id;
    }

    // Every knob of the pages but "input" is the source of exactly one hover rule.
    auto sources = hoverSources (def);

    for (const auto& id : knobIds)
        EXPECT_EQ (sources[id], id == "input" ? 0 : 1) << id;

    for (auto* b : { &e.meterSourceButton, &e.bypassButton, &e.easyButton })
        EXPECT_TRUE (b->getTooltip().isNotEmpty()) << b->getButtonText();

    // "Mono Low" is only its switch, "BD Thru" only its three choices.
    EXPECT_TRUE (panel ("Mono Low")->knobs.empty());
    EXPECT_EQ (panel ("Mono Low")->choiceRow, nullptr);
    ASSERT_NE (panel ("Mono Low")->switchButton, nullptr);
    auto& bd = *panel ("BD Thru");
    EXPECT_TRUE (bd.knobs.empty());
    EXPECT_EQ (bd.switchButton, nullptr);
    ASSERT_EQ (bd.choiceRow->buttons.size(), 3u);
    EXPECT_EQ (bd.choiceRow->buttons[0]->getButtonText(), "Off");
    EXPECT_EQ (bd.choiceRow->buttons[2]->getButtonText(), "Full");
    EXPECT_EQ (bd.choiceRow->buttons[1]->getTooltip(), "The Kick plugin's output skips Squash, Dist, Tame and "
                                                       "Loud. Off = all through, Half = half, Full = all of it.");
    EXPECT_EQ (knob ("sub")->getTooltip(),
               "How much the Squash compression may touch the sub under the kick's fundamental. 0 = sub untouched.");
    EXPECT_EQ (panel ("Squash")->getTooltip(), "Bus compressor: Swell is the amount, Violence the ratio, Attack and "
                                               "Release the timing, Mode the knee.");

    // The SUPER EASY view's small panels: "Level" has no text of its own, its knobs and "America" do.
    auto& extra = e.easyView->extraModules;
    ASSERT_EQ (extra.size(), 2u);
    EXPECT_EQ (extra[0]->title, "Level");
    EXPECT_TRUE (extra[0]->getTooltip().isEmpty());
    ASSERT_EQ (extra[0]->knobs.size(), 3u);
    EXPECT_EQ (extra[0]->switchButton, nullptr);

    for (auto& k : extra[0]->knobs)
        EXPECT_EQ (k->getTooltip(), text (k->paramId)) << k->paramId;

    EXPECT_EQ (extra[1]->title, "America");
    EXPECT_EQ (extra[1]->getTooltip(), text ("#America"));
    EXPECT_EQ (extra[1]->knobs[0]->getTooltip(), text ("america"));
    EXPECT_TRUE (extra[1]->knobs[0]->isFlag);
    EXPECT_EQ (extra[1]->switchButton->getTooltip(), "Switches America in or out.");

    ASSERT_EQ (e.easyView->knobs.size(), 5u);
    EXPECT_EQ (e.easyView->knobs[0]->getTooltip(),
               "Bus compression. Up squeezes the whole kit together and makes it breathe.");
    EXPECT_EQ (e.easyView->knobs[4]->getTooltip(), "Cuts the rumble below the kick.");
}

TEST_F (BusEditorTest, HoveringLightsItsTargetsOnThePagesOnly)
{
    auto& e = open();
    e.showView (View::normal);

    expectHoverCases (e, {
        { "floor", { "sub" }, { "Mono Low" } },
        { "swell", { "violence", "attack", "release", "sub" }, { "Loud" } },
        { "loud", { "ceiling" }, { "Squash" } },
        { "mix", {}, { "Squash", "Dist", "Tame", "Loud", "America" } },
        { "output", { "ceiling", "mix" }, { "Loud" } },
        { "input", {}, {} },
    });

    for (auto& m : e.easyView->extraModules)
        for (auto& k : m->knobs)
            EXPECT_FALSE (k->onHover) << m->title;
}

TEST_F (BusEditorTest, MacrosAtTheirEndsReachTheirTargetsAndSwitchTheirModuleOn)
{
    auto& e = open();
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), 5u);

    struct Case { const char* title; const char* id; float low, high; const char* onParam; };
    const Case cases[] = {
        { "Glue", "swell", 0.0f, 20.0f, "compOn" },   { "Grit", "dist", 0.0f, 100.0f, "distOn" },
        { "Smooth", "tame", 0.0f, 12.0f, "tameOn" },  { "Loud", "loud", 0.0f, 100.0f, "loudOn" },
        { "Low Cut", "floor", 20.0f, 60.0f, "floorOn" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto& k = *knobs[i];
        EXPECT_EQ (k.title, c.title);

        // Off first: turning the macro switches its module on, then sets the target.
        setValue (c.onParam, 0.0f);
        k.knob.setValue (1.0, juce::sendNotificationSync);
        EXPECT_GT (value (c.onParam), 0.5f) << c.title;
        EXPECT_FLOAT_EQ (value (c.id), c.high) << c.title;

        k.knob.setValue (0.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (value (c.id), c.low) << c.title;

        // Direct: halfway is the middle of the range, not the default, and the knob follows the parameter.
        k.mapMacroValue (0.5f);
        EXPECT_NEAR (value (c.id), (c.low + c.high) / 2.0f, 0.5f) << c.title;
        setValue (c.id, c.high);
        EXPECT_NEAR (k.bestPosition(), 1.0f, 0.01f) << c.title;
    }

    // No light is named, so the screen keeps none and shows its overview with the title.
    EXPECT_TRUE (e.easyView->screen.lights.empty());
    EXPECT_EQ (e.easyView->screen.title, "Drum bus tone");
}

TEST_F (BusEditorTest, InputStatusAndSquashBarFollowTheBusAsPainted)
{
    auto& e = open();
    e.showView (View::normal);

    // The status reads the bus's input level.
    struct Status { float level; int status; };
    for (const auto& s : { Status { 0.0f, -1 }, Status { 0.05f, 0 }, Status { 0.5f, 1 }, Status { 0.99f, 2 } })
    {
        processor.inputPeakAll.store (s.level);
        e.timerCallback();
        EXPECT_EQ (e.inputStatus, s.status) << s.level;
    }

    ASSERT_EQ (e.strip.bars.size(), 1u);
    EXPECT_EQ (e.strip.label, "SQUASH");
    const auto bar = e.stripBox();
    const juce::Point<float> left { bar.getX() + 3.0f, bar.getCentreY() };
    const juce::Point<float> middle { bar.getX() + 100.0f, bar.getCentreY() };
    const juce::Point<float> right { bar.getRight() - 3.0f, bar.getCentreY() };

    // Reduction in dB, full at 20; moves of 0.1 dB or less are not shown.
    struct Case { float reduction, shown, fill; bool leftRed, middleRed, rightRed; };
    const Case cases[] = {
        { 0.05f, 0.0f, 0.0f, false, false, false },  // the track only
        { 0.12f, 0.12f, 7.0f, true, false, false },   // at least 7 px
        { 0.2f, 0.12f, 7.0f, true, false, false },    // not moved enough to repaint
        { 10.0f, 10.0f, 134.0f, true, true, false },
        { 20.0f, 20.0f, 268.0f, true, true, true },
        { 35.0f, 35.0f, 268.0f, true, true, true },
        { 0.0f, 0.0f, 0.0f, false, false, false },
    };

    for (const auto& c : cases)
    {
        processor.squash.reductionDb.store (c.reduction);
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.shownBars[0], c.shown) << c.reduction;
        EXPECT_FLOAT_EQ (ChannelEditor::barFill (e.strip.bars[0], c.shown, 268.0f), c.fill) << c.reduction;
        EXPECT_EQ (near (pixel (left), Palette::red), c.leftRed) << c.reduction;
        EXPECT_EQ (near (pixel (middle), Palette::red), c.middleRed) << c.reduction;
        EXPECT_EQ (near (pixel (right), Palette::red), c.rightRed) << c.reduction;

        if (! c.leftRed)
        {
            EXPECT_TRUE (near (pixel (left), Palette::track)) << c.reduction;
        }
    }
}

TEST_F (BusEditorTest, BdThruReadoutFollowsTheSeparatorWhileBdThruIsOn)
{
    auto& e = open();
    e.showView (View::normal);
    const auto box = e.bdThruBox();
    const juce::Point<float> dot { box.getX() + 11.0f, box.getY() + 11.0f };

    EXPECT_EQ (e.shownBdThruState, 0);

    struct Case { int bdThru; int32_t reported; float depth; int32_t state; float shownDepth; const char* text; };
    const Case cases[] = {
        { 0, 2, -12.0f, 0, -12.0f, "BD THRU" },       // Off: dim, whatever the separator reports
        { 1, 1, 0.0f, 1, 0.0f, "BD THRU" },           // a kick, not yet removed
        { 2, 2, -9.6f, 2, -9.6f, "BD THRU 10 dB" },
        { 2, 2, -10.0f, 2, -9.6f, "BD THRU 10 dB" },  // 0.4 dB: not worth a repaint
        { 2, 2, -9.1f, 2, -9.6f, "BD THRU 10 dB" },   // 0.5 dB neither
        { 2, 2, -12.4f, 2, -12.4f, "BD THRU 12 dB" },
        { 2, 1, -12.4f, 1, -12.4f, "BD THRU" },       // the state alone changed
        { 2, 0, 0.0f, 0, 0.0f, "BD THRU" },           // the kick went away
        { 1, 2, -20.0f, 2, -20.0f, "BD THRU 20 dB" },
        { 0, 2, -20.0f, 0, -20.0f, "BD THRU" },
    };

    for (const auto& c : cases)
    {
        processor.parameters.getParameter ("bdThru")->setValueNotifyingHost ((float) c.bdThru / 2.0f);
        processor.separator.publishedState.store (c.reported);
        processor.separator.publishedDepthDb.store (c.depth);
        e.timerCallback();

        const juce::String where = juce::String (c.bdThru) + " " + juce::String (c.reported) + " " + juce::String (c.depth);
        EXPECT_EQ (e.bdThruState(), c.state) << where;
        EXPECT_EQ (e.shownBdThruState, c.state) << where;
        EXPECT_FLOAT_EQ (e.shownBdThruDepth, c.shownDepth) << where;
        EXPECT_EQ (BusEditor::bdThruText (e.shownBdThruState, e.shownBdThruDepth), c.text) << where;

        // The dot as painted: amber while a kick is heard, green while removing, else dim.
        const auto painted = pixel (dot);
        EXPECT_EQ (near (painted, Palette::amber), c.state == 1) << where;
        EXPECT_EQ (near (painted, Palette::green), c.state == 2) << where;
    }

    // The number is the nearest whole dB of the level left.
    EXPECT_EQ (BusEditor::bdThruText (2, -0.4f), "BD THRU 0 dB");
    EXPECT_EQ (BusEditor::bdThruText (2, -6.5f), "BD THRU 7 dB");
    EXPECT_EQ (BusEditor::bdThruText (1, -6.5f), "BD THRU");
}
