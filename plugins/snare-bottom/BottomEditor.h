#pragma once

#include "plugins/frame/ChannelEditor.h"

class BottomProcessor;

// The snare bottom's editor: the channel-editor frame with one row of panels and the DEEP row, the
// polarity switch "Ø" among the header's buttons, the GATE bar, and the bottom's hover rules, help
// texts and SUPER EASY view.
class BottomEditor : public ChannelEditor
{
public:
    explicit BottomEditor (BottomProcessor& processor);
    ~BottomEditor() override;

    // Everything the frame shows for the snare bottom; the sources read the given processor.
    static ChannelEditorDef definition (BottomProcessor& processor);

    // Tooltips by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& helpTexts();

    // The header's "Ø", bound to "polarity".
    juce::ToggleButton& polarityButton() { return headerSwitches.front()->button; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomEditor)
};
