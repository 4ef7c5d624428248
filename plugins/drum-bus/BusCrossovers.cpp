/*
 * Sets up the crossovers that the bus's processed and dry paths share, and the state that Mono Low
 * and the dry-path matcher need before they run. Each prepare computes its coefficients from the
 * sample rate and then calls reset. A later reset clears filter memory without recomputing
 * anything.
 */
#include "plugins/drum-bus/BusCrossovers.h"

#include "engine/dsp/Keepers.h"

#include <cmath>

void prepareCrossover (juce::dsp::LinkwitzRileyFilter<float>& split, double fs, int blockSize,
                       int channels, float cutoff)
{
    // Zero or negative block sizes and channel counts are raised to 1, so the filter always gets a
    // valid spec.
    split.prepare ({ fs, (juce::uint32) std::max (1, blockSize), (juce::uint32) std::max (1, channels) });
    split.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    split.setCutoffFrequency (cutoff);
    split.reset();
}

float busDcCoefficient (double fs) noexcept
{
    // At 48 kHz this is 1 - 50.27 / 48000, about 0.99895: a pole just inside the unit circle.
    return (float) (1.0 - 8.0 * 6.283185307179586 / fs);
}

//==============================================================================
void MonoLowFolder::prepare (double fs, int blockSize, float monoLowOn)
{
    // Any stored switch value becomes exactly 0 or 1.
    on = monoLowOn > 0.5f ? 1.0f : 0.0f;
    prepareCrossover (split, fs, blockSize, 2, 120.0f);
    foldSmoothing = onePoleCoefficient (0.03, fs);
    // The 30 ms fade in samples: 1440 at 48 kHz.
    ramp.reset ((int) std::floor (0.03 * fs));
    reset();
}

void MonoLowFolder::setOn (float newOn) noexcept
{
    on = newOn;
    ramp.setTargetValue (newOn);
}

void MonoLowFolder::reset() noexcept
{
    split.reset();
    // fold and the ramp jump to `on` instead of fading, so the folder starts settled after a
    // reset.
    fold = on;
    ramp.setCurrentAndTargetValue (on);
}

//==============================================================================
void DryPathMatcher::prepare (int blockSize, int channels, double fs)
{
    // Channel counts outside 1..2 are clamped, and process passes through any channel at or above
    // this count.
    splitChannels = std::clamp (channels, 1, 2);
    prepareCrossover (split80, fs, blockSize, splitChannels, 80.0f);
    prepareCrossover (split150, fs, blockSize, splitChannels, 150.0f);
    prepareCrossover (split3000, fs, blockSize, splitChannels, 3000.0f);
    dcCoefficient = busDcCoefficient (fs);
    reset();
}

void DryPathMatcher::reset() noexcept
{
    split80.reset();
    split150.reset();
    split3000.reset();
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0f;
}
