/*
 * Sets up the glue compressor's coefficients and state. prepare stores the rate first, because
 * setTiming and setSidechainType both derive their coefficients from sampleRate. It then rebuilds
 * the timing from the stored attack and release, puts side-chain type 1, and clears the state with
 * reset.
 */
#include "plugins/overhead-room/GlueCompressor.h"

#include <juce_dsp/juce_dsp.h>

void GlueCompressor::setSidechainType (int32_t type) noexcept
{
    sidechainType = type;
    const double fs = sampleRate;
    switch (type)
    {
        case 2:
            sidechainA.setCoefficients (BiquadCoefficients::fromRaw (
                juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (fs, 800.0f)));
            sidechainB.setHighShelf (fs, 4000.0f, 0.7f, 1.4125376f);
            break;
        case 1:
            sidechainA.setLowShelf (fs, 300.0f, 0.5f, 0.35481337f);
            sidechainB.setHighShelf (fs, 2500.0f, 0.5f, 2.818383f);
            break;
        default:
            sidechainA.setPeak (fs, 1000.0f, 1.0f, 1.0f);
            sidechainB.setPeak (fs, 1000.0f, 1.0f, 1.0f);
            break;
    }
}

void GlueCompressor::setTiming (float newAttackMs, float newReleaseMs) noexcept
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    // Both detectors share one attack and one release. For example, an attack of 0.01 ms is taken
    // as 0.03 ms, and a release of 1 ms as 5 ms.
    const float attack = onePoleCoefficient (std::max (attackMs, 0.03f) * 0.001, sampleRate);
    const float release = onePoleCoefficient (std::max (releaseMs, 5.0f) * 0.001, sampleRate);
    for (auto& d : detector)
    {
        d.attack = attack;
        d.release = release;
    }
}

void GlueCompressor::prepare (double fs, float ratio, float knee) noexcept
{
    sampleRate = fs;
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.0, fs);
    setTiming (attackMs, releaseMs);
    compressionRatio = ratio;
    kneeDb = knee;
    // With link at 1 each detector follows the louder channel's power, since e becomes the peak of
    // the two.
    link = 1.0f;
    setSidechainType (1);
    reset();
}

void GlueCompressor::reset() noexcept
{
    sidechainA.reset();
    sidechainB.reset();
    for (auto& d : detector)
        d.level = 0.0f;
    slowLevel = 0.0f;
    reductionDb.store (0.0f);
}
