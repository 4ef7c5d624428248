#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// The header lamp of the stereo centring: "CENTER" with a dim dot while it has no usable
// reference, amber while it listens and green once the left-right lag is locked.
class CenterLamp : public juce::Component, public juce::Timer
{
public:
    // The source returns the centring analyser's state: 0 no usable reference, 1 listening, 2 locked.
    explicit CenterLamp (std::function<int32_t()> stateSource);
    ~CenterLamp() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    std::function<int32_t()> stateSource;
    int32_t shownState = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenterLamp)
};
