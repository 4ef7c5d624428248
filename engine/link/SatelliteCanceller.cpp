#include "engine/link/SatelliteCanceller.h"

#include "engine/dsp/Keepers.h"

#include <algorithm>
#include <cmath>

namespace
{
void assignZeros (std::vector<float>& v, int size)
{
    v.assign ((size_t) size, 0.0f);
}

void zero (std::vector<float>& v) noexcept
{
    std::fill (v.begin(), v.end(), 0.0f);
}
} // namespace

//==============================================================================
void SatelliteCanceller::prepare (double sampleRate)
{
    fs = sampleRate;

    if (fft == nullptr)
        fft = std::make_unique<RealFft> (9);

    assignZeros (weights, partitionedFloats);
    assignZeros (history, partitionedFloats);
    for (auto* v : { &refPower, &refAuto, &micAuto, &crossRe, &crossIm, &binStep })
        assignZeros (*v, numBins);
    assignZeros (reference, 2 * blockSize);
    assignZeros (input, blockSize);
    assignZeros (previousInput, blockSize);
    assignZeros (output, blockSize);
    assignZeros (error, blockSize);
    assignZeros (work, 2 * fftSize);
    assignZeros (work2, 2 * fftSize);

    envFastAttack = onePoleCoefficient (0.001, fs);
    envFastRelease = onePoleCoefficient (0.040, fs);
    envSlowAttack = onePoleCoefficient (0.060, fs);
    envSlowRelease = onePoleCoefficient (0.400, fs);
    holdLength = (int32_t) std::nearbyint (0.12 * fs);

    reset();
}

void SatelliteCanceller::reset() noexcept
{
    for (auto* v : { &weights, &history, &refPower, &refAuto, &micAuto, &crossRe, &crossIm,
                     &reference, &input, &previousInput, &output, &error })
        zero (*v);

    envFast = envSlow = 0.0f;
    outputGain = errorPower = inputPower = 0.0f;
    position = head = constrainIndex = holdCount = 0;
}

//==============================================================================
void SatelliteCanceller::processBlock() noexcept
{
    adaptBlock();

    // Nothing non-finite leaves the canceller, not even a broken microphone sample: the block
    // powers above still see it and reset the filter.
    for (auto& y : output)
        if (! std::isfinite (y))
            y = 0.0f;

    // Kept for the next block's microphone spectrum, whether or not this block adapted. A broken
    // sample that passed while amount was 0 must not reach the coherence later.
    std::transform (input.begin(), input.end(), previousInput.begin(),
                    [] (float x) { return std::isfinite (x) ? x : 0.0f; });
}

