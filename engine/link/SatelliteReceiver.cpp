/*
 * Drives the receiving end of a satellite link. prepare sizes the buffers and delay lines and
 * resets the read state. receive fills the one-channel received buffer for each sub-block and sets
 * the amount on both cancellers. monitor hands the received and bleed samples to the Listen
 * monitor. The raw pointers that processSample uses are refreshed at the end of prepare and of
 * every receive, so receive must run before each sub-block's samples.
 */
#include "engine/link/SatelliteReceiver.h"

#include <algorithm>

void SatelliteReceiver::prepare (double fs, int blockSize, int newReadDelay)
{
    sampleRate = fs;
    readDelay = newReadDelay;
    // A block size of zero or less still gets one-sample buffers.
    const int length = std::max (1, blockSize);

    received.setSize (1, length);
    received.clear();
    bleed.setSize (2, length);
    bleed.clear();

    for (int c = 0; c < 2; ++c)
    {
        canceller[c].prepare (fs);
        // Each line holds two samples more than its delay. bleedDelay matches the canceller's
        // one-block latency, so the own signal it returns meets the cleaned sample it is
        // subtracted from.
        inputDelay[c].prepare (readDelay + 2, readDelay);
        bleedDelay[c].prepare (SatelliteCanceller::blockSize + 2, SatelliteCanceller::blockSize);
    }

    listen.prepare (fs);
    readState = {};

    // The pointers are taken after setSize, which may reallocate.
    receivedSamples = received.getReadPointer (0);
    bleedSamples[0] = bleed.getWritePointer (0);
    bleedSamples[1] = bleed.getWritePointer (1);
}

void SatelliteReceiver::receive (bool on, float slotParameter, float amountPercent, int64_t pos, int n) noexcept
{
    const int slot = satelliteSlotIndex ((int) slotParameter);
    slotIndex.store (slot, std::memory_order_relaxed);

    // Cleared once when reading stops, not again in every block.
    if (! received.hasBeenCleared())
        received.clear();

    if (on)
        readSatellite (segmentBase(), slot, pos - readDelay, received.getWritePointer (0), n, readState, sampleRate);

    // For example, 150 % clamps to 1 and 25 % gives 0.25.
    const float amount = on ? std::clamp (0.01f * amountPercent, 0.0f, 1.0f) : 0.0f;
    canceller[0].amount = canceller[1].amount = amount;

    receivedSamples = received.getReadPointer (0);
    bleedSamples[0] = bleed.getWritePointer (0);
    bleedSamples[1] = bleed.getWritePointer (1);
}

void SatelliteReceiver::monitor (juce::AudioBuffer<float>& out, int mode, bool on, int numChannels, int n) noexcept
{
    listen.setMode (mode, on);
    listen.process (out, receivedSamples, bleedSamples, numChannels, n);
}
