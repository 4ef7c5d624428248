#pragma once

// Checks that every channel editor's tests make the same way, each on its own plug-in's numbers.

#include "tests/plugins/frame/EditorChecks.h"

#include <gtest/gtest.h>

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

// The rows of pages 1, 2 and 3 span the canvas from x 18 to right, 132 px high from y 135, 278 and
// 421; the DEEP row is deepHeight high (what is left of the canvas while it is hidden), unless the
// plug-in has none.
inline void expectPageRows (const ChannelEditor& e, int right, int deepHeight)
{
    struct Row { const ChannelEditor::Page* page; int y, h; };
    const Row rows[] = { { &e.page1, 135, 132 }, { &e.page2, 278, 132 }, { &e.deepPage, 421, deepHeight } };

    for (const auto& r : rows)
    {
        if (r.page == &e.deepPage && ! e.deepRow)
        {
            EXPECT_TRUE (r.page->empty());
            continue;
        }

        const auto span = r.page->front()->getBounds().getUnion (r.page->back()->getBounds());
        EXPECT_EQ (span.getX(), 18) << r.y;
        EXPECT_NEAR (span.getRight(), right, 1) << r.y;
        EXPECT_EQ (span.getY(), r.y) << r.y;
        EXPECT_EQ (span.getHeight(), r.h) << r.y;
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
// row unless it names one, and it, its knobs and its switch carry their own texts of the help map
// (so the kit's fallback for a switch is never needed). Returns the ids of the knobs.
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
