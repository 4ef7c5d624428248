#pragma once

#include "editor-kit/EasyDefinition.h"
#include "editor-kit/Module.h"
#include "editor-kit/NeonScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace easy
{
// One macro knob: moves several parameters at once along curves that pass through their defaults
// at the middle, and otherwise follows them to the position that best explains their values.
class MakroNuppi : public juce::Component, public juce::SettableTooltipClient
{
public:
    // One resolved target, in normalised values.
    struct BoundTarget
    {
        juce::RangedAudioParameter* param = nullptr;
        float fromNorm = 0.0f;
        float midNorm = 0.5f;
        float toNorm = 1.0f;
        bool direct = false;
        bool invert = false;

        // The target's value at macro position m, before clamping.
        float valueAt (float m) const noexcept;
    };

    MakroNuppi (juce::AudioProcessorValueTreeState& tree, const Makro& macro);
    ~MakroNuppi() override;

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Sets the knob to the position that best explains the targets' current values.
    void syncFromParameters();

    // The position the inverse search finds for the targets' current values.
    float bestPosition() const;

    // The user moved the knob: switches on, then the targets.
    void applyMacro();

    // Puts every target at its value for position m.
    void mapMacroValue (float m);

    // Every target back to its default, as a double-click does.
    void resetTargets();

    juce::String title, subtitle;
    std::vector<BoundTarget> targets;
    std::vector<juce::RangedAudioParameter*> switches;
    juce::Slider knob;
    bool dragging = false;

private:
    int knobHeight() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakroNuppi)
};

// The SUPER EASY view: the neon screen, the macro knobs on a paper panel and an optional bottom
// row of small module panels. Refreshes at 30 Hz while visible.
class Nakyma : public juce::Component, public juce::Timer
{
public:
    Nakyma (juce::AudioProcessorValueTreeState& tree, const Maaritys& def);
    ~Nakyma() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Adds a panel to the bottom row.
    void addExtraModule (std::unique_ptr<Module> module);

    // Knobs follow their parameters, the screen shows what a dragged knob moves.
    void refresh();

    std::function<float()> levelSource; // the level for the screen's pulse
    NeonRuutu screen;
    std::vector<std::unique_ptr<MakroNuppi>> knobs;
    std::vector<std::unique_ptr<Module>> extraModules;

private:
    int bottomRowHeight() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Nakyma)
};
} // namespace easy
