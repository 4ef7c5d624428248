#pragma once

#include "plugins/frame/ChannelEditor.h"

class KickProcessor;

// The kick's editor: the channel-editor frame with the kick's panels, hover rules, help texts and
// SUPER EASY view.
class KickEditor : public ChannelEditor
{
public:
    explicit KickEditor (KickProcessor& processor);
    ~KickEditor() override;

    // Everything the frame shows for the kick; the sources read the given processor.
    static ChannelEditorDef definition (KickProcessor& processor);

    // Tooltips by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& helpTexts();
};
