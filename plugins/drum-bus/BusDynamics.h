#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Keepers.h"
#include "plugins/drum-bus/BusCrossovers.h"
#include "plugins/overhead-room/GlueCompressor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

// Squash: the bus compressor. It detects on the band above 80 Hz with the glue's riding threshold
// (amount / (1 - 1/ratio) below the slow peak level, nothing below -60 dB, at most amount + 6),
// reduces that band and gives the band below a share of the reduction in dB. The output always
// passes the split, also when idle, so the owner fades between its input and this output and the
// dry path matches the split.
struct SquashCompressor
{
    enum Mode : int32_t { soft = 0, hard = 1, brit = 2 };

    juce::dsp::LinkwitzRileyFilter<float> split;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float envelope = 0.0f; // linked peak of the upper band
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowLevel = 0.0f;
    float amountDb = 0.0f; // reduction at the average level; 0 or less: no compression, frozen envelopes
    float compressionRatio = 4.0f;
    float subShare = 0.1f; // share of the reduction (in dB) that the band below 80 Hz gets
    float kneeDb = 6.0f;
    float attackMs = 6.0f;
    float releaseMs = 150.0f;
    int32_t squashMode = soft;
    double sampleRate = 48000.0;
    std::atomic<float> reductionDb { 0.0f }; // the editor's SQUASH bar

    void prepare (double fs, int blockSize);

    // Soft has a 6 dB knee, Hard and Brit none; Brit also halves the attack and takes 0.6 of the release.
    void setMode (int mode) noexcept;

    // Stores the times and sets the coefficients (floors 0.1 ms and 5 ms, after the Brit factors).
    void setTiming (float newAttackMs, float newReleaseMs) noexcept;

    // "violence" (0 .. 100) to a ratio of 2 .. 20 along v^1.5; Brit takes 1.5 times that, at most 20.
    static float ratioFor (float violence, int mode) noexcept;

    void reset() noexcept;

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        const int n = std::min (numChannels, 2);
        float low[2] = { 0.0f, 0.0f }, high[2] = { 0.0f, 0.0f };
        float p = 0.0f;
        for (int c = 0; c < n; ++c)
        {
            split.processSample (c, channels[c][i], low[c], high[c]);
            p = std::max (p, std::abs (high[c]));
        }

        const float d = amountDb > 0.0f ? reduction (p) : 0.0f;
        reductionDb.store (d, std::memory_order_relaxed);

        if (d == 0.0f)
        {
            for (int c = 0; c < n; ++c)
                channels[c][i] = high[c] + low[c];
            return;
        }

        const float gain = dynamics::fromDb (-d);
        const float subGain = dynamics::fromDb (-d * subShare);
        for (int c = 0; c < n; ++c)
            channels[c][i] = high[c] * gain + low[c] * subGain;
    }

private:
    // Steps both envelopes towards the upper band's peak p; the reduction in dB, 0 while idle.
    float reduction (float p) noexcept
    {
        envelope = dynamics::follow (envelope, p, attackCoeff, releaseCoeff);
        slowLevel = dynamics::follow (slowLevel, p, slowAttack, slowRelease);

        // A ratio of 1 or less has no threshold; it idles rather than divide by zero.
        const float m = 1.0f - 1.0f / compressionRatio;
        if (! (slowLevel > 0.0f && m > 0.0f))
            return 0.0f;
        const float slowDb = 20.0f * std::log10 (slowLevel);
        if (slowDb <= -60.0f)
            return 0.0f;

        const float over = dynamics::toDb (envelope, -100.0f) - (slowDb - amountDb / m);
        return std::min (kneeReduction (over, kneeDb, m), amountDb + 6.0f);
    }
};

// Loud: three bands (split at 150 Hz and 3 kHz), each limited to A dB below its own recent peak
// level and the sum raised by A dB, so quiet material rises by up to A dB while each band's peaks
// stay where they were, and no band pumps another. The bands come out one lookahead late.
struct LoudLimiter
{
    struct BandEnvelope
    {
        float attack = 0.0f; // instant
        float release = 0.0f;
        float level = 0.0f;
    };

    juce::dsp::LinkwitzRileyFilter<float> lowSplit;
    juce::dsp::LinkwitzRileyFilter<float> highSplit;
    LookaheadLimiter bandLimiter[3]; // low, mid, high
    BandEnvelope bandEnvelope[3];
    float giveBack = 1.0f; // dB(-A)
    float makeUp = 1.0f;   // dB(A)
    float dcIn[2] { 0.0f, 0.0f };
    float dcOut[2] { 0.0f, 0.0f };
    float dcCoefficient = 0.0f;
    std::atomic<float> reductionDb { 0.0f }; // deepest band gain of the last sample, 0 or negative
    DelayLine dryDelay[2];                   // the input, one lookahead late, for the ramp
    int splitChannels = 0;

    void prepare (int blockSize, int channels, double fs);

    // A in dB: giveBack dB(-A) and makeUp dB(A).
    void setAmount (float amountDb) noexcept;

    void reset() noexcept;

    int getLatencySamples() const noexcept { return bandLimiter[0].getLatencySamples(); }

    // ramp fades from the delayed input (0) to the Loud output (1); every state moves in any case.
    void process (float* const* channels, int numChannels, int i, float ramp) noexcept
    {
        const int n = std::min ({ numChannels, 2, splitChannels });
        float bands[3][2] = {};
        float dry[2] = { 0.0f, 0.0f };
        for (int c = 0; c < n; ++c)
        {
            const float x = channels[c][i];
            dry[c] = dryDelay[c].push (x);
            float rest = 0.0f;
            lowSplit.processSample (c, x, bands[0][c], rest);
            highSplit.processSample (c, rest, bands[1][c], bands[2][c]);
        }

        float deepest = 0.0f;
        for (int b = 0; b < 3; ++b)
        {
            float p = 0.0f;
            for (int c = 0; c < n; ++c)
                p = std::max (p, std::abs (bands[b][c]));

            auto& env = bandEnvelope[b];
            env.level = dynamics::follow (env.level, p, env.attack, env.release);

            auto& limiter = bandLimiter[b];
            limiter.ceiling = std::max (0.001f, std::max (p, env.level) * giveBack);
            float* band[2] = { &bands[b][0], &bands[b][1] };
            limiter.process (band, n, 0);
            deepest = std::min (deepest, limiter.meter.load (std::memory_order_relaxed));
        }
        reductionDb.store (deepest, std::memory_order_relaxed);

        for (int c = 0; c < n; ++c)
        {
            const float s = (bands[0][c] + bands[1][c] + bands[2][c]) * makeUp;
            const float y = blockDc (s, dcIn[c], dcOut[c], dcCoefficient);
            channels[c][i] = ramp >= 1.0f ? y : ramp <= 0.0f ? dry[c] : dry[c] + (y - dry[c]) * ramp;
        }
    }
};

// The bus's automatic make-up (the engine's level keeper with 0.9 s averages and 0.25 s smoothing),
// allowed to move between -20 dB and +18 dB.
void prepareBusLevelMatch (LevelKeeper& levelMatch, double fs) noexcept;
