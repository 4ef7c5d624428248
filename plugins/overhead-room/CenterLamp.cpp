/*
 * Polls the centring state ten times a second through the supplied function and repaints only when
 * the value changes. paint draws the dot amber at 1, green at 2 and unlit otherwise, with muted
 * text at 0 or below.
 */
#include "plugins/overhead-room/CenterLamp.h"

#include "editor-kit/Meters.h"
#include "editor-kit/Palette.h"

CenterLamp::CenterLamp (std::function<int32_t()> source) : stateSource (std::move (source))
{
    startTimerHz (10);
}

CenterLamp::~CenterLamp() = default;

void CenterLamp::timerCallback()
{
    // A lamp not yet wired stays dim instead of throwing from a timer.
    const int32_t state = stateSource ? stateSource() : 0;

    if (state != shownState)
    {
        shownState = state;
        repaint();
    }
}

void CenterLamp::paint (juce::Graphics& g)
{
    const auto dot = shownState == 1 ? Palette::amber : shownState == 2 ? Palette::green : unlitLampDot();
    paintLamp (g, getLocalBounds().toFloat(), dot, "CENTER", shownState > 0 ? Palette::ink : Palette::inkMuted);
}
