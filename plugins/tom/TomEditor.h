#pragma once

#include "plugins/frame/ChannelEditor.h"

class TomProcessor;

// The tom's editor: the channel-editor frame with the tom's panels, hover rules, help texts and
// SUPER EASY view.
class TomEditor : public ChannelEditor
{
public:
    explicit TomEditor (TomProcessor& processor);
    ~TomEditor() override;

    // Everything the frame shows for the tom; the sources read the given processor.
    static ChannelEditorDef definition (TomProcessor& processor);

    // Tooltips by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& helpTexts();
};
