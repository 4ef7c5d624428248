#pragma once

#include "plugins/frame/ChannelEditor.h"

class BusProcessor;

// The drum bus's editor: the channel-editor frame with the bus's two rows, hover rules, help texts
// and SUPER EASY view, the SQUASH bar under the meter and the BD THRU readout of the kick
// separator. No DEEP row and no link lamps; both views have the same size.
class BusEditor : public ChannelEditor
{
public:
    explicit BusEditor (BusProcessor& processor);
    ~BusEditor() override;

    // Everything the frame shows for the bus; the sources read the given processor.
    static ChannelEditorDef definition (BusProcessor& processor);

    // Tooltips by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& helpTexts();

    // The frame's polls, then the separator's state for the readout.
    void timerCallback() override;

    // The readout's state: 0 while "bdThru" is Off whatever the separator reports, else the
    // separator's (1 kick heard, 2 removing).
    int32_t bdThruState() const noexcept;

    // "BD THRU", and while removing the kick's level left in the bus: "BD THRU 10 dB".
    static juce::String bdThruText (int32_t state, float depthDb);

    // The readout's box in canvas coordinates: left of the buttons, centred on the header strip.
    juce::Rectangle<float> bdThruBox() const;

    void paintBdThru (juce::Graphics& g);

    BusProcessor& bus;
    const std::atomic<float>& bdThruValue; // "bdThru", looked up once rather than on every tick
    int32_t shownBdThruState = 0;
    float shownBdThruDepth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusEditor)
};
