#pragma once

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Filters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

// Reduction in dB for a level `over` dB above the threshold, with slope m = 1 - 1/ratio and a soft
// knee kneeDb wide centred on the threshold (0 or less: hard knee). Never negative for m > 0.
inline float kneeReduction (float over, float kneeDb, float m) noexcept
{
    const float half = kneeDb * 0.5f;
    if (kneeDb <= 0.0f || over > half)
        return std::max (over, 0.0f) * m;
    if (over > -half)
    {
        const float e = over + half;
        return m * e * e / (2.0f * kneeDb);
    }
    return 0.0f;
}

// Stereo-linked bus compressor whose threshold rides amount / (1 - 1/ratio) below the slow average
// of its side-chain power: at the average level it reduces by amountDb, peaks above it by up to
// amountDb + 6, and nothing once the average falls below -60 dB.
struct GlueCompressor
{
    struct Detector
    {
        float attack = 0.0f;
        float release = 0.0f;
        float level = 0.0f; // power
    };

    StereoBiquad sidechainA;
    StereoBiquad sidechainB;
    Detector detector[2];
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowLevel = 0.0f; // one power average for both channels
    float compressionRatio = 4.0f;
    float kneeDb = 3.0f;
    float amountDb = 0.0f; // 0 or less switches the compressor off and freezes it
    float link = 1.0f;
    float attackMs = 3.0f;
    float releaseMs = 300.0f;
    int32_t sidechainType = 1;
    double sampleRate = 48000.0;
    std::atomic<float> reductionDb { 0.0f }; // the larger channel's reduction of the last sample

    // 2: high-pass 800 Hz and +3 dB above 4 kHz; 1: -9 dB below 300 Hz and +9 dB above 2.5 kHz,
    // which keeps the kick from pumping the bus; anything else: flat.
    void setSidechainType (int32_t type) noexcept;

    // Detector times with floors of 0.03 ms and 5 ms.
    void setTiming (float newAttackMs, float newReleaseMs) noexcept;

    // Keeps the stored timing and amount; ends with side-chain type 1.
    void prepare (double fs, float ratio, float knee) noexcept;

    void reset() noexcept;
    void flushDenormals() noexcept { flushAll (sidechainA, sidechainB); }

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        if (amountDb <= 0.0f)
            return;
        if (numChannels < 1)
        {
            reductionDb.store (0.0f, std::memory_order_relaxed);
            return;
        }

        const int n = std::min (numChannels, 2);
        float d[2] = { 0.0f, 0.0f };
        float peak = 0.0f;
        for (int c = 0; c < n; ++c)
        {
            const float y = sidechainB.processSample (c, sidechainA.processSample (c, channels[c][i]));
            d[c] = y * y;
            peak = std::max (peak, d[c]);
        }

        const float m = 1.0f - 1.0f / compressionRatio;
        float slowAfter[2] = { 0.0f, 0.0f };
        for (int c = 0; c < n; ++c)
        {
            const float e = d[c] * (1.0f - link) + peak * link;
            auto& det = detector[c];
            det.level = dynamics::follow (det.level, e, det.attack, det.release);
            // Stepped once per channel: the average settles twice as fast on a stereo bus.
            slowLevel = dynamics::follow (slowLevel, e, slowAttack, slowRelease);
            slowAfter[c] = slowLevel;
        }

        float gr[2] = { 0.0f, 0.0f };
        if (n == 2 && link == 1.0f && detector[0].level == detector[1].level)
        {
            // Fully linked, both channels take the larger reduction, which belongs to the lower of
            // the two averages that pass the gate: one logarithm of each kind instead of two.
            const int lower = slowAfter[1] < slowAfter[0] ? 1 : 0;
            float r = channelReduction (detector[0].level, slowAfter[lower], m);
            if (r == 0.0f)
                r = channelReduction (detector[0].level, slowAfter[1 - lower], m);
            gr[0] = gr[1] = r;
        }
        else
        {
            for (int c = 0; c < n; ++c)
                gr[c] = channelReduction (detector[c].level, slowAfter[c], m);

            if (n == 2 && link > 0.0f)
            {
                const float most = std::max (gr[0], gr[1]);
                for (auto& g : gr)
                    g = most * link + (1.0f - link) * g;
            }
        }
        reductionDb.store (std::max (gr[0], gr[1]), std::memory_order_relaxed);

        if (gr[0] == gr[1])
        {
            if (gr[0] == 0.0f)
                return;
            const float gain = dynamics::fromDb (-gr[0]);
            for (int c = 0; c < n; ++c)
                channels[c][i] *= gain;
            return;
        }
        for (int c = 0; c < n; ++c)
            channels[c][i] *= dynamics::fromDb (-gr[c]);
    }

    // Reduction of one channel from its detector power and the slow average after its step.
    float channelReduction (float detectorLevel, float slow, float m) const noexcept
    {
        if (! (slow > 0.0f && m > 0.0f))
            return 0.0f;
        const float slowDb = powerDb (slow);
        if (slowDb <= -60.0f)
            return 0.0f;
        const float over = powerDb (detectorLevel) - (slowDb - amountDb / m);
        return std::clamp (kneeReduction (over, kneeDb, m), 0.0f, amountDb + 6.0f);
    }

    // 10 log10 of a power, floored at -100 dB.
    static float powerDb (float power) noexcept
    {
        return power > 0.0f ? std::max (10.0f * std::log10 (power), -100.0f) : -100.0f;
    }
};
