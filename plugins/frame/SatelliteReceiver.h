#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SatelliteCanceller.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The receiving side of a satellite link, as the tom, kick, snare and snare-bottom processors
// hold it: reads the chosen slot readDelay behind the timeline, takes that microphone's bleed out
// of each channel, and lets the user hear the satellite or the bleed taken out.
struct SatelliteReceiver
{
    SatelliteCanceller canceller[2];
    DelayLine inputDelay[2];          // the input readDelay late, in time with the satellite
    DelayLine bleedMonitorDelay[2];   // one canceller block more, in time with the cleaned signal
    juce::AudioBuffer<float> satBlock;    // one channel: the satellite of this sub-block
    juce::AudioBuffer<float> bleed;       // per channel: what the cancellers took out
    ListenMonitor listen;
    ChannelReadState satRead;
    std::atomic<int32_t> satSlotIndex { 0 };  // 0-based, for the editor's lamp
    int32_t readDelay = 1024;
    double sampleRate = 44100.0;

    // Sizes everything for blocks of up to blockSize samples; not for the audio thread.
    void prepare (double fs, int blockSize, int newReadDelay);

    // Once per sub-block of n samples at timeline position pos, before its samples: the slot
    // from the "satSlot" value, the satellite (silence when off or stale) and the cancellers'
    // amount from the percentage (nothing is taken out while off).
    void receive (bool on, float slotParameter, float amountPercent, int64_t pos, int n) noexcept;

    // Sample k of channel c: the input readDelay and one canceller block late, without the bleed.
    float clean (int c, int k, float x) noexcept
    {
        const float d = inputDelay[c].push (x);
        const float o = canceller[c].processSample (d, sat[k]);
        bleedOut[c][k] = bleedMonitorDelay[c].push (d) - o;
        return o;
    }

    // After the chain: with Listen "Sat" (1) or "Bleed" (2) the sub-block becomes that signal.
    void monitor (juce::AudioBuffer<float>& block, int mode, bool on, int numChannels, int n) noexcept;

private:
    const float* sat = nullptr;
    float* bleedOut[2] { nullptr, nullptr };
};
