#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

// The sending side of a satellite slot, for the plug-ins whose microphone others remove as bleed
// (overhead/room, hi-hat/cymbal). The audio thread writes the mono mix of each sub-block into the
// chosen slot; a 250 ms timer on the message thread publishes the host's track name there, once
// per change of name or slot. Slots have no owner: the user picks one with the plug-in's "Link".
class SatelliteTransmitter : private juce::Timer
{
public:
    SatelliteTransmitter();
    ~SatelliteTransmitter() override;

    // Audio thread: the slot from the "satSlot" parameter (1..8), then the block itself.
    void setSlotParameter (float satSlot) noexcept;
    void transmit (const float* const* channels, int numChannels, int n, int64_t pos, bool inputSilent) noexcept;

    // Slot index 0..7 in use; the timer and the editor's lamp read it.
    int getSlot() const noexcept { return slot.load (std::memory_order_relaxed); }

    // Message thread, from the processor's updateTrackProperties. An empty name (the host sent
    // only a colour) keeps the name there is.
    void setTrackName (const juce::String& name);
    const juce::String& getTrackName() const noexcept { return trackName; }

    // What the timer does: writes the name into the slot unless it is there already or empty.
    void publishPendingName();

private:
    void timerCallback() override { publishPendingName(); }

    std::atomic<int32_t> slot { 0 };
    juce::String trackName;
    int32_t publishedSlot = -1; // -1: the name is to be written again
};
