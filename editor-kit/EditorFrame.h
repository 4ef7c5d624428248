#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class Module;

// The one drawing surface of an editor: it carries every panel, button, meter and lamp at the
// editor's base size and is scaled as a whole to the window.
class Kangas : public juce::Component
{
public:
    ~Kangas() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (juce::Graphics&)> onPaint;
    std::function<void()> onResized;
};

// The frame every editor of the suite derives from: it paints the paper background over its whole
// area and leaves everything else to its canvas.
class KitEditor : public juce::AudioProcessorEditor
{
public:
    using juce::AudioProcessorEditor::AudioProcessorEditor;

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override {}
};

// Paper gradient with the grain tiled over it.
void paintBackground (juce::Graphics& g, juce::Rectangle<float> area);

// The embedded logo and signature, deciphered once per program.
const juce::MemoryBlock& logoImage();
const juce::MemoryBlock& signatureImage();

// The decoded pictures (invalid when a resource does not decode).
const juce::Image& logoPicture();
const juce::Image& signaturePicture();

// The header's logo silhouette and plug-in title.
void paintTitleBlock (juce::Graphics& g, const char* title, juce::Rectangle<float> area);

// The "DESIGN BY" badge with the signature, right-aligned and vertically centred in area.
void paintDesignBadge (juce::Graphics& g, juce::Rectangle<float> area);

// A panel's share of a module row.
float moduleWeight (const Module& module);

// The panels of a page, not owned.
std::vector<Module*> modulePointers (const std::vector<std::unique_ptr<Module>>& modules);

// Places the modules left to right from x, sharing free pixels by weight, 11 px apart.
void placeModulesByWeight (const std::vector<Module*>& modules, float x, float free, int top, int height);

// Places the modules side by side over the area, widths by weight, 11 px apart.
void layoutModuleRow (juce::Rectangle<int> area, const std::vector<Module*>& modules);
void layoutModuleRow (juce::Rectangle<int> area, const std::vector<std::unique_ptr<Module>>& modules);

// The editor settings kept in the processor's state: the SUPER EASY view ("uiNakyma") and the
// window scale ("uiSkaala"). Writes happen only on a real change, so a redraw never dirties a project.
bool readEasyView (const juce::ValueTree& state);
void writeEasyView (juce::ValueTree state, bool easy);
float readScale (const juce::ValueTree& state);
void writeScale (juce::ValueTree state, float scale);
