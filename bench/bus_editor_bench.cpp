// What the drum bus's editor costs the message thread beyond the frame the tom's editor measures:
// its 24 Hz poll with the SQUASH bar and the BD THRU readout both moving, and the readout's own
// repaint. Compare with the 42 ms tick of the timer.

#include "plugins/drum-bus/BusEditor.h"
#include "plugins/drum-bus/BusProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Bench
{
    juce::ScopedJuceInitialiser_GUI gui;
    BusProcessor processor;
    std::unique_ptr<BusEditor> editor { dynamic_cast<BusEditor*> (processor.createEditor()) };

    Bench()
    {
        auto* bdThru = processor.parameters.getParameter ("bdThru");
        bdThru->setValueNotifyingHost (1.0f);
        editor->showView (ChannelEditor::View::normal);
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

void PollWithBarAndReadout (benchmark::State& state)
{
    auto& b = bench();
    int i = 0;

    for (auto _ : state)
    {
        b.processor.squash.reductionDb.store ((float) (i % 20));
        b.processor.separator.publishedState.store (i % 3);
        b.processor.separator.publishedDepthDb.store (-(float) (i % 30));
        b.editor->timerCallback();
        ++i;
    }
}
BENCHMARK (PollWithBarAndReadout)->Unit (benchmark::kMicrosecond);

void ReadoutRepaint (benchmark::State& state)
{
    auto& b = bench();
    auto& e = *b.editor;
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    const auto area = e.bdThruBox().expanded (4.0f).getSmallestIntegerContainer();
    e.shownBdThruState = 2;
    e.shownBdThruDepth = -12.0f;

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        e.paintEntireComponent (g, false);
    }
}
BENCHMARK (ReadoutRepaint)->Unit (benchmark::kMicrosecond);
} // namespace