void SatelliteCanceller::adaptBlock() noexcept
{
    if (fft == nullptr)
        return;

    float* const in = input.data();
    float* const out = output.data();

    if (amount <= 0.0f)
    {
        std::copy (input.begin(), input.end(), output.begin());
        return;
    }

    // The reference comes from another plug-in through shared memory: anything non-finite in it
    // counts as silence, or one bad sample would poison 16 blocks of history.
    for (auto& r : reference)
        if (! std::isfinite (r))
            r = 0.0f;

    // Reference spectrum of the previous and current block.
    std::fill (work.begin(), work.end(), 0.0f);
    std::copy (reference.begin(), reference.end(), work.begin());
    fft->performRealOnlyForwardTransform (work.data(), true);
    head = (head + numPartitions - 1) % numPartitions;
    std::copy (work.begin(), work.begin() + spectrumFloats, history.begin() + head * spectrumFloats);

    // Estimate: overlap-save of every partition against the reference block of its age.
    float* const Y = work2.data();
    std::fill (work2.begin(), work2.end(), 0.0f);

    for (int i = 0; i < numPartitions; ++i)
    {
        const float* __restrict x = history.data() + ((head + i) % numPartitions) * spectrumFloats;
        const float* __restrict w = weights.data() + i * spectrumFloats;
        float* __restrict y = Y;

        for (int k = 0; k < spectrumFloats; k += 2)
        {
            y[k] += x[k] * w[k] - x[k + 1] * w[k + 1];
            y[k + 1] += x[k] * w[k + 1] + x[k + 1] * w[k];
        }
    }

    fft->performRealOnlyInverseTransform (Y);
    const float* const est = Y + blockSize;

    bool estimateFinite = true;
    for (int n = 0; n < blockSize; ++n)
        estimateFinite = estimateFinite && std::isfinite (est[n]);

    float E = 0.0f, S = 0.0f;
    float previousS = 0.0f, R = 0.0f, previousR = 0.0f;

    for (int n = 0; n < blockSize; ++n)
    {
        const float e = in[n] - est[n];
        error[(size_t) n] = e;
        out[n] = in[n] - est[n] * amount * outputGain;
        E += e * e;
        S += in[n] * in[n];
        previousS += previousInput[(size_t) n] * previousInput[(size_t) n];
        R += reference[(size_t) (blockSize + n)] * reference[(size_t) (blockSize + n)];
        previousR += reference[(size_t) n] * reference[(size_t) n];
    }

    // A broken estimate must not reach the output: the block passes as it came in.
    if (! estimateFinite)
        std::copy (input.begin(), input.end(), output.begin());

    // Onset hold: the own drum's hits would otherwise be learnt as bleed.
    for (int n = 0; n < blockSize; ++n)
    {
        const float v = std::abs (in[n]);
        const float cf = v > envFast ? envFastAttack : envFastRelease;
        envFast = (envFast - v) * cf + v;
        const float cs = v > envSlow ? envSlowAttack : envSlowRelease;
        envSlow = (envSlow - v) * cs + v;

        if (holdOnOnsets && envFast > 0.01f && envFast > 3.0f * envSlow)
            holdCount = holdLength;
    }

    bool adapt = amount > 0.0f;

    if (holdCount > 0)
    {
        holdCount = std::max (0, holdCount - blockSize);
        adapt = false;
    }

    // A hit that has just reached the reference while this microphone has not risen may still be on
    // its way through the bleed path. Such a block cannot show whether the estimate helps, so it
    // moves neither the applied share nor the divergence test: an estimate running slightly early
    // against a microphone that is still quiet is not divergence.
    const bool referenceLeads = R > 2.0f * previousR && S <= 2.0f * previousS;

    if (holdCount == 0 && amount > 0.0f && ! referenceLeads)
    {
        errorPower = 0.9f * errorPower + 0.1f * E;
        inputPower = 0.9f * inputPower + 0.1f * S;
        // Apply the estimate only while it lowers the level by at least 1 dB.
        const float w = (errorPower < 0.794f * inputPower && inputPower > 1e-9f) ? 1.0f : 0.0f;
        outputGain += (w - outputGain) * 0.1f;
    }

    if (! std::isfinite (E) || ! std::isfinite (S) || (inputPower > 1e-9f && errorPower > 2.0f * inputPower))
    {
        // Start over, but the block just computed still goes out: clearing it as well would drop
        // 256 samples of the microphone.
        std::copy (output.begin(), output.end(), work.begin());
        reset();
        std::copy (work.begin(), work.begin() + blockSize, output.begin());
        return;
    }

    // Every bin's power over the partitions, partition by partition (each bin's sum in the same
    // order as bin by bin, but across bins at once).
    double binPower[numBins] {};

    for (int p = 0; p < numPartitions; ++p)
    {
        const float* __restrict x = history.data() + p * spectrumFloats;

        for (int k = 0; k < numBins; ++k)
            binPower[k] += (double) x[2 * k] * x[2 * k] + (double) x[2 * k + 1] * x[2 * k + 1];
    }

    double meanPower = 0.0;

    for (int k = 0; k < numBins; ++k)
    {
        const float ak = (float) binPower[k];
        refPower[(size_t) k] = std::max (0.85f * refPower[(size_t) k] + 0.15f * ak, ak);
        meanPower += refPower[(size_t) k];
    }

    const float m = (float) (meanPower / numBins);

    if (! adapt || m < 1e-10f)
        return;

    // Microphone spectrum over the same 512 samples as the reference's, and the smoothed auto- and
    // cross-spectra for the coherence.
    std::fill (work2.begin(), work2.end(), 0.0f);
    std::copy (previousInput.begin(), previousInput.end(), work2.begin());
    std::copy (input.begin(), input.end(), work2.begin() + blockSize);
    fft->performRealOnlyForwardTransform (work2.data(), true);

    const float* const X = history.data() + head * spectrumFloats;
    const float* const M = work2.data();

    for (int k = 0; k < numBins; ++k)
    {
        const float xr = X[2 * k], xi = X[2 * k + 1];
        const float mr = M[2 * k], mi = M[2 * k + 1];
        refAuto[(size_t) k] = 0.9f * refAuto[(size_t) k] + 0.1f * (xr * xr + xi * xi);
        micAuto[(size_t) k] = 0.9f * micAuto[(size_t) k] + 0.1f * (mr * mr + mi * mi);
        crossRe[(size_t) k] = 0.9f * crossRe[(size_t) k] + 0.1f * (xr * mr + xi * mi);
        crossIm[(size_t) k] = 0.9f * crossIm[(size_t) k] + 0.1f * (xr * mi - mr * xi);
    }

    // Error spectrum.
    std::fill (work.begin(), work.end(), 0.0f);
    std::copy (error.begin(), error.end(), work.begin() + blockSize);
    fft->performRealOnlyForwardTransform (work.data(), true);
    const float* const Err = work.data();

    // Adapt only where the two microphones are coherent.
    for (int k = 0; k < numBins; ++k)
    {
        const float cr = crossRe[(size_t) k], ci = crossIm[(size_t) k];
        const float coh = juce::jlimit (0.0f, 1.0f, (cr * cr + ci * ci) / (micAuto[(size_t) k] * refAuto[(size_t) k] + 1e-20f));
        binStep[(size_t) k] = coh < 0.2f ? 0.0f : (coh - 0.2f) / 0.8f * coh;
    }

    const float floorPower = std::max (1e-12f, 0.001f * m);

    // Each bin's step once, not once per partition (the microphone spectrum is no longer needed).
    float* const binGain = work2.data();
    for (int k = 0; k < numBins; ++k)
        binGain[k] = binStep[(size_t) k] > 0.0f ? binStep[(size_t) k] * stepSize / (refPower[(size_t) k] + floorPower) : 0.0f;

    for (int p = 0; p < numPartitions; ++p)
    {
        const float* x = history.data() + ((head + p) % numPartitions) * spectrumFloats;
        float* w = weights.data() + p * spectrumFloats;

        for (int k = 0; k < numBins; ++k)
        {
            if (binStep[(size_t) k] <= 0.0f)
                continue;

            const float g = binGain[k];
            const float xr = x[2 * k], xi = x[2 * k + 1];
            const float er = Err[2 * k], ei = Err[2 * k + 1];
            w[2 * k] = w[2 * k] * leak + (xr * er + xi * ei) * g;
            w[2 * k + 1] = w[2 * k + 1] * leak + (xr * ei - xi * er) * g;
        }
    }

    // Cut one partition's response back to 256 taps; each gets its turn every 16 blocks.
    float* const c = weights.data() + constrainIndex * spectrumFloats;
    std::fill (work2.begin(), work2.end(), 0.0f);
    std::copy (c, c + spectrumFloats, work2.begin());
    fft->performRealOnlyInverseTransform (work2.data());
    std::fill (work2.begin() + blockSize, work2.end(), 0.0f);
    fft->performRealOnlyForwardTransform (work2.data(), true);
    std::copy (work2.begin(), work2.begin() + spectrumFloats, c);
    constrainIndex = (constrainIndex + 1) % numPartitions;
}

