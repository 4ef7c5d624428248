/*
 * Drives the receiving side of a satellite link. prepare sizes the delay lines and the satellite
 * and bleed buffers and caches raw pointers into them, which clean and monitor read, so it must
 * run before either. receive runs once per sub-block before its samples: it stores the slot, fills
 * the satellite block and sets both cancellers' amount.
 */
#include "plugins/frame/SatelliteReceiver.h"

#include <algorithm>

void SatelliteReceiver::prepare (double fs, int blockSize, int newReadDelay)
{
    sampleRate = fs;
    readDelay = newReadDelay;
    // At least one sample, so neither buffer is sized empty.
    blockSize = std::max (1, blockSize);

    satBlock.setSize (1, blockSize);
    satBlock.clear();
    bleed.setSize (2, blockSize);
    bleed.clear();
    sat = satBlock.getReadPointer (0);
    bleedOut[0] = bleed.getWritePointer (0);
    bleedOut[1] = bleed.getWritePointer (1);

    for (int c = 0; c < 2; ++c)
    {
        canceller[c].prepare (fs);
        inputDelay[c].prepare (readDelay + 2, readDelay);
        bleedMonitorDelay[c].prepare (SatelliteCanceller::blockSize + 2, SatelliteCanceller::blockSize);
    }

    listen.prepare (fs);
}

void SatelliteReceiver::receive (bool on, float slotParameter, float amountPercent, int64_t pos, int n) noexcept
{
    const int slot = (int) slotParameter;
    // Slot 3 gives index 2; zero or less gives 0, and anything above 8 gives 7.
    satSlotIndex.store (slot <= 0 ? 0 : std::min (slot, 8) - 1, std::memory_order_relaxed);

    // Cleared once after the satellite goes off, then left alone while it stays silent.
    if (! satBlock.hasBeenCleared())
        satBlock.clear();
    if (on)
        readSatellite (segmentBase(), satSlotIndex.load (std::memory_order_relaxed), pos - readDelay,
                       satBlock.getWritePointer (0), n, satRead, sampleRate);

    canceller[0].amount = canceller[1].amount = on ? std::clamp (0.01f * amountPercent, 0.0f, 1.0f) : 0.0f;
}

void SatelliteReceiver::monitor (juce::AudioBuffer<float>& block, int mode, bool on, int numChannels, int n) noexcept
{
    listen.setMode (mode, on);
    listen.process (block, sat, bleedOut, numChannels, n);
}
