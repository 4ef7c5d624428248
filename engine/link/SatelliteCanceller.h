#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/dsp/RealFft.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// Removes a satellite microphone's bleed from this microphone: a partitioned-block frequency-domain
// adaptive filter (16 partitions of 256 samples, so 4096 taps of bleed path) that adapts only in
// coherent bins, holds still while the own drum hits, applies its estimate only while that lowers
// the level, and starts over when it diverges. One per audio channel, all fed the same reference.
//
// The owner feeds it per sample through processSample (or writes input, reference and position
// itself and calls processBlock when a block is full); the cleaned signal lags by one block.
struct SatelliteCanceller
{
    static constexpr int blockSize = 256;
    static constexpr int fftSize = 512;
    static constexpr int numBins = 257;
    static constexpr int numPartitions = 16;
    static constexpr int spectrumFloats = 2 * numBins; // re, im interleaved
    static constexpr int partitionedFloats = numPartitions * spectrumFloats;

    std::unique_ptr<RealFft> fft;
    std::vector<float> weights;  // partition p: response of taps 256 p .. 256 p + 255
    std::vector<float> history;  // reference spectra of the last 16 blocks, newest at head
    std::vector<float> refPower;
    std::vector<float> refAuto;
    std::vector<float> micAuto;
    std::vector<float> crossRe;
    std::vector<float> crossIm;
    std::vector<float> binStep;
    std::vector<float> reference; // previous and current reference block
    std::vector<float> input;
    std::vector<float> output;
    std::vector<float> error;
    std::vector<float> work;
    std::vector<float> work2;
    int32_t position = 0;
    int32_t head = 0;
    int32_t constrainIndex = 0;
    int32_t holdCount = 0;
    int32_t holdLength = 0;
    float envFastAttack = 0.0f, envFastRelease = 0.0f, envFast = 0.0f;
    float envSlowAttack = 0.0f, envSlowRelease = 0.0f, envSlow = 0.0f;
    double fs = 48000.0;
    float amount = 0.0f;         // 0..1; at 0 or below the input passes through one block late
    float stepSize = 0.2f;
    float leak = 0.99995f;
    bool holdOnOnsets = true;
    float outputGain = 0.0f;     // how far the estimate is trusted, 0..1
    float errorPower = 0.0f;
    float inputPower = 0.0f;

    // Makes the FFT and every buffer; the only place that allocates.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Stores the microphone sample and the reference sample in the current block and returns the
    // cleaned sample of the previous block at the same position (the microphone 256 samples late).
    float processSample (float microphone, float referenceSample) noexcept
    {
        jassert (fft != nullptr);
        input[(size_t) position] = microphone;
        reference[(size_t) (blockSize + position)] = referenceSample;
        const float y = output[(size_t) position];

        if (++position == blockSize)
        {
            position = 0;
            processBlock();
            std::copy (reference.begin() + blockSize, reference.end(), reference.begin());
        }

        return y;
    }

    // Runs once the current block is full; fills output with the cleaned block.
    void processBlock() noexcept;

private:
    // The microphone block before input: the coherence compares both microphones over the same
    // 512 samples the reference spectrum spans.
    std::vector<float> previousInput;

    void adaptBlock() noexcept;
};

// Lets the user hear the received satellite signal ("Sat") or the removed bleed ("Bleed") in place
// of the normal output, crossfaded over 12 ms.
struct ListenMonitor
{
    juce::LinearSmoothedValue<float> satRamp;
    juce::LinearSmoothedValue<float> bleedRamp;

    void prepare (double sampleRate) noexcept;

    // mode: 0 "Off", 1 "Sat", 2 "Bleed"; on: whether the satellite receiver is switched on.
    void setMode (int mode, bool on) noexcept;

    // sat: the received satellite signal (one channel); bleed[c]: what the canceller removed
    // from channel c, aligned with out.
    void process (juce::AudioBuffer<float>& out, const float* sat, const float* const* bleed,
                  int numChannels, int numSamples) noexcept;

    void process (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& sat,
                  const juce::AudioBuffer<float>& bleed, int numChannels, int numSamples) noexcept
    {
        process (out, sat.getReadPointer (0), bleed.getArrayOfReadPointers(), numChannels, numSamples);
    }
};
