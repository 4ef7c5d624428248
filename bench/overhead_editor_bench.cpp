// What the overhead/room's editor costs the message thread beyond the frame the tom's editor
// measures: its 24 Hz poll with two bars, two link dots and the role watch, a tick on which the
// role flipped (every panel takes the other role's help texts), and a Room click (the role and
// its 20 starting settings, each a host gesture). Compare with the 42 ms tick of the timer.

#include "plugins/overhead-room/OverheadEditor.h"
#include "plugins/overhead-room/OverheadProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Bench
{
    juce::ScopedJuceInitialiser_GUI gui;
    OverheadProcessor processor;
    std::unique_ptr<OverheadEditor> editor { dynamic_cast<OverheadEditor*> (processor.createEditor()) };
};

Bench& bench()
{
    static Bench b;
    return b;
}

void PollWithBarsAndDots (benchmark::State& state)
{
    auto& b = bench();
    int i = 0;

    for (auto _ : state)
    {
        b.processor.kansasBand.reductionDb.store ((float) (i % 12));
        b.processor.snareDuck.publishedDb.store ((float) (i % 7));
        b.processor.snareLinked.store (i % 5 == 0);
        b.editor->timerCallback();
        ++i;
    }
}
BENCHMARK (PollWithBarsAndDots)->Unit (benchmark::kMicrosecond);

void RoleFlipTick (benchmark::State& state)
{
    auto& b = bench();
    auto* role = b.processor.parameters.getParameter ("role");
    float next = 1.0f;

    for (auto _ : state)
    {
        role->setValueNotifyingHost (next);
        b.editor->timerCallback();
        next = 1.0f - next;
    }
}
BENCHMARK (RoleFlipTick)->Unit (benchmark::kMicrosecond);

void RoleClick (benchmark::State& state)
{
    auto& b = bench();
    auto& row = *b.editor->page1.front()->choiceRow;
    int next = 1;

    for (auto _ : state)
    {
        row.choose (next);
        next = 1 - next;
    }
}
BENCHMARK (RoleClick)->Unit (benchmark::kMicrosecond);
} // namespace
