/*
 * Wires hover highlighting and tooltips into the suite's panels. asenna gathers the Module
 * pointers of the given pages and gives every knob an onHover callback carrying its panel's
 * colour. That callback calls highlightTargets, which walks the rules for the hovered id and
 * lights matching panels or knobs. lightPanel and lightKnob return early when nothing would
 * change. applyHelp looks up texts by parameter id, or by "#" plus a title, and sets the tooltips.
 */
#include "editor-kit/Hover.h"

namespace
{
const char* lookUp (const HelpTexts& help, const juce::String& key)
{
    const auto found = help.find (key);
    // nullptr means there is no text for key; callers then leave that tooltip as it is.
    return found != help.end() ? found->second : nullptr;
}

void lightPanel (Module& m, bool on, juce::Colour colour)
{
    // Turning on is skipped when the panel is already lit in this colour. Turning off is skipped
    // whenever it is already dark, whatever its colour.
    if (on ? (m.highlighted && m.highlightColour == colour) : ! m.highlighted)
        return;

    m.highlightColour = colour;
    m.highlighted = on;
    m.repaint();
}

void lightKnob (ParamKnob& k, bool on, juce::Colour colour)
{
    if (k.highlighted == on && (! on || k.highlightColour == colour))
        return;

    // The state is stored before the repaint. The parent repaints the knob's bounds grown by 8 px.
    k.highlightColour = colour;
    k.highlighted = on;

    // The glow is the panel's drawing around the knob.
    if (auto* panel = k.getParentComponent())
        panel->repaint (k.getBounds().expanded (8));
    else
        k.repaint();
}
} // namespace

void Vaikutukset::asenna (std::initializer_list<Page*> pages, std::vector<Vaikutus> newRules)
{
    rules = std::move (newRules);
    // Clearing first makes a second call replace the panel list rather than add to it.
    modules.clear();

    for (auto* page : pages)
        for (auto& m : *page)
            modules.push_back (m.get());

    for (auto* m : modules)
    {
        const auto colour = m->colour;

        // The lambda captures this, so this object must stay in place while knobs can hover.
        for (auto& knob : m->knobs)
            knob->onHover = [this, colour] (const juce::String& id, bool on) { highlightTargets (id, on, colour); };
    }
}

void Vaikutukset::highlightTargets (const juce::String& sourceId, bool on, juce::Colour colour)
{
    for (const auto& rule : rules)
    {
        if (rule.source != sourceId)
            continue;

        for (const auto& target : rule.targets)
        {
            // A target such as "#Filter" lights every panel titled Filter; any other target is a
            // parameter id.
            if (target.startsWithChar ('#'))
            {
                const auto title = target.substring (1);

                for (auto* m : modules)
                    if (m->title == title)
                        lightPanel (*m, on, colour);

                continue;
            }

            // Only the first knob of that parameter in each panel lights.
            for (auto* m : modules)
            {
                for (auto& knob : m->knobs)
                {
                    if (knob->paramId == target)
                    {
                        lightKnob (*knob, on, colour);
                        // break ends the search only within this panel; later panels are still
                        // searched.
                        break;
                    }
                }
            }
        }
    }
}

void applyHelp (Module& module, const HelpTexts& help)
{
    if (auto* text = lookUp (help, "#" + module.title))
        module.setTooltip (juce::String::fromUTF8 (text));

    for (auto& knob : module.knobs)
    {
        if (auto* text = lookUp (help, knob->paramId))
        {
            knob->setTooltip (juce::String::fromUTF8 (text));
            knob->slider.setTooltip (juce::String::fromUTF8 (text));
        }
    }

    if (module.switchButton != nullptr)
    {
        // A switch with no text of its own gets a generated sentence naming the panel.
        const auto* text = lookUp (help, module.onParam);
        module.switchButton->setTooltip (text != nullptr ? juce::String::fromUTF8 (text)
                                                         : "Switches the " + module.title + " module in or out.");
    }

    // All buttons of the row share the choice parameter's text. If there is none, they keep what
    // they had.
    if (module.choiceRow != nullptr)
        if (auto* text = lookUp (help, module.choiceParam))
            for (auto& button : module.choiceRow->buttons)
                button->setTooltip (juce::String::fromUTF8 (text));
}
