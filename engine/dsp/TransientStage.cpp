/*
 * Sets up the shapers and the level keeper of TransientStage. prepare derives the keeper's
 * follower and smoothing coefficients from fixed values and the rate, setAmounts turns percent
 * amounts into shaper shapes, and reset clears the envelopes but keeps the coefficients.
 */
#include "engine/dsp/TransientStage.h"

void TransientStage::prepare (double sampleRate, double attackK, double sustainK) noexcept
{
    attackShaper.prepare (sampleRate, attackK);
    sustainShaper.prepare (sampleRate, sustainK);
    inAttack = outAttack = onePoleCoefficient (0.005, sampleRate);
    inRelease = outRelease = onePoleCoefficient (1.5, sampleRate);
    gainSmoothing = onePoleCoefficient (0.2, sampleRate);
    inEnv = outEnv = 0.0f;
    keeperGain = 1.0f;
}

void TransientStage::setAmounts (float attackAmount, float sustainAmount) noexcept
{
    // e.g. an attack of 100 gives 0.85; the clamp only acts above about 117.6.
    const double a = std::clamp (0.0085 * (double) attackAmount, -1.0, 1.0);
    // The sign is flipped, so with the default scale 0.0062 a sustain of 100 gives -0.62 and a
    // sustain of -100 gives 0.62.
    const double s = std::clamp (-(double) sustainScale * (double) sustainAmount, -1.0, 1.0);
    attackShaper.setShape (a);
    sustainShaper.setShape (s);
}

void TransientStage::reset() noexcept
{
    attackShaper.reset();
    sustainShaper.reset();
    inEnv = outEnv = 0.0f;
    keeperGain = 1.0f;
}
