#pragma once

#include "engine/dsp/Dynamics.h"

// Transient designer: an attack and a sustain shaper in series, then a keeper that pulls the
// result's peak level back to the input's, so the amounts change the shape of a hit and not its level.
struct TransientStage
{
    static constexpr double attackBase = 22.73736813724629;
    static constexpr double sustainBase = 433.7654689026435;

    TransientShaper attackShaper;
    TransientShaper sustainShaper;
    float inAttack = 0.0f;
    float inRelease = 0.0f;
    float inEnv = 0.0f;
    float outAttack = 0.0f;
    float outRelease = 0.0f;
    float outEnv = 0.0f;
    float keeperGain = 1.0f;
    float gainSmoothing = 0.0f; // 0: the gain follows its target at once until prepared
    float sustainScale = 0.0062f;

    // Puts both shapers back to neutral: set the amounts again afterwards.
    void prepare (double sampleRate, double attackK = attackBase, double sustainK = sustainBase) noexcept;

    // Amounts in percent: attack (e.g. 0..100) and sustain (-100..100; positive gives more sustain).
    void setAmounts (float attackAmount, float sustainAmount) noexcept;

    void reset() noexcept;

    // Keeper steps on the peaks before and after the shaped section; returns the make-up gain.
    float keep (float pre, float post) noexcept
    {
        return keepStep (inEnv, outEnv, keeperGain, pre, post);
    }

    // keep on pre[k] and post[k] for k = 0..count - 1 in turn, gains[k] its result; the same bits,
    // the keeper held in registers over the run.
    void keepRun (const float* pre, const float* post, float* gains, int count) noexcept
    {
        float in = inEnv, out = outEnv, gain = keeperGain;
        for (int j = 0; j < count; ++j)
            gains[j] = keepStep (in, out, gain, pre[j], post[j]);
        inEnv = in;
        outEnv = out;
        keeperGain = gain;
    }

    // Shapes the first two channels; the keeper's peaks and gain cover every channel.
    void process (float* const* channels, int numChannels, int index) noexcept
    {
        float pre = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            pre = std::max (pre, std::abs (channels[c][index]));

        attackShaper.process (channels, numChannels, index);
        sustainShaper.process (channels, numChannels, index);

        float post = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            post = std::max (post, std::abs (channels[c][index]));

        const float g = keep (pre, post);
        for (int c = 0; c < numChannels; ++c)
            channels[c][index] *= g;
    }

private:
    // The keeper's step on state the caller holds.
    float keepStep (float& inEnvelope, float& outEnvelope, float& gain, float pre, float post) const noexcept
    {
        inEnvelope = dynamics::follow (inEnvelope, pre, inAttack, inRelease);
        outEnvelope = dynamics::follow (outEnvelope, post, outAttack, outRelease);

        float target = 1.0f;
        if (outEnvelope > 1.0e-6f)
        {
            const float r = inEnvelope / outEnvelope;
            target = r < 0.25f ? 0.25f : std::min (4.0f, r);
        }
        gain = (gain - target) * gainSmoothing + target;
        return gain;
    }
};
