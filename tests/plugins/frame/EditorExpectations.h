#pragma once

// Checks that every channel editor's tests make the same way, each on its own plug-in's numbers.

#include "tests/plugins/frame/EditorChecks.h"

#include "engine/link/SyncEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

// One view of a channel editor as the user reaches it.
struct ViewStep
{
    juce::Button* click; // clicked first; null: the view as it stands
    ChannelEditor::View view;
    int width, height;
    int minWidth, minHeight, maxWidth, maxHeight;
    int shown[3];        // visible panels of pages 1, 2 and 3
    int easyFlag;        // "uiNakyma" afterwards
};

// Clicks through the steps; after each, the window, its limits and aspect, the panels shown, the
// SUPER EASY view, the stored flag and the canvas at the base size are what the step says.
inline void expectViewSteps (ChannelEditor& e, const std::vector<ViewStep>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps[i];

        if (s.click != nullptr)
            clickSwitch (*s.click);

        const auto* c = e.getConstrainer();
        EXPECT_EQ (e.currentView(), s.view) << i;
        EXPECT_EQ (e.getWidth(), s.width) << i;
        EXPECT_EQ (e.getHeight(), s.height) << i;
        EXPECT_EQ (c->getMinimumWidth(), s.minWidth) << i;
        EXPECT_EQ (c->getMinimumHeight(), s.minHeight) << i;
        EXPECT_EQ (c->getMaximumWidth(), s.maxWidth) << i;
        EXPECT_EQ (c->getMaximumHeight(), s.maxHeight) << i;
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), (double) s.width / (double) s.height) << i;
        EXPECT_EQ (visiblePanels (e.page1), s.shown[0]) << i;
        EXPECT_EQ (visiblePanels (e.page2), s.shown[1]) << i;
        EXPECT_EQ (visiblePanels (e.deepPage), s.shown[2]) << i;
        EXPECT_EQ (e.easyView->isVisible(), s.view == ChannelEditor::View::easy) << i;
        EXPECT_EQ ((int) e.processor.parameters.state["uiNakyma"], s.easyFlag) << i;
        EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, s.width, s.height)) << i;
    }
}

// The rows of the pages that have panels span the canvas from x 18 to right, one under the other
// from y 135, 132 px high and 11 px apart (a plug-in with one row before DEEP leaves the second page
// empty); the DEEP row is deepHeight high (what is left of the canvas while it is hidden). A
// plug-in without DEEP has no DEEP panels.
inline void expectPageRows (const ChannelEditor& e, int right, int deepHeight)
{
    int y = 135;

    for (const auto* page : { &e.page1, &e.page2, &e.deepPage })
    {
        const bool deep = page == &e.deepPage;

        if (deep && ! e.deepRow)
        {
            EXPECT_TRUE (page->empty());
            continue;
        }

        if (page->empty())
            continue;

        const auto span = page->front()->getBounds().getUnion (page->back()->getBounds());
        EXPECT_EQ (span.getX(), 18) << y;
        EXPECT_NEAR (span.getRight(), right, 1) << y;
        EXPECT_EQ (span.getY(), y) << y;
        EXPECT_EQ (span.getHeight(), deep ? deepHeight : 132) << y;
        y += 132 + 11;
    }
}

// The help map's text for key; a key it lacks is a failure.
inline juce::String helpText (const HelpTexts& help, const juce::String& key)
{
    const auto found = help.find (key);

    if (found == help.end())
    {
        ADD_FAILURE() << "no help text for " << key;
        return {};
    }

    return juce::String::fromUTF8 (found->second);
}

// Every panel that the definition puts on the pages is there with all its knobs, has no choice
// row unless it names one, and it, its knobs, its switch and its choice buttons carry their own
// texts of the help map (so the kit's fallback for a switch is never needed). Returns the ids of
// the knobs.
inline std::set<juce::String> expectPageHelp (const ChannelEditor& e, const ChannelEditorDef& def)
{
    std::set<juce::String> knobIds;
    const auto panels = pagePanels (e);

    for (const auto& p : def.panels)
    {
        const auto found = std::find_if (panels.begin(), panels.end(), [&] (auto* m) { return m->title == p.title; });

        if (found == panels.end())
        {
            ADD_FAILURE() << "no panel " << p.title;
            continue;
        }

        auto& m = **found;
        EXPECT_EQ (m.knobs.size(), p.knobs.size()) << p.title;
        EXPECT_EQ (m.choiceRow != nullptr, p.choiceParam.isNotEmpty()) << p.title;
        EXPECT_EQ (m.getTooltip(), helpText (*def.help, "#" + p.title)) << p.title;

        if (m.choiceRow != nullptr)
        {
            for (auto& b : m.choiceRow->buttons)
                EXPECT_EQ (b->getTooltip(), helpText (*def.help, p.choiceParam)) << p.title;
        }

        for (auto& k : m.knobs)
        {
            EXPECT_EQ (k->getTooltip(), helpText (*def.help, k->paramId)) << k->paramId;
            knobIds.insert (k->paramId);
        }

        EXPECT_EQ (m.switchButton != nullptr, p.onParam.isNotEmpty()) << p.title;

        if (m.switchButton != nullptr)
        {
            EXPECT_EQ (m.switchButton->getTooltip(), helpText (*def.help, p.onParam)) << p.title;
        }
    }

    return knobIds;
}

