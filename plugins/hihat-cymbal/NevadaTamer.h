#pragma once

#include "engine/dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Resonance tamer for cymbals: a short-time Fourier transform with four overlapping sqrt-Hann
// frames. Every hop it finds the bins whose smoothed level stands out from their third-octave
// neighbourhood, turns the excess into a per-bin cut weighted to 800 Hz .. about 16 kHz, and
// resynthesises with those cuts. The signal always passes through the frame, so the delay is one
// frame length whatever the amount.
struct NevadaTamer
{
    std::atomic<float> meter { 0.0f };  // largest applied cut of the last analysis, dB (>= 0)
    double sampleRate = 48000.0;
    int32_t frameSize = 0;              // N: 1024 up to 50 kHz, 2048 up to 100 kHz, else 4096
    int32_t hop = 0;                    // N / 4
    int32_t bins = 0;                   // N / 2 + 1
    int32_t mask = 0;                   // N - 1
    int32_t ringPos = 0;
    int32_t hopCounter = 0;
    float amount = 0.0f;                // 0..1, written by the owner; 0 cuts nothing
    float powerScale = 0.0f;            // pi^2 / N^2: a bin-centred sine of amplitude A reads A^2
    float levelRise = 0.0f;
    float levelFall = 0.0f;
    float excessStep = 0.0f;
    float cutRise = 0.0f;
    float cutFall = 0.0f;
    std::unique_ptr<RealFft> fft;
    std::vector<float> window;
    std::vector<float> inputRing[2];
    std::vector<float> outputRing[2];
    std::vector<float> fftBuffer[2];    // 2 N each, as the transform asks
    std::vector<float> power, smoothedPower, level, neighbourLevel, reference, excess, targetCut,
                       clipped, spreadCut, appliedCut, gain, weight;
    std::vector<double> prefixSums;
    std::vector<int32_t> lowerEdge, upperEdge;

    // Sizes everything for the rate (the only place that allocates) and clears all state.
    void prepare (double fs);

    // Rings, spectra and smoothing back to silence; sizes and designs stay.
    void reset() noexcept;

    int getLatencySamples() const noexcept { return frameSize; }

    // One sample frame of one or two channels, in place: the sample goes into the frame and the
    // sample of N frames ago comes out. A non-finite sample enters as 0.
    void processSample (float* const* channels, int numChannels, int index) noexcept
    {
        if (frameSize == 0 || numChannels < 1)
            return;

        const int m = numChannels > 1 ? 2 : 1;
        for (int c = 0; c < m; ++c)
        {
            float& s = channels[c][index];
            inputRing[c][(size_t) ringPos] = std::isfinite (s) ? s : 0.0f;
            s = outputRing[c][(size_t) ringPos];
            outputRing[c][(size_t) ringPos] = 0.0f;
        }

        ringPos = (ringPos + 1) & mask;
        if (++hopCounter >= hop)
        {
            hopCounter = 0;
            analyse (m);
        }
    }

    // One frame of m channels (1 or 2): measure, work out the cuts, resynthesise into the output ring.
    void analyse (int m) noexcept;

private:
    // The larger of the means of values over a bin's lower and upper neighbourhood.
    void neighbourhoodMeans (const std::vector<float>& values, std::vector<float>& result) noexcept;
};
