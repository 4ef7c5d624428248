#pragma once

#include "plugins/frame/ChannelEditor.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

// What an editor's definition names that its processor does not have: parameter ids of panels,
// hover rules, macros, lights and help keys, and panel titles of "#" keys. Empty when it all exists.
inline juce::StringArray unknownReferences (const ChannelEditorDef& def, juce::AudioProcessorValueTreeState& tree)
{
    juce::StringArray unknown;
    std::set<juce::String> titles;

    for (const auto* panels : { &def.panels, &def.easyPanels })
        for (const auto& panel : *panels)
            titles.insert (panel.title);

    const auto check = [&] (const juce::String& where, const juce::String& id, bool optional)
    {
        if (id.isEmpty())
        {
            if (! optional)
                unknown.add (where + ": empty id");
            return;
        }

        const bool known = id.startsWithChar ('#') ? titles.count (id.substring (1)) > 0
                                                   : tree.getParameter (id) != nullptr;
        if (! known)
            unknown.add (where + ": " + id);
    };

    for (const auto* panels : { &def.panels, &def.easyPanels })
    {
        for (const auto& panel : *panels)
        {
            check ("panel " + panel.title, panel.onParam, true);
            check ("panel " + panel.title, panel.choiceParam, true);

            for (const auto& knob : panel.knobs)
                check ("panel " + panel.title, knob.id, false);
        }
    }

    for (const auto& rule : def.hoverRules)
    {
        check ("hover", rule.source, false);

        for (const auto& target : rule.targets)
            check ("hover " + rule.source, target, false);
    }

    for (const auto& macro : def.easyView.macros)
    {
        check ("macro " + macro.title, macro.onParam, true);
        check ("macro " + macro.title, macro.onParam2, true);

        for (const auto& target : macro.targets)
            check ("macro " + macro.title, target.param, false);
    }

    for (const auto& light : def.easyView.lights)
    {
        check ("light", light.param, true); // a light without one is carried but never drawn
        check ("light", light.param2, true);
        check ("light", light.onParam, true);
    }

    if (def.help != nullptr)
        for (const auto& [key, text] : *def.help)
            check ("help", key, false);

    return unknown;
}

// A click on a header switch: it flips, then its onClick runs.
inline void clickSwitch (juce::Button& button)
{
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

// The panels of an editor's three pages, in page order.
inline std::vector<Module*> pagePanels (const ChannelEditor& editor)
{
    std::vector<Module*> panels;

    for (const auto* page : { &editor.page1, &editor.page2, &editor.deepPage })
        for (const auto& m : *page)
            panels.push_back (m.get());

    return panels;
}

inline int visiblePanels (const ChannelEditor::Page& page)
{
    return (int) std::count_if (page.begin(), page.end(), [] (const auto& m) { return m->isVisible(); });
}

// A plug-in's channel editor on a fresh processor of its own, with look-ups into its pages.
template <typename Processor, typename Editor>
struct EditorOnProcessor
{
    Processor processor;
    std::unique_ptr<Editor> editor;

    Editor& open()
    {
        editor.reset (dynamic_cast<Editor*> (processor.createEditor()));
        return *editor;
    }

    juce::ValueTree state() { return processor.parameters.state; }

    // A parameter's plain value, read and set as the host would.
    float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void setValue (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // The page panel of that title, or the first knob of that parameter; null when there is none.
    Module* panel (const juce::String& title) const
    {
        for (auto* m : pagePanels (*editor))
            if (m->title == title)
                return m;

        return nullptr;
    }

    ParamKnob* knob (const juce::String& id) const
    {
        for (auto* m : pagePanels (*editor))
            for (auto& k : m->knobs)
                if (k->paramId == id)
                    return k.get();

        return nullptr;
    }
};
