#pragma once

#include "editor-kit/EditorKit.h"
#include "plugins/frame/DrumProcessor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SyncEngine;

// One module panel of an editor page (or of the SUPER EASY view's bottom row).
struct PanelDef
{
    int page = 1; // 1 first row, 2 second row, anything else the DEEP row
    juce::String title;
    juce::Colour colour; // the panel's and its knobs'
    juce::String onParam;
    std::vector<ParamDef> knobs;
    juce::String choiceParam;
    float extraWeight = 0.0f; // a page panel's share of its row beyond the kit's weight
};

// One reduction bar under the meter. The value is in dB; fullScaleDb is the value that fills the
// bar, and its sign says which way the value moves away from 0 (a gate's gain goes negative, a
// reported depth positive). Within 0.05 dB of 0 the bar shows only its track.
struct HeaderBar
{
    juce::Colour colour;
    float fullScaleDb = -40.0f;
    float repaintStepDb = 0.1f; // a smaller change is not worth a repaint
    std::function<float()> source;
};

// The strip of one or two bars under the meter, its label left of it and the link dots after a
// second bar.
struct HeaderStrip
{
    juce::String label;
    int labelWidth = 38;
    int repaintMargin = 60; // left and right of the strip: covers the label and the dots
    std::vector<HeaderBar> bars;
    std::vector<std::function<bool()>> dots;
};

// A lamp of the plug-in's own in the header, right to left after the satellite and sync lamps.
struct HeaderLamp
{
    std::unique_ptr<juce::Component> lamp;
    int width = 84;
};

// One of the things a plug-in can be, picked by a choice parameter (the overhead/room's "role"):
// it has its own header title and help texts.
struct EditorRole
{
    juce::String title;
    const HelpTexts* help = nullptr;
};

// What one plug-in's channel editor shows; the frame does the rest.
struct ChannelEditorDef
{
    juce::String title; // the header's, e.g. "TOM CHANNEL"
    juce::Point<int> normalSize, deepSize, easySize { 1356, 468 };
    std::vector<PanelDef> panels;      // in creation order
    bool deepRow = true;               // false: no DEEP button, and the normal view is the only one
    std::vector<Vaikutus> hoverRules;  // over all pages
    const HelpTexts* help = nullptr;
    easy::Maaritys easyView;
    std::vector<PanelDef> easyPanels;  // the SUPER EASY view's bottom row
    HeaderStrip strip;
    juce::String satelliteLabel;       // "RX" or "TX"; empty: no satellite lamp
    std::function<int32_t()> satelliteSlot;
    const SyncEngine* sync = nullptr;  // null: no sync lamp
    std::vector<HeaderLamp> lamps;     // further lamps of the plug-in's own

    // With roles, the choice parameter roleParam picks the title and the help texts of every panel
    // (title and help above are then unused), and the editor follows it within one timer tick.
    juce::String roleParam;
    std::vector<EditorRole> roles;
};

// The header of a channel that receives a satellite and follows the hub: its gate's reduction in
// the "GATE" bar, the "RX" lamp on the slot the audio thread reads, and the sync lamp.
void showGateAndReceiverLamps (ChannelEditorDef& def, const std::atomic<float>& gateReduction,
                               const std::atomic<int32_t>& satSlotIndex, const SyncEngine& sync);

// The editor frame of the suite's channel plug-ins: a header with title, input status, level meter
// and its OUT/IN switch, BYPASS, SUPER EASY and DEEP, the link lamps and the reduction bars; two
// rows of module panels with a third DEEP row; and the SUPER EASY view. Everything sits on one
// canvas at the view's base size, scaled as a whole to the window. An editor hands it its
// ChannelEditorDef.
class ChannelEditor : public KitEditor, private juce::Timer
{
public:
    using Page = std::vector<std::unique_ptr<Module>>;
    enum class View { normal, deep, easy };

    ChannelEditor (DrumProcessor& processor, ChannelEditorDef def);
    ~ChannelEditor() override;

    void resized() override;
    void timerCallback() override;

    // Builds a panel on the canvas and files it under its page.
    Module& addModule (int page, const juce::String& title, juce::Colour colour, juce::StringRef onParam,
                       const std::vector<ParamDef>& knobs, juce::StringRef choiceParam);

    // Places every child of the canvas in base coordinates.
    virtual void layoutHeader();
    void paintHeader (juce::Graphics& g);

    // Between the SUPER EASY view and the normal view (whose DEEP row follows deepButton).
    void setEasyView (bool easy);
    void showView (View view);
    View currentView() const;

    // Base size, resize limits, aspect and window size of the current view at the current zoom.
    void updateSize();

    // The zoom stored with the project; a value that is no finite number reads as 1.
    float storedScale() const;

    // The role the parameter picks now (0 without roles), and the one the editor shows.
    int32_t currentRole() const;
    int32_t shownRole() const noexcept { return roleShown; }

    // Every panel of the pages and the SUPER EASY view takes the help texts.
    void applyHelpTexts (const HelpTexts& help);

    // The input status of a held peak: -1 none, 0 "IN LOW", 1 "IN OK", 2 "IN HOT".
    static int32_t inputStatusOf (float heldPeak) noexcept;
    // How much of a bar of width w a value fills; 0 shows the track only.
    static float barFill (const HeaderBar& bar, float valueDb, float width) noexcept;

    // Header geometry in canvas coordinates, as painted.
    juce::Rectangle<int> titleBox() const;
    juce::Rectangle<int> statusBox() const;
    juce::Rectangle<float> stripBox() const;
    juce::Rectangle<float> barBox (size_t index) const;

    DrumProcessor& processor;
    look::Modern lookAndFeel;
    Kangas canvas;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::ToggleButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    int32_t baseWidth = 0, baseHeight = 0;
    float inputHold = 0.0f;
    int32_t holdTicks = 0;
    int32_t inputStatus = -1;
    VuMeter meter;
    Page page1, page2, deepPage;
    juce::ToggleButton deepButton, meterSourceButton, easyButton;
    std::unique_ptr<easy::Nakyma> easyView;
    std::unique_ptr<SatelliteLamp> satelliteLamp;
    std::unique_ptr<SyncLamp> syncLamp;
    std::vector<HeaderLamp> lamps;
    Vaikutukset vaikutukset;
    std::vector<float> shownBars; // the bar values at their last repaint
    std::vector<bool> shownDots;

    juce::String title;
    juce::Point<int> normalSize, deepSize, easySize;
    HeaderStrip strip;
    std::vector<EditorRole> roles;
    const bool deepRow;

private:
    void meterSourceClicked();
    void showRole (int32_t role);
    juce::Rectangle<int> buttonUnion() const;

    juce::RangedAudioParameter* roleParameter = nullptr;
    int32_t roleShown = 0;

    bool sizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelEditor)
};