//==============================================================================
void ListenMonitor::prepare (double sampleRate) noexcept
{
    const int steps = (int) std::floor (0.012 * sampleRate);

    for (auto* ramp : { &satRamp, &bleedRamp })
    {
        ramp->reset (steps);
        ramp->setCurrentAndTargetValue (0.0f);
    }
}

void ListenMonitor::setMode (int mode, bool on) noexcept
{
    satRamp.setTargetValue (mode == 1 && on ? 1.0f : 0.0f);
    bleedRamp.setTargetValue (mode == 2 && on ? 1.0f : 0.0f);
}

void ListenMonitor::process (juce::AudioBuffer<float>& out, const float* sat, const float* const* bleed,
                             int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (satRamp.getCurrentValue() <= 0.0f && satRamp.getTargetValue() <= 0.0f
        && bleedRamp.getCurrentValue() <= 0.0f && bleedRamp.getTargetValue() <= 0.0f)
    {
        satRamp.skip (numSamples);
        bleedRamp.skip (numSamples);
        return;
    }

    if (numChannels <= 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            satRamp.getNextValue();
            bleedRamp.getNextValue();
        }
        return;
    }

    jassert (numChannels <= out.getNumChannels());
    float* const* o = out.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const float h = satRamp.getNextValue();
        const float m = bleedRamp.getNextValue();
        const float s = h * sat[i];
        const float t = std::max (0.0f, 1.0f - h - m);

        for (int c = 0; c < numChannels; ++c)
            o[c][i] = bleed[c][i] * m + (o[c][i] * t + s);
    }

    out.setNotClear();
}
