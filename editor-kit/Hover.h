#pragma once

#include "editor-kit/Module.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

// One influence rule: hovering the knob of source lights the targets, each a parameter id (that
// knob) or "#" followed by a panel title (the whole panel).
struct Vaikutus
{
    juce::String source;
    std::vector<juce::String> targets;
};

// An editor's hover rules over its panels. The panels must outlive it.
class Vaikutukset
{
public:
    using Page = std::vector<std::unique_ptr<Module>>;

    // Keeps the rules and wires every knob of every page to them; once, after the panels exist.
    void asenna (std::initializer_list<Page*> pages, std::vector<Vaikutus> newRules);

    // Lights (or clears) every target of every rule of sourceId in colour.
    void highlightTargets (const juce::String& sourceId, bool on, juce::Colour colour);

    std::vector<Module*> modules;
    std::vector<Vaikutus> rules;
};

// Help texts: parameter id, or "#" followed by a panel title, to UTF-8 text.
using HelpTexts = std::map<juce::String, const char*>;

// Sets the tooltips of a panel, its knobs, its switch and its choice buttons.
void applyHelp (Module& module, const HelpTexts& help);
