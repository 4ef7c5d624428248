#pragma once

#include "editor-kit/EasyDefinition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace easy
{
// A state outline sampled at 97 points across its width: the upper and lower edge (0 at the top,
// 1 at the bottom of the outline's box) and height over width.
struct OutlineSamples
{
    std::vector<float> bottomEdge;
    std::vector<float> topEdge;
    float aspect = 1.0f;
};

// The outline of a state (upper-case name), fitted into area; empty for a name without a table.
juce::Path stateOutlinePath (const juce::String& name, juce::Rectangle<float> area);

// The sampled outline of a state, computed once per program.
const OutlineSamples& outlineSamples (const juce::String& name);

// The dark screen of the SUPER EASY view: at rest the logo as a neon sign pulsing with the level;
// when a light's parameter moves, for 1.8 s a close-up of that light.
class NeonRuutu : public juce::Component
{
public:
    struct LightState : Valo
    {
        juce::RangedAudioParameter* paramObject = nullptr;
        juce::RangedAudioParameter* param2Object = nullptr;
        juce::RangedAudioParameter* onParamObject = nullptr;
        float value = 0.0f; // the last value seen
    };

    NeonRuutu (juce::AudioProcessorValueTreeState& tree, const Maaritys& def);
    ~NeonRuutu() override;

    void paint (juce::Graphics& g) override;

    // Shows the close-up of light index for 54 ticks.
    void focus (int index);

    // One 30 Hz step with the current level; true when it repainted.
    bool update (float level);

    juce::String title;
    std::vector<LightState> lights;
    juce::Image logoMask;
    juce::Image logoGlow; // logoMask stretched to full size once, so a repaint only blends it
    int32_t focusIndex = -1;
    int32_t focusTicks = 0;
    float fade = 0.0f;  // 0 overview, 1 close-up
    float pulse = 0.0f; // 0..1
    float paintedPulse = 0.0f;
    float smoothedLevel = 0.0f;
    bool dirty = false;

private:
    static float lightValue (const LightState& light);
    void paintOverview (juce::Graphics& g, juce::Rectangle<float> s, juce::Rectangle<float> inner, float alpha);
    void paintLight (juce::Graphics& g, const LightState& light, juce::Rectangle<float> inner, float alpha);
    // The glow of the logo: a blurred half-resolution mask, stretched to lw + 52 by lh + 52.
    const juce::Image& neonLogoMask (float lw, float lh);
};
} // namespace easy
