#pragma once

#include "plugins/frame/ChannelEditor.h"

class HalvoSnareProcessor;

// The snare top's editor: the channel-editor frame with the snare's panels, hover rules, help texts
// and SUPER EASY view, the LIMITER bar under the meter, the "RX" lamp and the sync lamp, which reads
// "HUB" while this snare is the link's time reference.
class HalvoSnareEditor : public ChannelEditor
{
public:
    explicit HalvoSnareEditor (HalvoSnareProcessor& processor);
    ~HalvoSnareEditor() override;

    // Everything the frame shows for the snare; the sources read the given processor.
    static ChannelEditorDef definition (HalvoSnareProcessor& processor);

    // Tooltips by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& helpTexts();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvoSnareEditor)
};
