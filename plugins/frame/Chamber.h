#pragma once

#include "engine/dsp/Filters.h"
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

    // One sub-block of the chain's channels into the room and the chamber: each channel through
    // the room's high-pass into send and, shaped by shape (channel, sample), into the chamber's
    // buffer, whose second input a mono chain feeds as well; then the chamber runs on that buffer.
    template <typename Shape>
    void feed (RoomHighPass& highPass, const float* const* channels, int numChannels, int n,
               juce::AudioBuffer<float>& send, juce::AudioBuffer<float>& buffer, Shape&& shape) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
        {
            float* sendOut = send.getWritePointer (c);
            float* chamberIn = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                const float s = highPass.processSample (c, channels[c][i]);
                sendOut[i] = s;
                chamberIn[i] = shape (c, s);
            }
        }

        if (numChannels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);

        process (buffer, n);
    }

    // The same with the chamber fed the send itself.
    void feed (RoomHighPass& highPass, const float* const* channels, int numChannels, int n,
               juce::AudioBuffer<float>& send, juce::AudioBuffer<float>& buffer) noexcept
    {
        feed (highPass, channels, numChannels, n, send, buffer, [] (int, float s) noexcept { return s; });
    }
};

// The chamber response as the bundle embeds it, deciphered on first use and kept until unload.
const juce::MemoryBlock& chamberResponse();
