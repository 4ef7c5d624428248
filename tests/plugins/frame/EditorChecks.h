#pragma once

#include "plugins/frame/ChannelEditor.h"

#include <set>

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
        check ("light", light.param, false);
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
