#pragma once

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Filters.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Band-pass at freq on both filters of the pair, the corner kept within 20 Hz .. 0.45 fs. The filter
// states stay, so a band can move while it runs.
void setBandPass (StereoBiquad& pair, float freq, float q, double fs) noexcept;

// Runs sample i of n (at most 2) channels through the band filter into b; returns the linked peak.
inline float filterBand (StereoBiquad& band, float* const* channels, int n, int i, float* b) noexcept
{
    float p = 0.0f;
    for (int c = 0; c < n; ++c)
    {
        b[c] = band.processSample (c, channels[c][i]);
        p = std::max (p, std::abs (b[c]));
    }
    return p;
}

// Lifts (gainDb above 0) or cuts the band b of sample i of n channels: the band times the gain less
// one is added back. Nothing changes at 0 dB.
inline void applyBandGain (float* const* channels, int n, int i, const float* b, float gainDb) noexcept
{
    if (gainDb == 0.0f)
        return;

    const float k = dynamics::fromDb (gainDb) - 1.0f; // -1 removes the band completely
    for (int c = 0; c < n; ++c)
        channels[c][i] += b[c] * k;
}

// A band with a fast and a slow envelope of its level, which the band compressors ride.
struct BandEnvelopes
{
    StereoBiquad band;
    float fastAttack = 0.0f;
    float fastRelease = 0.0f;
    float fastLevel = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowLevel = 0.0f;
    double sampleRate = 48000.0;
    std::atomic<float> reductionDb { 0.0f }; // reduction of the last sample, for the editor

    // Fast envelope times in ms; 0 or less makes that side instant.
    void setFastTimes (float attackMs, float releaseMs) noexcept;

    // The band's state, both levels and the meter back to rest; designs and times stay.
    void reset() noexcept;
    void flushDenormals() noexcept { band.flushDenormals(); }
};

// Lowers one band by up to depthDb while the band sits at or above its own long-term level, so a
// ringing or sustained band stays cut, and lets go along a smoothstep as its fast envelope falls to
// 45 % of the slow one, so a band that decays after a hit is left alone.
struct DynamicBand
{
    StereoBiquad band;
    float fastAttack = 0.0f;
    float fastRelease = 0.0f;
    float fastLevel = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowLevel = 0.0f;
    float depthDb = 0.0f; // largest cut; 0 or less switches the band off and freezes it
    double sampleRate = 48000.0;
    std::atomic<float> cutDb { 0.0f }; // cut of the last sample, for the editor

    // Designs the band and the default times (fast 2 / 60 ms, slow 5 ms / 2.5 s) and clears the
    // state; depthDb stays the owner's.
    void prepare (double fs, float freq, float q) noexcept;

    // For owners whose band needs another fast envelope; call after prepare.
    void setFastTimes (double attackSeconds, double releaseSeconds) noexcept;

    void reset() noexcept;
    void flushDenormals() noexcept { band.flushDenormals(); }

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        if (depthDb <= 0.0f)
            return;

        const int n = std::min (numChannels, 2);
        float b[2] = { 0.0f, 0.0f };
        const float p = filterBand (band, channels, n, i, b);

        fastLevel = dynamics::follow (fastLevel, p, fastAttack, fastRelease);
        slowLevel = dynamics::follow (slowLevel, p, slowAttack, slowRelease);

        float t = -0.45f / 0.55f;
        if (slowLevel > 1.0e-6f)
            t = (std::min (fastLevel / slowLevel, 1.0f) - 0.45f) / 0.55f;
        t = std::clamp (t, 0.0f, 1.0f);
        const float cut = depthDb * t * t * (3.0f - 2.0f * t);
        cutDb.store (cut, std::memory_order_relaxed);
        applyBandGain (channels, n, i, b, -cut);
    }
};

// One band with a static lift and a compression of that band whose threshold rides depth / (1 - 1/ratio)
// below the band's own average: at its average the band is reduced by depthDb, well below it not at all.
// The slow level follows the fast level, not the peak.
struct BandCompressor : BandEnvelopes
{
    float liftDb = 0.0f;
    float depthDb = 0.0f;          // most reduction; 0 or less: no compression
    float compressionRatio = 4.0f; // 1 or less: no compression

    // Default times (fast 3 / 120 ms, slow 5 ms / 2 s) and a cleared state; the band's design, lift,
    // depth and ratio are the owner's.
    void prepare (double fs) noexcept;

    // The band filter and envelopes run on every call, whatever the lift and depth.
    void process (float* const* channels, int numChannels, int i) noexcept
    {
        const int n = std::min (numChannels, 2);
        float b[2] = { 0.0f, 0.0f };
        const float p = filterBand (band, channels, n, i, b);

        fastLevel = dynamics::follow (fastLevel, p, fastAttack, fastRelease);
        slowLevel = dynamics::follow (slowLevel, fastLevel, slowAttack, slowRelease);

        const float gr = depthDb > 0.0f ? dynamics::ridingReduction (dynamics::toDb (fastLevel, -100.0f), slowLevel,
                                                                     depthDb, compressionRatio)
                                        : 0.0f;
        reductionDb.store (gr, std::memory_order_relaxed);
        applyBandGain (channels, n, i, b, liftDb - gr);
    }
};
