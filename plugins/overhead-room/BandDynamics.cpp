/*
 * Designs the band-pass used by the band dynamics and prepares and resets their envelope types.
 * Each prepare stores the rate and fills the fast and slow one-pole coefficients with defaults. It
 * then resets, so filter state, both levels and the meter start at rest. setFastTimes later
 * replaces only the fast pair, using that stored rate. reset clears the filter state and the
 * levels but keeps the designs and coefficients, so a band can be cleared without being
 * redesigned.
 */
#include "plugins/overhead-room/BandDynamics.h"

void setBandPass (StereoBiquad& pair, float freq, float q, double fs) noexcept
{
    float f = freq;
    // Corners below 20 Hz or above 0.45 fs are pulled inside that range; at 44.1 kHz, a 21 kHz
    // band is set at 19845 Hz.
    if (f < 20.0f)
        f = 20.0f;
    else if (f > 0.45 * fs)
        f = (float) (0.45 * fs);
    pair.setBandPass (fs, f, q);
}

//==============================================================================
void DynamicBand::prepare (double fs, float freq, float q) noexcept
{
    sampleRate = fs;
    setBandPass (band, freq, q, fs);
    fastAttack = onePoleCoefficient (0.002, fs);
    fastRelease = onePoleCoefficient (0.060, fs);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.5, fs);
    reset();
}

void DynamicBand::setFastTimes (double attackSeconds, double releaseSeconds) noexcept
{
    // This uses the rate stored by prepare; called before prepare, it builds coefficients for the
    // default 48 kHz.
    fastAttack = onePoleCoefficient (attackSeconds, sampleRate);
    fastRelease = onePoleCoefficient (releaseSeconds, sampleRate);
}

void DynamicBand::reset() noexcept
{
    band.reset();
    fastLevel = slowLevel = 0.0f;
    cutDb.store (0.0f);
}

//==============================================================================
void BandEnvelopes::setFastTimes (float attackMs, float releaseMs) noexcept
{
    // A time of 0 or less gives a coefficient of 0.
    fastAttack = attackMs > 0.0f ? onePoleCoefficient (attackMs * 0.001, sampleRate) : 0.0f;
    fastRelease = releaseMs > 0.0f ? onePoleCoefficient (releaseMs * 0.001, sampleRate) : 0.0f;
}

void BandEnvelopes::reset() noexcept
{
    band.reset();
    fastLevel = slowLevel = 0.0f;
    reductionDb.store (0.0f);
}

//==============================================================================
void BandCompressor::prepare (double fs) noexcept
{
    sampleRate = fs;
    // The band filter is not designed here; its owner sets it.
    fastAttack = onePoleCoefficient (0.003, fs);
    fastRelease = onePoleCoefficient (0.120, fs);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.0, fs);
    reset();
}

