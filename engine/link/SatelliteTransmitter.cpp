#include "engine/link/SatelliteTransmitter.h"

#include "engine/link/LinkSegment.h"

SatelliteTransmitter::SatelliteTransmitter()
{
    // The segment is opened here, on the message thread, never by the first block.
    segmentBase();
    startTimer (250);
}

SatelliteTransmitter::~SatelliteTransmitter()
{
    stopTimer();
}

void SatelliteTransmitter::setSlotParameter (float satSlot) noexcept
{
    // Truncated, as the parameter's steps are whole numbers; anything outside 1..8 is clamped.
    const float s = satSlot == satSlot ? satSlot : 1.0f;
    const int whole = s < 1.0f ? 1 : (s >= 8.0f ? 8 : (int) s);
    slot.store (satelliteSlotIndex (whole), std::memory_order_relaxed);
}

void SatelliteTransmitter::transmit (const float* const* channels, int numChannels, int n, int64_t pos,
                                     bool inputSilent) noexcept
{
    if (n < 1)
        return;

    transmitSatellite (getSlot(), pos, channels, numChannels, n, inputSilent);
}

void SatelliteTransmitter::setTrackName (const juce::String& name)
{
    if (name.isEmpty())
        return;

    trackName = name;
    publishedSlot = -1;
}

void SatelliteTransmitter::publishPendingName()
{
    const int s = getSlot();

    if (s == publishedSlot || trackName.isEmpty())
        return;

    publishSatelliteName (s, trackName.toRawUTF8());
    publishedSlot = s;
}
