#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// One-pole coefficient for a time constant of t seconds, in single precision as every envelope here uses.
float onePoleCoefficient (double seconds, double sampleRate) noexcept;

// Holds a section's loudness while its filters or shapers change the tone.
struct LevelKeeper
{
    float inAttack = 0.0f;
    float inRelease = 0.0f;
    float inEnergy = 0.0f;
    float outAttack = 0.0f;
    float outRelease = 0.0f;
    float outEnergy = 0.0f;
    float gain = 1.0f;
    float gainSmoothing = 0.0f;
    float minGain = 1.0f;
    float maxGain = 4.0f;

    // Sets the energy coefficients (0.9 s) and the gain smoothing (0.25 s) and clears the state;
    // the gain limits are the owner's.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // pre and post: the section's level before and after it; returns the make-up gain.
    float step (float pre, float post) noexcept
    {
        const float a = pre * pre;
        const float b = post * post;
        inEnergy = (inEnergy - a) * (a > inEnergy ? inAttack : inRelease) + a;
        outEnergy = (outEnergy - b) * (b > outEnergy ? outAttack : outRelease) + b;

        float target = 1.0f;
        if (outEnergy > 1.0e-12f)
        {
            target = std::sqrt (inEnergy / outEnergy);
            if (target < minGain)
                target = minGain;
            if (target > maxGain)
                target = maxGain;
        }
        gain = (gain - target) * gainSmoothing + target;
        return gain;
    }

    // step on pre[k] and post[k] for k = 0..count - 1 in turn, gains[k] its result; the same bits,
    // the state held in registers over the run.
    void stepRun (const float* pre, const float* post, float* gains, int count) noexcept
    {
        LevelKeeper k = *this;
        for (int j = 0; j < count; ++j)
            gains[j] = k.step (pre[j], post[j]);
        *this = k;
    }

    // Sample i of up to two channels through a section, out[c] = section (c, x[c]), with the step
    // on the peaks before and after it; returns the make-up gain for the caller to apply.
    template <typename Section>
    float keep (const float* const* channels, int numChannels, int i, float (&out)[2], Section&& section) noexcept
    {
        float pre = 0.0f, post = 0.0f;
        for (int c = 0; c < std::min (numChannels, 2); ++c)
        {
            const float x = channels[c][i];
            out[c] = section (c, x);
            pre = std::max (pre, std::abs (x));
            post = std::max (post, std::abs (out[c]));
        }
        return step (pre, post);
    }
};

// Gate on the room return that opens on the dry hits.
struct RoomGate
{
    float fastAttack = 0.0f;
    float fastRelease = 0.0f;
    float fastEnv = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowEnv = 0.0f;
    float gain = 0.0f;
    float openCoeff = 0.0f;
    float closeCoeff = 0.0f;
    int32_t holdCounter = 0;
    int32_t holdLength = 0;
    bool enabled = false;
    double sampleRate = 44100.0;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // Hold time in milliseconds ("revGate"); the gate is enabled above 1 ms.
    void setHold (float milliseconds) noexcept;

    // Returns the gate gain, 0 to 1, for the room return.
    float step (float dryPeak) noexcept;
};
