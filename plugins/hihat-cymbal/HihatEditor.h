#pragma once

#include "plugins/frame/ChannelEditor.h"

class HihatProcessor;

// The hi-hat/cymbal's editor: the channel-editor frame with its panels, hover rules, help texts,
// SUPER EASY view, the GLUE and snare-duck bars with the snare-link dot, and the "TX" lamp of the
// slot it sends on.
class HihatEditor : public ChannelEditor
{
public:
    explicit HihatEditor (HihatProcessor& processor);
    ~HihatEditor() override;

    // Everything the frame shows for the hi-hat; the sources read the given processor.
    static ChannelEditorDef definition (HihatProcessor& processor);

    // Tooltips by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& helpTexts();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HihatEditor)
};
