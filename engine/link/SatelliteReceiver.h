#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SatelliteCanceller.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The receiving end of a satellite link as every receiver of the suite runs it: the slot read
// readDelay behind the timeline, the own signal held back by the same amount to meet it, one bleed
// canceller per channel (its output one 256-sample block late), the removed bleed kept in time
// with that output, and the Listen monitor that can play either in place of the chain's output.
struct SatelliteReceiver
{
    SatelliteCanceller canceller[2];
    DelayLine inputDelay[2];  // the own signal, readDelay samples late
    DelayLine bleedDelay[2];  // the canceller's input, one block late like its output
    juce::AudioBuffer<float> received; // 1 channel: the slot's samples of the current sub-block
    juce::AudioBuffer<float> bleed;    // 2 channels: what the cancellers removed from them
    ListenMonitor listen;
    ChannelReadState readState;
    std::atomic<int32_t> slotIndex { 0 }; // 0..7, for the editor's lamp
    int32_t readDelay = 1024;
    double sampleRate = 48000.0;

    // Sizes everything for sub-blocks of up to blockSize samples and clears it.
    void prepare (double fs, int blockSize, int newReadDelay);

    // Once per sub-block of n samples at timeline position pos, before its samples: takes the slot
    // from the "satSlot" value (1..8), reads it while on (silence when off, stale or absent) and
    // sets the cancellers' share of the estimate from amountPercent (none while off).
    void receive (bool on, float slotParameter, float amountPercent, int64_t pos, int n) noexcept;

    // Sample i of channel c of the sub-block: the own sample goes in, the cleaned one comes out,
    // readDelay + 256 samples late.
    float processSample (int c, int i, float x) noexcept
    {
        const float own = inputDelay[c].push (x);
        const float cleaned = canceller[c].processSample (own, receivedSamples[i]);
        bleedSamples[c][i] = bleedDelay[c].push (own) - cleaned;
        return cleaned;
    }

    // After the chain: "satListen" mode 1 fades the output over to the received signal, 2 to the
    // removed bleed, both only while the receiver is on; 0 back to the chain's output.
    void monitor (juce::AudioBuffer<float>& out, int mode, bool on, int numChannels, int n) noexcept;

private:
    const float* receivedSamples = nullptr;
    float* bleedSamples[2] {};
};
