#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The chamber of the processors that have one: the bundle's chamber response in a convolution
// without latency whose tail runs in long partitions (the same sound for a fraction of the cost
// at small host blocks).
struct Chamber
{
    juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { 1024 } };

    // Prepares for stereo blocks of up to blockSize samples, loads the response with a fade-in of
    // fadeMs (0: none; the first time only: later prepares keep it) and waits until it plays. Not
    // for the audio thread.
    void prepare (double fs, int blockSize, double fadeMs);

    // The first n samples of the buffer's first two channels, in place.
    void process (juce::AudioBuffer<float>& buffer, int n) noexcept;

    void reset() noexcept { convolution.reset(); }
};

// The chamber response as the bundle embeds it, deciphered on first use and kept until unload.
const juce::MemoryBlock& chamberResponse();
