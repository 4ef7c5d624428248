/*
 * Sets up the snare's modules for a sample rate. Each prepare derives one-pole coefficients from
 * time constants, designs its filters with corners capped below Nyquist, sets up its onset
 * detector through the shared helper, and ends in reset. So prepare must run before any processing
 * and again whenever the rate changes. setTone then derives the support tone's two phase steps and
 * its level from the body frequency and gain.
 */
#include "plugins/snare/SnareModules.h"

#include "engine/dsp/Keepers.h"

namespace
{
    // The two hit detectors differ only in threshold, hold and refractory time.
    void prepareDetector (OnsetDetector& d, double fs, float threshold, double holdS, double refractoryS) noexcept
    {
        d.setTimes (fs, holdS, refractoryS);
        d.ratio = 2.2f;
        d.floor = threshold;
        d.strengthOffset = 0.4f;
        d.strengthRange = 0.38f;
        d.historyMode = false;
        d.keyed = false;
        d.clearState();
    }
} // namespace

//==============================================================================
void SwellCompressor::prepare (double fs) noexcept
{
    sampleRate = fs;
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.0, fs);
    reset();
}

//==============================================================================
void HitSupportTone::prepare (double fs) noexcept
{
    sampleRate = fs;
    prepareDetector (detector, fs, 0.004f, 0.003, 0.030);
    decayCoefficient = onePoleCoefficient (0.032, fs);
    // Stored as one minus the coefficient so process can use it as a step toward the target:
    // envelope += (target - envelope) * attackCoefficient.
    attackCoefficient = 1.0f - onePoleCoefficient (0.0007, fs);
    reset();
}

void HitSupportTone::setTone (float lowFreq, float lowGain) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    // The frequency is raised to 60 Hz from below and capped at 0.2 fs from above, so the 1.48
    // partial stays under 0.3 fs; 194.1 Hz at 48 kHz passes unchanged.
    const double w = lowFreq < 60.0f ? twoPi * 60.0 : twoPi * std::min ((double) lowFreq, 0.2 * sampleRate);
    phaseStep1 = w / sampleRate;
    phaseStep2 = 1.48 * w / sampleRate;
    // Example: lowGain 6.06 dB gives 6.06 / 15 = 0.404, so level = 0.4 * (0.4 + 0.6 * 0.404) ≈
    // 0.257.
    level = 0.4f * (0.4f + 0.6f * std::clamp (lowGain / 15.0f, 0.0f, 1.0f));
}

void HitSupportTone::reset() noexcept
{
    detector.clearState();
    phase1 = phase2 = 0.0;
    envelope = target = amplitude = 0.0f;
}

//==============================================================================
void SnareSigh::prepare (double fs, double highPassHz, double lowPassHz) noexcept
{
    sampleRate = fs;
    // Both corners are capped, at 0.35 fs and 0.4 fs, so the band design stays below Nyquist at
    // low sample rates.
    highPass.setHighPass (fs, (float) std::min (0.35 * fs, highPassHz), 0.7071f);
    lowPass.setLowPass (fs, (float) std::min (0.4 * fs, lowPassHz), 0.7071f);
    detectorBand.setBandPass (fs, 160.0f, 0.6f);
    prepareDetector (detector, fs, 0.002f, 0.004, 0.060);

    levelRise = onePoleCoefficient (0.001, fs);
    levelFall = onePoleCoefficient (0.060, fs);
    attackCoefficient = 1.0f - onePoleCoefficient (0.035, fs);
    decayCoefficient = onePoleCoefficient (0.28, fs);
    // The wait between a detected hit and the start of the swell, 25 ms expressed in samples.
    delayLength = dynamics::sampleCount (0.025, fs);
    reset();
}

void SnareSigh::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    detectorBand.reset();
    detector.clearState();
    level = envelope = target = strength = 0.0f;
    delayCounter = 0;
    // The published gain reads 0 until gain runs again.
    output.store (0.0f);
}
