#pragma once

#include "plugins/overhead-room/BandDynamics.h"

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

// The snare's own modules. Each runs once per sample frame on sample i of every channel, so the
// per-sample bodies live here for the chain to inline.

// Lifts one band of the drum between hits and leaves it alone on them: the band's threshold rides
// depth / (1 - 1/ratio) dB below its own slow level, so the band gains depth - reduction dB,
// 0 dB while its fast level is at or above the slow one and up to +depth as it decays.
// The owner designs the band (left for channel 0, right for 1) and sets the fast times.
struct SwellCompressor : BandEnvelopes
{
    float depthDb = 6.0f;           // largest lift; 0 leaves the band untouched
    float compressionRatio = 4.0f;  // 1 or less: no reduction, the band is lifted by depthDb throughout

    // Slow envelope 5 ms / 2 s; band states, levels and the meter cleared. The band design and the
    // fast times stay as set.
    void prepare (double fs) noexcept;

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        const int n = std::min (numChannels, 2);
        float b[2] { 0.0f, 0.0f };
        const float m = filterBand (band, channels, n, i, b);
        ride (channels, n, i, b, m);
    }

    // process on samples start..end - 1 of two channels in turn, the same bits: the band filter,
    // which hears each sample before its gain, runs over a run of samples at a time in registers.
    void processPairs (float* const* channels, int start, int end) noexcept
    {
        constexpr int run = 64;
        float bands[2][run], levels[run];
        for (int from = start; from < end; from += run)
        {
            const int to = std::min (end, from + run);
            StereoBiquadRun filter (band);
            for (int i = from; i < to; ++i)
            {
                const StereoPair y = filter.processPair (StereoPair::of (channels[0][i], channels[1][i]));
                bands[0][i - from] = y.left();
                bands[1][i - from] = y.right();
                levels[i - from] = y.peak();
            }
            filter.store();

            for (int i = from; i < to; ++i)
            {
                const float b[2] { bands[0][i - from], bands[1][i - from] };
                ride (channels, 2, i, b, levels[i - from]);
            }
        }
    }

private:
    // The envelopes on the band's level m, then its gain on sample i.
    void ride (float* const* channels, int n, int i, const float* b, float m) noexcept
    {
        fastLevel = dynamics::follow (fastLevel, m, fastAttack, fastRelease);
        slowLevel = dynamics::follow (slowLevel, m, slowAttack, slowRelease);

        const float reduction = dynamics::ridingReduction (dynamics::toDb (fastLevel, -100.0f), slowLevel, depthDb, compressionRatio);
        reductionDb.store (reduction, std::memory_order_relaxed);

        // On the hits the lift is 0 dB: the band stays as it is.
        applyBandGain (channels, n, i, b, depthDb - reduction);
    }
};

// The hidden tone behind heavy hits: on each detected hit, two decaying sines at the drum's body
// frequency and 1.48 times it, scaled by the hit's strength and peak and by the Body gain.
struct HitSupportTone
{
    OnsetDetector detector;
    double phase1 = 0.0;
    double phase2 = 0.0;
    double phaseStep1 = 0.0;
    double phaseStep2 = 0.0;
    float envelope = 0.0f;
    float target = 0.0f;
    float decayCoefficient = 0.0f;
    float attackCoefficient = 0.0f;
    float amplitude = 0.0f;
    float level = 0.0f;
    double sampleRate = 48000.0;

    // Detector (hold 3 ms, refractory 30 ms), envelope 0.7 ms up and 32 ms down; the tone silent.
    void prepare (double fs) noexcept;

    // lowFreq: the drum's body frequency in Hz (60 Hz at least, 0.2 fs at most); lowGain: the Body
    // bell's gain in dB, 0..15, which sets the level from 0.16 to 0.4.
    void setTone (float lowFreq, float lowGain) noexcept;

    void reset() noexcept;

    // Adds the tone to sample i of every channel.
    void process (float* const* channels, int numChannels, int i) noexcept
    {
        float a = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            a = std::max (a, std::abs (channels[c][i]));

        const float h = detector.process (a, -1.0f);
        if (h > 0.0f)
        {
            amplitude = h * std::clamp (detector.peak, 0.0f, 1.5f);
            phase1 = phase2 = 0.0;
            target = 1.0f;
            envelope = 0.0f;
        }

        envelope += (target - envelope) * attackCoefficient;
        target *= decayCoefficient;

        if (envelope < 1.0e-5f)
            return;

        const float y = envelope * (0.72f * std::sin ((float) phase1) + 0.28f * std::sin ((float) phase2)) * amplitude * level;

        constexpr double twoPi = 6.283185307179586;
        phase1 += phaseStep1;
        if (phase1 > twoPi)
            phase1 -= twoPi;
        phase2 += phaseStep2;
        if (phase2 > twoPi)
            phase2 -= twoPi;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += y;
    }
};

// The Sigh: a gain for a band-limited copy of the drum that swells up 25 ms after each hit, but
// only as far as the drum's fundamental (its 160 Hz band) has decayed against its long-term level.
// The owner multiplies the gain with filter() of each channel and mixes the result where it wants.
struct SnareSigh
{
    StereoBiquad highPass;
    StereoBiquad lowPass;
    StereoBiquad detectorBand;      // channel 0 only
    OnsetDetector detector;
    float levelRise = 0.0f;
    float levelFall = 0.0f;
    float level = 0.0f;
    float envelope = 0.0f;
    float target = 0.0f;
    float attackCoefficient = 0.0f;
    float decayCoefficient = 0.0f;
    float strength = 0.0f;
    float amount = 0.0f;            // the owner's Sigh level; 0 or less: gain 0
    int32_t delayCounter = 0;
    int32_t delayLength = 0;
    double sampleRate = 48000.0;
    std::atomic<float> output { 0.0f };

    // The snare passes 700 and 4500 Hz for the band.
    void prepare (double fs, double highPassHz, double lowPassHz) noexcept;

    // x: the dry channel-0 sample. Returns the gain of this sample's Sigh.
    float gain (float x) noexcept
    {
        const float c = std::abs (detectorBand.processSample (0, x));
        level = dynamics::follow (level, c, levelRise, levelFall);

        const float h = detector.process (c, -1.0f);
        if (h > 0.0f)
        {
            strength = h;
            delayCounter = delayLength;
        }

        if (delayCounter > 0)
        {
            if (delayCounter == 1)
            {
                envelope = 0.0f;
                target = 1.0f;
            }
            --delayCounter;
        }

        envelope += (target - envelope) * attackCoefficient;
        target *= decayCoefficient;

        if (amount <= 0.0f || envelope < 1.0e-5f)
        {
            output.store (0.0f, std::memory_order_relaxed);
            return 0.0f;
        }

        // Open while the fundamental sits at most 12 % of its long-term level, shut from 52 % up.
        const float r = dynamics::envelopeRise (level, detector.slowEnv, 0.12f, 0.4f);

        const float g = amount * envelope * strength * (1.0f - r * r * (3.0f - 2.0f * r));
        output.store (g, std::memory_order_relaxed);
        return g;
    }

    // The Sigh band of one channel (0 or 1); run it on every sample whatever the gain.
    float filter (int channel, float x) noexcept
    {
        return lowPass.processSample (channel, highPass.processSample (channel, x));
    }

    // Filters, detector, swell and delay back to rest; the designs stay.
    void reset() noexcept;
    void flushDenormals() noexcept { flushAll (highPass, lowPass, detectorBand); }
};
