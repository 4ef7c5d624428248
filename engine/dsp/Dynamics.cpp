/*
 * Converts each module's times in seconds into one-pole coefficients at the sample rate, then
 * clears its running state. Call prepare before processing: the header's per-sample code reads
 * these coefficients and buffers.
 */
#include "engine/dsp/Dynamics.h"

void ExpanderGate::prepare (double sampleRate, double fastAttackS, double fastReleaseS,
                            double slowAttackS, double slowReleaseS, double openS, double closeS,
                            double holdS) noexcept
{
    fs = sampleRate;
    fastAttack = onePoleCoefficient (fastAttackS, fs);
    fastRelease = onePoleCoefficient (fastReleaseS, fs);
    slowAttack = onePoleCoefficient (slowAttackS, fs);
    slowRelease = onePoleCoefficient (slowReleaseS, fs);
    openCoeff = onePoleCoefficient (openS, fs);
    closeCoeff = onePoleCoefficient (closeS, fs);
    // Rounded to the nearest sample, e.g. 0.05 s at 48 kHz holds for 2400 samples.
    holdLength = dynamics::sampleCount (holdS, fs);
    reset();
}

void ExpanderGate::reset() noexcept
{
    fastEnv = slowEnv = gainDb = 0.0f;
    holdCount = 0;
    meter.store (0.0f);
}

//==============================================================================
void BleedDucker::prepare (int blockSize, int numChannels, double sampleRate, double tune)
{
    fs = sampleRate;
    splitChannels = std::max (1, numChannels);
    // At least one channel is prepared, so the split has state even when zero channels are asked
    // for.
    split.prepare ({ fs, (juce::uint32) std::max (1, blockSize), (juce::uint32) splitChannels });
    split.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    split.setCutoffFrequency (1500.0f);
    detector.reset();
    // Needs fs from above, because setTune clamps to 0.4 fs.
    setTune (tune);
    fastAttack = onePoleCoefficient (0.001, fs);
    fastRelease = onePoleCoefficient (0.040, fs);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.0, fs);
    riseCoeff = onePoleCoefficient (0.0005, fs);
    fallCoeff = onePoleCoefficient (0.045, fs);
    split.reset();
    detector.reset();
    fastEnv = slowEnv = 0.0f;
    gain = 1.0f;
    meter.store (0.0f);
}

void BleedDucker::setTune (double frequency) noexcept
{
    // The lower bound first: it wins should 0.4 fs ever fall below it.
    double f = frequency;
    // At 48 kHz, a tune of 25000 Hz becomes 19200 Hz and 10 Hz becomes 30 Hz.
    if (f < 30.0)
        f = 30.0;
    else if (f > 0.4 * fs)
        f = 0.4 * fs;
    detector.setBandPass (fs, (float) f, 0.6f);
}

//==============================================================================
void PeakCompressor::prepare (double sampleRate, double attackS, double releaseS,
                              double slowAttackS, double slowReleaseS) noexcept
{
    attack = onePoleCoefficient (attackS, sampleRate);
    release = onePoleCoefficient (releaseS, sampleRate);
    slowAttack = onePoleCoefficient (slowAttackS, sampleRate);
    slowRelease = onePoleCoefficient (slowReleaseS, sampleRate);
    reset();
}

void PeakCompressor::reset() noexcept
{
    env = slowEnv = 0.0f;
    gainReduction.store (0.0f);
}

void prepareSlam (PeakCompressor& slam, double sampleRate) noexcept
{
    slam.prepare (sampleRate, 0.001, 0.080, 0.005, 2.0);
    slam.amount = 10.0f;
    slam.ratio = 4.0f;
}

//==============================================================================
void TransientShaper::prepare (double sampleRate, double k) noexcept
{
    // The constant counts samples at 44.1 kHz, so k = 10 at 96 kHz gives about 21.8 samples. Both
    // banks use the base constant until setShape.
    baseConstant = followerConstant = k * sampleRate / 44100.0;
    stepFor[0] = stepFor[1] = StepFactors::of (baseConstant);
    reset();
}

void TransientShaper::setShape (double d) noexcept
{
    d = std::clamp (d, -1.0, 1.0);
    // At d = 0.5 the slow constant is base / 0.501, about twice the base; at -0.5 it is about
    // half; at 1 it is 1000 times the base.
    followerConstant = d > 0.0 ? baseConstant / (1.001 - d) : baseConstant * (d + 1.001);
    stepFor[1] = StepFactors::of (followerConstant);
}

void TransientShaper::reset() noexcept
{
    bankA = {};
    bankB = {};
    phase = 0;
}

//==============================================================================
void LookaheadLimiter::prepare (double sampleRate, double lookaheadS, double attackS, double releaseS)
{
    fs = sampleRate;
    // The window is at least one sample, e.g. 5 ms at 48 kHz gives 240.
    const float product = (float) lookaheadS * (float) sampleRate;
    windowLength = std::max (1, (int32_t) std::nearbyint (product));

    for (auto& d : delay)
    {
        // Two spare slots keep a delay of L below the ring size.
        d.samples.assign ((size_t) windowLength + 2, 0.0f);
        d.writeIndex = 0;
        d.delaySamples = windowLength;
    }

    queue.assign ((size_t) windowLength, QueueEntry {});
    attack = onePoleCoefficient (attackS, fs);
    release = onePoleCoefficient (releaseS, fs);
    reset();
    meter.store (0.0f);
}

void LookaheadLimiter::reset() noexcept
{
    for (auto& d : delay)
    {
        std::fill (d.samples.begin(), d.samples.end(), 0.0f);
        d.writeIndex = 0;
    }

    // holdAtRest writes queue[0], so it must run after the queue has been sized.
    holdAtRest();
}