// The header's buttons have tooltips; the SUPER EASY view's macro knobs show their macros' help and
// its small panels' knobs and switches the help map's texts.
inline void expectHeaderAndEasyViewTexts (ChannelEditor& e, const ChannelEditorDef& def)
{
    for (auto* b : { &e.meterSourceButton, &e.bypassButton, &e.deepButton, &e.easyButton })
        EXPECT_TRUE (b->getTooltip().isNotEmpty()) << b->getButtonText();

    ASSERT_EQ (e.easyView->knobs.size(), def.easyView.macros.size());

    for (size_t i = 0; i < e.easyView->knobs.size(); ++i)
        EXPECT_EQ (e.easyView->knobs[i]->getTooltip(), def.easyView.macros[i].help) << i;

    for (auto& m : e.easyView->extraModules)
    {
        for (auto& k : m->knobs)
            EXPECT_EQ (k->getTooltip(), helpText (*def.help, k->paramId)) << m->title;

        if (m->switchButton != nullptr)
        {
            EXPECT_EQ (m->switchButton->getTooltip(), helpText (*def.help, m->onParam)) << m->title;
        }
    }
}

// Every parameter of the processor is a knob (knobIds), a switch or a choice row on the pages,
// but those only the header shows.
inline void expectEveryParameterOnThePages (const ChannelEditor& e, const ChannelEditorDef& def,
                                            const std::set<juce::String>& knobIds,
                                            const std::set<juce::String>& headerOnly)
{
    for (auto* param : e.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        const bool shown = knobIds.count (id) > 0 || std::any_of (def.panels.begin(), def.panels.end(), [&] (auto& p) {
                               return p.onParam == id || p.choiceParam == id;
                           });
        EXPECT_EQ (shown, headerOnly.count (id) == 0) << id;
    }
}

// The input status a fresh held peak gives, as the timer takes it from the processor: nothing up to
// 1e-4 (and for no number), "IN LOW" below -18 dBFS, "IN OK" up to -0.3 dBFS, "IN HOT" above.
inline void expectInputStatusTable (ChannelEditor& e)
{
    struct Case { float held; int status; };
    const Case cases[] = { { 0.0f, -1 },         { 1e-4f, -1 }, { 1.1e-4f, 0 },        { 0.12589253f, 1 },
                           { 0.96605086f, 1 }, { 0.97f, 2 },  { std::nanf (""), -1 } };

    for (const auto& c : cases)
    {
        e.inputHold = 0.0f;
        e.holdTicks = 0;
        e.processor.inputPeakAll.store (c.held);
        e.timerCallback();
        EXPECT_EQ (e.inputStatus, c.status) << c.held;
        EXPECT_EQ (e.processor.inputPeakAll.load(), 0.0f);
    }

    e.inputHold = 0.0f;
    e.holdTicks = 0;
}

// One hot hit keeps "IN HOT" for 72 ticks (three seconds), then the status follows the level at once.
inline void expectHotHitHeldThreeSeconds (ChannelEditor& e)
{
    const auto tick = [&e] (float peak)
    {
        e.processor.inputPeakAll.store (peak);
        e.timerCallback();
        return e.inputStatus;
    };

    EXPECT_EQ (tick (0.99f), 2);

    for (int i = 1; i < 72; ++i)
        ASSERT_EQ (tick (0.05f), 2) << i;

    EXPECT_EQ (tick (0.05f), 0);
}

// The sync lamp's reading of the engine: the off state without Sync whatever the link does, "HUB"
// with the hub claim, else the analyser's state; " Ø" while the polarity is inverted. Leaves the
// claim flag clear.
inline void expectSyncLampReadsTheEngine (SyncLamp& lamp, SyncEngine& sync)
{
    struct Case { bool syncOn, hub; int analyser; float polarity; int state; const char* text; };
    const Case cases[] = { { false, true, 2, -1.0f, 0, "SYNC \xc3\x98" }, { true, true, 2, 1.0f, 3, "HUB" },
                           { true, false, 1, 1.0f, 1, "SYNC" },           { true, false, 2, -1.0f, 2, "SYNC \xc3\x98" },
                           { true, false, 0, 1.0f, 0, "SYNC" } };

    for (const auto& c : cases)
    {
        sync.syncOn.store (c.syncOn);
        sync.holdsHubClaim.store (c.hub);
        sync.analyser.state.store (c.analyser);
        sync.analyser.polarity.store (c.polarity);
        lamp.timerCallback();
        EXPECT_EQ (lamp.state, c.state) << c.syncOn << c.hub << c.analyser;
        EXPECT_EQ (lamp.flipped, c.polarity < 0.0f) << c.syncOn << c.hub << c.analyser;
        EXPECT_EQ (lamp.text(), juce::String::fromUTF8 (c.text)) << c.syncOn << c.hub << c.analyser;
    }

    sync.holdsHubClaim.store (false);
}

