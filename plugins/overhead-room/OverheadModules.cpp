/*
 * Sets up and clears the Room-role modules whose processing is declared alongside. Each prepare
 * turns times in seconds into one-pole coefficients at the given rate, designs its filters, and
 * then clears the running state. Each reset clears levels and filter memory but keeps the
 * coefficients, so it can run without a new prepare. TiltEq caches the dB it was built for and
 * rebuilds its two bands only when that value changes.
 */
#include "plugins/overhead-room/OverheadModules.h"

#include "engine/dsp/Keepers.h"

#include <cmath>

namespace overhead
{

void SmashCompressor::prepare (double fs) noexcept
{
    detector.reset();
    // The detector only sees what lies above 120 Hz, so low-end energy does not raise the peak
    // level that sets the reduction.
    detector.setHighPass (fs, 120.0f, 0.7071f);
    peakAttack = onePoleCoefficient (0.0002, fs);
    peakRelease = onePoleCoefficient (0.06, fs);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.0, fs);
    // The hold rises at once in process, so its attack coefficient stays 0.
    holdAttack = 0.0f;
    holdRelease = onePoleCoefficient (0.4, fs);
    reset();
}

void SmashCompressor::reset() noexcept
{
    detector.reset();
    peakLevel = slowLevel = holdDb = 0.0f;
    reductionDb.store (0.0f);
}

//==============================================================================
void TiltEq::prepare (double fs) noexcept
{
    sampleRate = fs;
    reset();
    // -1 differs from 0, so the setGain call below is sure to build flat bands; the reset that
    // follows clears any memory left from the old coefficients.
    lastDb = -1.0f;
    setGain (0.0f);
    reset();
}

void TiltEq::setGain (float dB) noexcept
{
    // An exact compare. Example at 5 dB: the low band dips by 2 dB at 250 Hz and the high band
    // lifts by 1.25 dB.
    if (dB == lastDb)
        return;

    lowPeak.setPeak (sampleRate, 250.0f, 1.0f, dynamics::fromDb (-0.4f * dB));
    // At 44.1 kHz, 0.4 fs is 17640 Hz, so the band stays at 3 kHz; the cap only applies at rates
    // below 7.5 kHz.
    highPeak.setPeak (sampleRate, std::min (0.4f * (float) sampleRate, 3000.0f), 1.2f, dynamics::fromDb (0.25f * dB));
    lastDb = dB;
}

//==============================================================================
void MonoLow::prepare (double fs, float frequency) noexcept
{
    lowPass.reset();
    lowPass.setLowPass (fs, std::clamp (frequency, 20.0f, 0.4f * (float) fs), 0.7071f);
    smoothing = onePoleCoefficient (0.03, fs);
    lowPass.reset();
    // Snapping to the target means the amount does not ramp after a prepare.
    amount = target;
}

//==============================================================================
void RoomSend::prepare (double fs)
{
    reverb.highPassFreq = 100.0f;
    reverb.prepare (fs);
    reverb.setPreDelay (0);
    // The room's sustain rule at 0.2: loop gain 0.06875, low correction 0.0064.
    reverb.setSustain (0.2f);
    reverb.setDamping (40.0f);
    reverb.inputCoeff = 0.65f;

    lowPass.reset();
    // At 48 kHz the cap is 7000 Hz, not 19200.
    lowPass.setLowPass (fs, (float) std::min (0.4 * fs, 7000.0), 0.7071f);
    release = onePoleCoefficient (0.05, fs);
    // One second of samples, e.g. 48000 at 48 kHz, which is the silence that process waits out
    // before it sleeps.
    quietLimit = (int32_t) std::nearbyint (fs);
    reset();
}

void RoomSend::reset() noexcept
{
    reverb.reset();
    lowPass.reset();
    inLevel = outLevel = 0.0f;
    quietCount = 0;
    asleep = false;
}

} // namespace overhead
