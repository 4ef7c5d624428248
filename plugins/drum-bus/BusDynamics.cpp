/*
 * Prepares and configures the Squash compressor, the Loud limiter and the bus level match. prepare
 * stores the sample rate before it calls setTiming, so the timing coefficients follow the new
 * rate. Each prepare ends in reset, which clears filter and envelope state and sets the published
 * reduction back to 0.
 */
#include "plugins/drum-bus/BusDynamics.h"

void SquashCompressor::prepare (double fs, int blockSize)
{
    sampleRate = fs;
    prepareCrossover (split, fs, blockSize, 2, 80.0f);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.0, fs);
    setTiming (attackMs, releaseMs);
    reset();
}

void SquashCompressor::setMode (int mode) noexcept
{
    squashMode = std::clamp (mode, (int) soft, (int) brit);
    kneeDb = mode <= soft ? 6.0f : 0.0f;
    // Recomputed here because Brit scales both times. For example, a 6 ms attack and a 150 ms
    // release become 3 ms and 90 ms.
    setTiming (attackMs, releaseMs);
}

void SquashCompressor::setTiming (float newAttackMs, float newReleaseMs) noexcept
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    const bool isBrit = squashMode == brit;
    const float kA = isBrit ? 0.5f : 1.0f;
    const float kR = isBrit ? 0.6f : 1.0f;
    attackCoeff = onePoleCoefficient (std::max (attackMs * kA, 0.1f) * 0.001, sampleRate);
    releaseCoeff = onePoleCoefficient (std::max (releaseMs * kR, 5.0f) * 0.001, sampleRate);
}

float SquashCompressor::ratioFor (float violence, int mode) noexcept
{
    const float v = violence / 100.0f;
    // Violence 50 gives v = 0.5 and 0.5^1.5 ≈ 0.354, so the ratio is 2 + 6.36 ≈ 8.36, and Brit
    // takes 12.5. Negative violence gives 2, and anything above 100 gives 20.
    const float ratio = v < 0.0f ? 2.0f : 2.0f + 18.0f * std::pow (std::min (v, 1.0f), 1.5f);
    return mode == brit ? std::min (1.5f * ratio, 20.0f) : ratio;
}

void SquashCompressor::reset() noexcept
{
    split.reset();
    envelope = slowLevel = 0.0f;
    reductionDb.store (0.0f);
}

//==============================================================================
void LoudLimiter::prepare (int blockSize, int channels, double fs)
{
    splitChannels = std::clamp (channels, 1, 2);
    prepareCrossover (lowSplit, fs, blockSize, splitChannels, 150.0f);
    prepareCrossover (highSplit, fs, blockSize, splitChannels, 3000.0f);

    // Release times per band, from low to high: the low band recovers slowest.
    const double releases[3] = { 0.12, 0.04, 0.02 };
    for (int b = 0; b < 3; ++b)
    {
        bandLimiter[b].prepare (fs, 0.002, 0.0005, releases[b]);
        // An attack of 0 is the envelope's instant attack, so its level can follow a new peak at
        // once.
        bandEnvelope[b].attack = 0.0f;
        bandEnvelope[b].release = onePoleCoefficient (2.0, fs);
    }

    // Each dry line holds one lookahead plus two samples and delays by exactly one lookahead, so
    // the delayed input lines up with the limited bands for the ramp.
    const int lookahead = getLatencySamples();
    for (auto& line : dryDelay)
        line.prepare (lookahead + 2, lookahead);

    dcCoefficient = busDcCoefficient (fs);
    reset();
}

void LoudLimiter::setAmount (float amountDb) noexcept
{
    // Both gains come from the same amount with opposite signs, so raising A lowers every band's
    // ceiling and raises the make-up together.
    giveBack = dynamics::fromDb (-amountDb);
    makeUp = dynamics::fromDb (amountDb);
}

void LoudLimiter::reset() noexcept
{
    lowSplit.reset();
    highSplit.reset();
    for (int b = 0; b < 3; ++b)
    {
        bandLimiter[b].reset();
        bandEnvelope[b].level = 0.0f;
    }
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0f;
    for (auto& line : dryDelay)
        line.clear();
    reductionDb.store (0.0f);
}

//==============================================================================
void prepareBusLevelMatch (LevelKeeper& levelMatch, double fs) noexcept
{
    levelMatch.prepare (fs);
    // 0.1 to 8 in gain, which is -20 dB to about +18 dB.
    levelMatch.minGain = 0.1f;
    levelMatch.maxGain = 8.0f;
}
