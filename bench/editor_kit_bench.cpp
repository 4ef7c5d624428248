// What the editor kit costs the message thread: the SUPER EASY view's 30 Hz refresh (seven macros
// of three targets, each searching 201 positions) and painting the pieces that repaint on timers.
// Compare the time per iteration with the frame period of its timer (33 ms at 30 Hz).

#include "editor-kit/EditorKit.h"
#include "tests/editor-kit/ParameterHost.h"

#include <benchmark/benchmark.h>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout benchLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < 21; ++i)
        layout.add (floatParam ("p" + juce::String (i), -12.0f, 12.0f, 0.0f));

    layout.add (boolParam ("on", true));
    return layout;
}

struct Setup
{
    juce::ScopedJuceInitialiser_GUI gui;
    ParameterHost host { benchLayout() };
    look::Modern look;
};

Setup& setup()
{
    static Setup s;
    return s;
}

easy::Maaritys sevenMacros()
{
    easy::Maaritys def;
    def.title = "Bench tone";

    for (int m = 0; m < 7; ++m)
    {
        easy::Makro macro { "Macro", "three targets", Palette::red, {}, "on", {}, {} };

        for (int t = 0; t < 3; ++t)
            macro.targets.push_back ({ "p" + juce::String (m * 3 + t), -12.0f, 12.0f, false, false });

        def.macros.push_back (macro);
    }

    def.lights.push_back ({ 0, "p0", { 1.0f, 0.5f }, 0.05f, "", { 0.0f, 1.0f }, "", "Texas" });
    return def;
}

void EasyViewRefresh (benchmark::State& state)
{
    auto& s = setup();
    easy::Nakyma view (s.host.parameters, sevenMacros());
    view.stopTimer();
    int i = 0;

    for (auto _ : state)
    {
        // Someone else moves a target every frame, so the knobs really search.
        s.host.param ("p" + juce::String (i % 21)).setValueNotifyingHost ((float) (i % 7) / 7.0f);
        view.refresh();
        ++i;
    }
}
BENCHMARK (EasyViewRefresh)->Unit (benchmark::kMicrosecond);

template <typename Component>
void paintLoop (benchmark::State& state, Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }
}

void MeterPaint (benchmark::State& state)
{
    VuMeter meter;
    meter.stopTimer();
    meter.setBounds (0, 0, 268, 62);
    meter.display[0] = meter.display[1] = 0.5f;
    meter.peak[0] = meter.peak[1] = 0.9f;
    paintLoop (state, meter);
}
BENCHMARK (MeterPaint)->Unit (benchmark::kMicrosecond);

void ModulePaint (benchmark::State& state)
{
    auto& s = setup();
    Module module (s.host.parameters, "Tone", Palette::blue, Palette::blue, "on",
                   { { "p0", "A", "" }, { "p1", "B", "nasa" }, { "p2", "C", "" } }, "");
    module.setLookAndFeel (&s.look);
    module.setBounds (0, 0, 300, 132);
    paintLoop (state, module);
    module.setLookAndFeel (nullptr);
}
BENCHMARK (ModulePaint)->Unit (benchmark::kMicrosecond);

void NeonScreenPaint (benchmark::State& state)
{
    auto& s = setup();
    easy::NeonRuutu screen (s.host.parameters, sevenMacros());
    screen.setBounds (0, 0, 300, 275);

    if (state.range (0) == 1) // the close-up of a light instead of the logo
    {
        s.host.param ("p0").setValueNotifyingHost (0.9f);
        screen.focus (0);
        screen.fade = 1.0f;
    }

    paintLoop (state, screen);
}
BENCHMARK (NeonScreenPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
