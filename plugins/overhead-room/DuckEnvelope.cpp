/*
 * Prepares the duck envelope's one-pole coefficients from the stored rate: fast and slow level
 * followers, and a gain smoother with a 0.5 ms attack. It then clears the levels, both gains and
 * the published reading.
 */
#include "plugins/overhead-room/DuckEnvelope.h"

void DuckEnvelope::prepare (double fs) noexcept
{
    sampleRate = fs;
    fastAttack = onePoleCoefficient (0.0003, fs);
    fastRelease = onePoleCoefficient (0.040, fs);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.5, fs);
    gainAttack = onePoleCoefficient (0.0005, fs);
    gainRelease = onePoleCoefficient (0.150, fs);
    reset();
}

void DuckEnvelope::setRelease (float releaseMs) noexcept
{
    gainAttack = onePoleCoefficient (0.0005, sampleRate);
    // Release is floored at 10 ms, so a 5 ms request becomes 10 ms.
    gainRelease = onePoleCoefficient (std::max (releaseMs, 10.0f) * 0.001, sampleRate);
}

void DuckEnvelope::reset() noexcept
{
    fastLevel = slowLevel = gainDb = duckDb = 0.0f;
    publishedDb.store (0.0f);
}
