#pragma once

#include "engine/dsp/PartitionedConvolution.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The chamber of the processors that have one: the bundle's chamber response in a convolution
// without latency whose tail runs in long partitions, their work spread over the blocks.
struct Chamber
{
    PartitionedConvolution convolution;

    // Prepares for stereo blocks of up to blockSize samples with the response faded in over fadeMs
    // (0: none), at once and silent: every prepare starts from the same state, so the same input
    // gives the same output. Not for the audio thread.
    void prepare (double fs, int blockSize, double fadeMs);

    // The first n samples of the buffer's first two channels, in place.
    void process (juce::AudioBuffer<float>& buffer, int n) noexcept;

    void reset() noexcept { convolution.reset(); }
};

// The chamber response as the bundle embeds it, deciphered on first use and kept until unload.
const juce::MemoryBlock& chamberResponse();
