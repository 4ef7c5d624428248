#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// One knob of a panel. Styles: "" paper knob, "nasa" starfield knob, "flag" flag slider, "slot" a
// paper knob whose digits show the parameter's own value instead of its 0 to 10 position.
struct ParamDef
{
    juce::String id;
    juce::String label;
    juce::String style;
};

// A knob (or flag slider) bound to one float parameter, with its digits and caption. Resting on
// it for 350 ms, or pressing it, raises onHover; leaving it (or releasing a drag outside) clears it.
class ParamKnob : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    ParamKnob (juce::AudioProcessorValueTreeState& apvts, const ParamDef& def, juce::Colour colour);
    ~ParamKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The digits shown under the knob.
    int displayedValue();

    // The room its caption may take: the knob's width less a 2 px margin a side.
    float captionWidth() const;

    std::function<void (const juce::String& parameterId, bool on)> onHover;
    juce::String label;
    juce::String paramId;
    bool isFlag = false;
    bool isSlot = false;
    bool pressed = false;
    bool hoverActive = false;
    bool highlighted = false;
    juce::Colour highlightColour;
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void setHover (bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamKnob)
};

// Connected buttons, one per choice of a choice parameter. A pick is one complete host gesture.
class ChoiceRow : public juce::Component
{
public:
    ChoiceRow (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, juce::Colour colour);
    ~ChoiceRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The user picked choice i.
    void choose (int index);

    // The parameter moved (host, automation or a pick): lights the button of that choice.
    void select (float value);

    juce::String name;
    std::function<void (int choiceIndex)> onChange;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceRow)
};

// One processing module's panel: dot, title, optional "IN" switch, optional choice row, knobs.
class Module : public juce::Component, public juce::SettableTooltipClient
{
public:
    Module (juce::AudioProcessorValueTreeState& apvts, juce::String title, juce::Colour colour,
            juce::Colour knobColour, juce::StringRef onParam, const std::vector<ParamDef>& defs,
            juce::StringRef choiceParam);
    ~Module() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String title;
    juce::String onParam;
    juce::String choiceParam;
    juce::Colour colour;
    juce::Colour highlightColour;
    bool highlighted = false;
    float extraWeight = 0.0f; // added to its share of a row
    std::vector<std::unique_ptr<ParamKnob>> knobs;
    std::unique_ptr<ChoiceRow> choiceRow;
    std::unique_ptr<juce::ToggleButton> switchButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> switchAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Module)
};

// The kit's panel background (soft shadow, paper, grain, outline) around panel rectangle p.
void paintSoftShadow (juce::Graphics& g, juce::Rectangle<float> p);
void paintPanelBackground (juce::Graphics& g, juce::Rectangle<float> p);
