#pragma once

#include "plugins/frame/ChannelEditor.h"
#include "plugins/overhead-room/CenterLamp.h"

#include <vector>

class OverheadProcessor;

// The overhead/room's editor: the channel-editor frame with its panels, hover rules, SUPER EASY
// view and the Center lamp. The "role" parameter picks the header title and the help texts; a
// click on a role button also puts that role's starting settings on the knobs.
class OverheadEditor : public ChannelEditor
{
public:
    explicit OverheadEditor (OverheadProcessor& processor);
    ~OverheadEditor() override;

    // Everything the frame shows; the sources read the given processor.
    static ChannelEditorDef definition (OverheadProcessor& processor);

    // Tooltips per role, by parameter id or "#" + panel title; built once per loaded bundle.
    static const HelpTexts& overheadHelpTexts();
    static const HelpTexts& roomHelpTexts();

    // The Room starting settings, in the parameters' own units, in the order they are applied.
    struct PresetValue
    {
        const char* id;
        float value;
    };

    static const std::vector<PresetValue>& roomPresetTable();

    // After a click on a role button (the role itself is already set): Room (1) puts the table's
    // values, any other choice the same parameters' defaults; one host gesture per parameter.
    void applyRolePreset (int choice);

    CenterLamp* centerLamp = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverheadEditor)
};