// How many hover rules each parameter id is the source of.
inline std::map<juce::String, int> hoverSources (const ChannelEditorDef& def)
{
    std::map<juce::String, int> sources;

    for (const auto& rule : def.hoverRules)
        ++sources[rule.source];

    return sources;
}

// One hovered knob and what it lights: knobs by parameter id, panels by title.
struct HoverCase
{
    const char* source;
    std::set<juce::String> knobs, panels;
};

// The knob ids and panel titles lit on the pages now.
inline std::pair<std::set<juce::String>, std::set<juce::String>> litOnPages (const ChannelEditor& e)
{
    std::set<juce::String> knobs, titles;

    for (auto* m : pagePanels (e))
    {
        if (m->highlighted)
            titles.insert (m->title);

        for (auto& k : m->knobs)
            if (k->highlighted)
                knobs.insert (k->paramId);
    }

    return { knobs, titles };
}

// Hovering the first knob of each case's source lights exactly its knobs and panels; leaving it
// puts every light out.
inline void expectHoverCases (const ChannelEditor& e, const std::vector<HoverCase>& cases)
{
    for (const auto& c : cases)
    {
        ParamKnob* knob = nullptr;

        for (auto* m : pagePanels (e))
            for (auto& k : m->knobs)
                if (knob == nullptr && k->paramId == c.source)
                    knob = k.get();

        ASSERT_NE (knob, nullptr) << c.source;
        ASSERT_TRUE (knob->onHover) << c.source;
        knob->onHover (c.source, true);
        EXPECT_EQ (litOnPages (e).first, c.knobs) << c.source;
        EXPECT_EQ (litOnPages (e).second, c.panels) << c.source;
        knob->onHover (c.source, false);
        EXPECT_TRUE (litOnPages (e).first.empty() && litOnPages (e).second.empty()) << c.source;
    }
}

// One macro of the SUPER EASY view at a position, and where that puts a target (plain units).
struct MacroCase
{
    size_t macro;
    float position;
    const char* id;
    float expected;
};

inline void expectMacroCases (ChannelEditor& e, const std::vector<MacroCase>& cases, float tolerance)
{
    auto& knobs = e.easyView->knobs;

    for (const auto& c : cases)
    {
        ASSERT_LT (c.macro, knobs.size());
        knobs[c.macro]->mapMacroValue (c.position);
        EXPECT_NEAR (e.processor.parameters.getRawParameterValue (c.id)->load(), c.expected, tolerance)
            << knobs[c.macro]->title << " at " << c.position << ": " << c.id;
    }
}

// Turning each macro switches its module on first. switches[i] is macro i's one switch; an empty
// one means the macro has none.
inline void expectMacrosSwitchTheirModulesOn (ChannelEditor& e, const std::vector<juce::String>& switches)
{
    auto& knobs = e.easyView->knobs;
    ASSERT_EQ (knobs.size(), switches.size());

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        if (switches[i].isEmpty())
        {
            EXPECT_TRUE (knobs[i]->switches.empty()) << knobs[i]->title;
            continue;
        }

        auto* on = e.processor.parameters.getParameter (switches[i]);
        ASSERT_NE (on, nullptr) << switches[i];
        on->setValueNotifyingHost (0.0f);
        knobs[i]->knob.setValue (knobs[i]->knob.getValue() > 0.5 ? 0.3 : 0.7, juce::sendNotificationSync);
        EXPECT_GT (on->getValue(), 0.5f) << knobs[i]->title;
        EXPECT_EQ (knobs[i]->switches.size(), 1u) << knobs[i]->title;
    }
}

// The satellite lamp watches the slot the audio thread takes from "satSlot": after a block at each
// Link it reads Link - 1. Prepares and releases the processor.
inline void expectSatelliteLampFollowsLink (ChannelEditor& e)
{
    auto& p = e.processor;
    auto* link = p.parameters.getParameter ("satSlot");
    ASSERT_NE (link, nullptr);
    ASSERT_NE (e.satelliteLamp, nullptr);

    p.setPlayConfigDetails (2, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (const auto& [slot, index] : { std::pair { 3.0f, 2 }, { 8.0f, 7 }, { 1.0f, 0 } })
    {
        link->setValueNotifyingHost (link->convertTo0to1 (slot));
        block.clear();
        p.processBlock (block, midi);
        EXPECT_EQ (e.satelliteLamp->slotSource(), index) << slot;
    }

    p.releaseResources();
}
