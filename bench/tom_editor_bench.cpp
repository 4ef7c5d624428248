// What the tom's editor costs the message thread: opening it, its 24 Hz poll, a full paint of the
// window (a view switch) and the small repaint of the gate bar that the poll asks for. Compare the
// poll and the bar with the 42 ms tick of the editor's timer.

#include "plugins/tom/TomEditor.h"
#include "plugins/tom/TomProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Setup
{
    juce::ScopedJuceInitialiser_GUI gui;
    TomProcessor processor;
};

Setup& setup()
{
    static Setup s;
    return s;
}

std::unique_ptr<TomEditor> openEditor()
{
    return std::unique_ptr<TomEditor> (dynamic_cast<TomEditor*> (setup().processor.createEditor()));
}

void OpenAndClose (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (openEditor());
}
BENCHMARK (OpenAndClose)->Unit (benchmark::kMillisecond);

void Poll (benchmark::State& state)
{
    auto editor = openEditor();
    auto& p = setup().processor;
    int i = 0;

    for (auto _ : state)
    {
        // A hit every 24 ticks and a gate that keeps moving: status and bar both change.
        p.inputPeakAll.store (i % 24 == 0 ? 0.99f : 0.0f);
        p.gate.meter.store (-(float) (i % 40));
        editor->timerCallback();
        ++i;
    }
}
BENCHMARK (Poll)->Unit (benchmark::kMicrosecond);

void Paint (benchmark::State& state)
{
    auto editor = openEditor();
    editor->showView (state.range (0) == 0 ? ChannelEditor::View::normal : ChannelEditor::View::easy);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    const auto gateArea = editor->stripBox().expanded (60.0f, 4.0f).getSmallestIntegerContainer();

    for (auto _ : state)
    {
        juce::Graphics g (image);

        if (state.range (1) != 0)
            g.reduceClipRegion (gateArea);

        editor->paintEntireComponent (g, false);
    }
}
// {normal view, SUPER EASY} x {whole window, the gate bar's area}
BENCHMARK (Paint)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Unit (benchmark::kMicrosecond);
} // namespace
