#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// A host timeline that the test moves itself: the next block starts at time.
struct TimelinePlayHead : juce::AudioPlayHead
{
    int64_t time = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (time);
        return info;
    }
};
