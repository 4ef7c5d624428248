/*
 * Computes one-pole smoothing coefficients and uses them to set up LevelKeeper and RoomGate for a
 * sample rate. RoomGate::step follows the dry peak with a fast and a slow envelope, opens when the
 * fast one passes 0.28 of the slow one, holds, then closes smoothly. Call prepare before setHold,
 * since setHold reads sampleRate.
 */
#include "engine/dsp/Keepers.h"

#include <cmath>

float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    // exp(-1 / (t fs)); for 0.9 s at 48000 Hz, exp(-1/43200) is about 0.99998.
    return std::exp (-1.0f / (float) (seconds * sampleRate));
}

void LevelKeeper::prepare (double sampleRate) noexcept
{
    inAttack = inRelease = outAttack = outRelease = onePoleCoefficient (0.9, sampleRate);
    gainSmoothing = onePoleCoefficient (0.25, sampleRate);
    reset();
}

void LevelKeeper::reset() noexcept
{
    inEnergy = outEnergy = 0.0f;
    gain = 1.0f;
}

void RoomGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    fastAttack = onePoleCoefficient (0.0005, sampleRate);
    fastRelease = onePoleCoefficient (0.025, sampleRate);
    slowAttack = onePoleCoefficient (0.005, sampleRate);
    slowRelease = onePoleCoefficient (2.0, sampleRate);
    openCoeff = onePoleCoefficient (0.001, sampleRate);
    closeCoeff = onePoleCoefficient (0.070, sampleRate);
    reset();
}

void RoomGate::reset() noexcept
{
    fastEnv = slowEnv = gain = 0.0f;
    holdCounter = 0;
}

void RoomGate::setHold (float milliseconds) noexcept
{
    // 50 ms at 48000 Hz gives 2400 samples.
    holdLength = (int32_t) std::nearbyint ((double) milliseconds * 0.001 * sampleRate);
    enabled = milliseconds > 1.0f;
}

float RoomGate::step (float dryPeak) noexcept
{
    const float p = dryPeak;
    fastEnv = (fastEnv - p) * (p > fastEnv ? fastAttack : fastRelease) + p;
    slowEnv = (slowEnv - p) * (p > slowEnv ? slowAttack : slowRelease) + p;

    float target = 0.0f;
    // The floor keeps near-silence from opening the gate.
    if (slowEnv > 1.0e-6f && fastEnv > 0.28f * slowEnv)
    {
        holdCounter = holdLength;
        target = 1.0f;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
        // Target stays 1 for holdLength - 1 samples after the last trigger.
        target = holdCounter > 0 ? 1.0f : 0.0f;
    }

    // Rises with the 1 ms coefficient, falls with the 70 ms one.
    gain = (gain - target) * (target > gain ? openCoeff : closeCoeff) + target;
    return gain;
}
