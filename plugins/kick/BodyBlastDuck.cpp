/*
 * Holds three kick-drum stages and an environment switch. BodyLayer decodes an impulse response
 * once and, on each kick hit detected near 90 Hz, plays it at a speed set by tune, scaled by hit
 * size and thump. BlastDetector spots runs of three hits less than 95 ms apart and, while such a
 * run lasts, subtracts a decaying share of a one-pole low band. detect marks the hit's sample in
 * hitMarks and applyCut consumes that mark, so detect must run before applyCut for the same index.
 * SnareDuck follows the hub's envelope and lowers four bands, opening up around kick hits that
 * logKickHit confirms.
 */
#include "plugins/kick/BodyBlastDuck.h"

#include "plugins/kick/ClickPaths.h"

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Keepers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kick
{
namespace
{
int32_t samplesOf (double seconds, double fs) noexcept
{
    return dynamics::sampleCount (seconds, fs);
}

// Onset times shared by the blast detector and the duck's kick detector.
void prepareHistoryOnset (OnsetDetector& onset, double fs, double holdSeconds, double refractorySeconds) noexcept
{
    onset.setTimes (fs, holdSeconds, refractorySeconds);
    onset.historyMode = true;
    onset.clearState();
}
} // namespace

//==============================================================================
void BodyLayer::load (const void* data, size_t size, double sampleRate)
{
    fs = sampleRate;
    // Response samples per output sample: about 1.088 at 44.1 kHz and 0.5 at 96 kHz.
    ratio = 48000.0 / fs;
    detector.reset();
    detector.setBandPass (fs, 90.0f, 0.7f);
    onset.setTimes (fs, 0.003, 0.030);
    onset.clearState();

    // Decoding happens only while no samples are held, so a later load at another rate keeps the
    // response and redoes only the rate-dependent parts.
    if (data != nullptr && size > 0 && samples.empty())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

        // Responses of 2^24 samples or more are refused, which leaves the layer silent.
        if (reader != nullptr && reader->lengthInSamples > 0 && reader->lengthInSamples < (1 << 24))
        {
            // The file's own rate is not consulted: the response is taken to be at 48 kHz.
            juce::AudioBuffer<float> left (1, (int) reader->lengthInSamples);
            // Only the left channel is read.
            reader->read (&left, 0, left.getNumSamples(), 0, true, false);
            samples.assign (left.getReadPointer (0), left.getReadPointer (0) + left.getNumSamples());
        }
    }

    // The playback rate goes back to untuned, and a position of -1 marks that no response is
    // playing.
    rate = ratio;
    position = -1.0;
    hitStrength = 0.0f;
}

void BodyLayer::setTuneAndThump (float tuneHz, float thumpDb) noexcept
{
    // Tune 90.4 Hz plays the response at its own speed and 180.8 Hz twice as fast, with the factor
    // held to 0.4..2.5. Thump at 0 dB or less silences the layer; 6 dB gives 1.7 × 0.725, about
    // 1.23, and 12 dB or more gives 1.7.
    rate = std::clamp ((double) tuneHz / 90.4, 0.4, 2.5) * ratio;
    level = thumpDb <= 0.0f ? 0.0f : 1.7f * (0.45f + 0.55f * std::min (1.0f, thumpDb / 12.0f));
}

void BodyLayer::process (float* const* channels, int numChannels, int i) noexcept
{
    if (level <= 0.0f || samples.empty())
        return;

    play (channels, numChannels, i, detector.peakOf (channels, numChannels, i));
}

void BodyLayer::processRun (float* const* channels, int start, int end) noexcept
{
    if (level <= 0.0f || samples.empty())
        return;

    // The layer adds to a sample only after its detector heard it.
    constexpr int run = 64;
    // Works in runs of 64 samples: the detector filters the whole run first, then the layer plays
    // over it. This path always reads and writes two channels.
    float levels[run];
    for (int from = start; from < end; from += run)
    {
        const int to = std::min (end, from + run);
        StereoBiquadRun band (detector);
        for (int i = from; i < to; ++i)
            levels[i - from] = band.processPair (StereoPair::of (channels[0][i], channels[1][i])).peak();
        band.store();

        for (int i = from; i < to; ++i)
            play (channels, 2, i, levels[i - from]);
    }
}

void BodyLayer::play (float* const* channels, int numChannels, int i, float detected) noexcept
{
    // A new hit restarts the response, also while it still plays.
    const float s = onset.process (detected, -1.0f);
    if (s > 0.0f)
    {
        hitStrength = hitSize (onset, s);
        position = (double) startOffset;
    }

    if (position < 0.0)
        return;

    const auto k = (size_t) position;
    // Interpolation needs sample k + 1, so playback ends one sample before the last.
    if (k + 1 >= samples.size())
    {
        position = -1.0;
        return;
    }

    const float a = samples[k];
    // Linear interpolation: a position of 10.25 takes a quarter of the way from sample 10 to
    // sample 11.
    const float v = (a + (samples[k + 1] - a) * (float) (position - (double) k)) * hitStrength * level;
    for (int c = 0; c < std::min (numChannels, 2); ++c)
        channels[c][i] += v;
    position += rate;
}

//==============================================================================
void BlastDetector::prepare (int blockSize, double fs)
{
    // One mark per sample index of a block, with at least one.
    hitMarks.assign ((size_t) std::max (1, blockSize), 0);
    lowCoeff = (float) (1.0 - std::exp (-816.8140899333462 / fs));
    keyHighPass.reset();
    // The key high pass sits at 1500 Hz, held to 40 % of the rate.
    keyHighPass.setHighPass (fs, (float) std::min (0.4 * fs, 1500.0), 0.7071f);
    onset.keyed = true;
    prepareHistoryOnset (onset, fs, 0.002, 0.060);
    // At 48 kHz: hold is 960 samples, the blast interval 4560, reset after 14400, and the mix
    // ramps over 1440.
    holdLength = samplesOf (0.020, fs);
    blastInterval = samplesOf (0.095, fs);
    resetAfter = samplesOf (0.300, fs);
    mixStep = 1.0f / (float) std::max (1, samplesOf (0.030, fs));
    reset();
}

void BlastDetector::reset() noexcept
{
    lowState[0] = lowState[1] = 0.0f;
    keyHighPass.reset();
    onset.clearState();
    cutEnv = 1.0f;
    cutDecay = 1.0f;
    mix = 0.0f;
    holdCount = 0;
    sinceHit = 0;
    std::fill (std::begin (intervals), std::end (intervals), 0);
    intervalIndex = 0;
    hitCount = 0;
    blastActive = false;
    std::fill (hitMarks.begin(), hitMarks.end(), (uint8_t) 0);
}

void BlastDetector::detect (const float* const* channels, int numChannels, int i) noexcept
{
    float a = 0.0f, b = 0.0f;
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        a = std::max (a, std::abs (keyHighPass.processSample (c, channels[c][i])));
        b = std::max (b, std::abs (channels[c][i]));
    }

    // Saturates at sinceHitCap rather than overflowing.
    if (sinceHit < sinceHitCap)
        ++sinceHit;

    // The level is the raw peak or three times the beater band, whichever is larger.
    const float s = onset.process (std::max (b, 3.0f * a), a);

    if (s < 0.0f)
    {
        // With no hit, the blast ends once 300 ms pass without one.
        if (sinceHit > resetAfter)
            blastActive = false;
        return;
    }

    // A ring of the last three intervals; hitCount stops at 3.
    intervals[intervalIndex] = sinceHit;
    intervalIndex = (intervalIndex + 1) % 3;
    hitCount = std::min (hitCount, 2) + 1;
    sinceHit = 0;

    if (hitCount < 3)
    {
        blastActive = false;
        return;
    }

    // The slowest of the three intervals must be under the blast interval: at 48 kHz, hits every
    // 80 ms give 3840 < 4560, which counts as a blast.
    const int32_t m = std::max ({ 0, intervals[0], intervals[1], intervals[2] });
    blastActive = m < blastInterval;
    if (! blastActive)
        return;

    // The cut falls to about 0.16 (-16 dB) over the interval less the hold.
    cutDecay = std::exp (-1.8420638f / (float) std::max (1, m - holdLength));
    // A hit inside the block is marked so that applyCut restarts the envelope at that very sample;
    // otherwise the envelope restarts at once. With m 3840 and hold 960, the envelope falls to
    // about 0.16 over 2880 samples.
    if (i >= 0 && i < (int) hitMarks.size())
    {
        hitMarks[(size_t) i] = 1;
    }
    else
    {
        cutEnv = 1.0f;
        holdCount = holdLength;
    }
}

void BlastDetector::applyCut (float* const* channels, int numChannels, int i) noexcept
{
    // The cut fades in and out over 30 ms as a blast starts and ends.
    mix = std::clamp (blastActive ? mix + mixStep : mix - mixStep, 0.0f, 1.0f);

    if (i >= 0 && i < (int) hitMarks.size() && hitMarks[(size_t) i] != 0)
    {
        hitMarks[(size_t) i] = 0;
        cutEnv = 1.0f;
        holdCount = holdLength;
    }

    // The envelope holds for holdLength samples, then decays, never going below 0.1.
    if (holdCount < 1)
        cutEnv = std::max (0.1f, cutEnv * cutDecay);
    else
        --holdCount;

    // The share of the low band taken off: an envelope of 0.16 with full mix removes 84 %, and an
    // envelope of 1 removes none.
    const float e = (1.0f - cutEnv) * mix;
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        // The low band is followed all the time, so the cut starts from the right state.
        lowState[c] += (channels[c][i] - lowState[c]) * lowCoeff;
        if (e > 0.0f)
            channels[c][i] -= e * lowState[c];
    }
}

//==============================================================================
void SnareDuck::prepare (double fs) noexcept
{
    // Time constants: the hub's fast envelope is 0.3 ms / 40 ms, slow 5 ms / 2.5 s, duck 0.5 ms /
    // 150 ms, and the kick bands use a 0.3 ms attack with 30 ms and 8 ms releases.
    fastAttack = onePoleCoefficient (0.0003, fs);
    fastRelease = onePoleCoefficient (0.040, fs);
    slowAttack = onePoleCoefficient (0.005, fs);
    slowRelease = onePoleCoefficient (2.5, fs);
    duckAttack = onePoleCoefficient (0.0005, fs);
    duckRelease = onePoleCoefficient (0.150, fs);
    lowAttack = highAttack = onePoleCoefficient (0.0003, fs);
    lowRelease = onePoleCoefficient (0.030, fs);
    highRelease = onePoleCoefficient (0.008, fs);
    // At 48 kHz: confirm after 288 samples, guard 720 before and 1920 after, ramps of 240, and a
    // lookahead of 96.
    confirmWindow = samplesOf (0.006, fs);
    guardBefore = samplesOf (0.015, fs);
    guardAfter = samplesOf (0.040, fs);
    guardRamp = std::max (1, samplesOf (0.005, fs));
    lookahead = std::max (1, samplesOf (0.002, fs));

    // The four ducked bands; the top one is held to 40 % of the rate.
    bands[0].setBandPass (fs, 210.0f, 1.0f);
    bands[1].setBandPass (fs, 430.0f, 1.0f);
    bands[2].setBandPass (fs, 2200.0f, 0.9f);
    bands[3].setBandPass (fs, (float) std::min (0.4 * fs, 5200.0), 0.9f);
    kickBand.setBandPass (fs, 70.0f, 0.7f);
    kickHighPass.setHighPass (fs, 150.0f, 0.7071f);
    prepareHistoryOnset (onset, fs, 0.002, 0.025);
    reset();
}

void SnareDuck::reset() noexcept
{
    fastEnv = slowEnv = duckDb = 0.0f;
    for (auto& band : bands)
        band.reset();
    kickBand.reset();
    kickHighPass.reset();
    lowEnv = highEnv = 0.0f;
    onset.clearState();
    // Hit slots start at longAgo, so no guard closes before a real kick is logged.
    std::fill (std::begin (kickHits), std::end (kickHits), longAgo);
    kickHitIndex = 0;
    pendingPosition = -1;
}

void SnareDuck::logKickHit (const float* const* channels, int numChannels, int i, int64_t position) noexcept
{
    // The channels are summed to mono and averaged.
    float m = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        m += channels[c][i];
    m /= (float) std::max (1, numChannels);

    lowEnv = dynamics::follow (lowEnv, std::abs (kickBand.processSample (0, m)), lowAttack, lowRelease);
    highEnv = dynamics::follow (highEnv, std::abs (kickHighPass.processSample (0, m)), highAttack, highRelease);

    // Taken before the detector runs, so only the start of a hold sets the pending position, not
    // every sample of it.
    const bool idle = onset.holdCount == 0;
    const float s = onset.process (lowEnv, -1.0f);
    if (idle && (onset.holdCount > 0 || s >= 0.0f))
        pendingPosition = position;

    // Confirmed a few ms later, and only when the low band outweighs the beater band: a click or
    // bleed is not a kick.
    if (pendingPosition >= 0 && position - pendingPosition >= confirmWindow)
    {
        // A hit is confirmed when the low-band envelope exceeds half the high-pass envelope; the
        // eight slots are overwritten round robin.
        if (lowEnv > 0.5f * highEnv)
        {
            kickHits[kickHitIndex] = pendingPosition;
            kickHitIndex = (kickHitIndex + 1) % 8;
        }
        pendingPosition = -1;
    }
}

float SnareDuck::kickGuard (int64_t position) const noexcept
{
    // Around each logged hit the weight is 0 from 15 ms before to 40 ms after, with 5 ms linear
    // ramps outside, and the smallest weight over all eight hits wins. At 48 kHz, 840 samples
    // before a hit the weight is 0.5.
    float w = 1.0f;
    for (const auto hit : kickHits)
    {
        const int64_t e = position - hit;
        float wk = 1.0f;
        if (e >= -guardBefore && e <= guardAfter)
            wk = 0.0f;
        else if (e > -guardBefore - guardRamp && e < -guardBefore)
            wk = (float) (-guardBefore - e) / (float) guardRamp;
        else if (e > guardAfter && e < guardAfter + guardRamp)
            wk = (float) (e - guardAfter) / (float) guardRamp;
        w = std::min (w, wk);
    }
    return w;
}

void SnareDuck::process (float* const* channels, int numChannels, int i, int64_t position, float hubSample) noexcept
{
    // Each band lowered around its centre by the duck gain, in series; with no duck the bands
    // still run and leave the signal as it is.
    const float h = duckStep (position, hubSample);
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        float y = channels[c][i];
        for (auto& band : bands)
            y = y + h * band.processSample (c, y);
        channels[c][i] = y;
    }
}

void SnareDuck::bandsRun (float* const* channels, int start, int end, const float* h) noexcept
{
    // Takes one precomputed gain offset h per sample; as in processRun, two channels are fixed.
    StereoBiquadRun b0 (bands[0]), b1 (bands[1]), b2 (bands[2]), b3 (bands[3]);
    for (int i = start; i < end; ++i)
    {
        const float k = h[i - start];
        StereoPair y = StereoPair::of (channels[0][i], channels[1][i]);
        y = y + b0.processPair (y) * k;
        y = y + b1.processPair (y) * k;
        y = y + b2.processPair (y) * k;
        y = y + b3.processPair (y) * k;
        channels[0][i] = y.left();
        channels[1][i] = y.right();
    }
    storeAll (b0, b1, b2, b3);
}

float SnareDuck::duckStep (int64_t position, float hubSample) noexcept
{
    const float x = std::abs (hubSample);
    // The fast envelope follows the hub and the slow one follows the fast, so the duck responds to
    // how far fast rises over slow.
    fastEnv = dynamics::follow (fastEnv, x, fastAttack, fastRelease);
    slowEnv = dynamics::follow (slowEnv, fastEnv, slowAttack, slowRelease);

    float g = 1.0f;
    if (depth > 0.0f)
    {
        const float t = dynamics::envelopeRise (fastEnv, slowEnv, 0.3f, 0.45f);
        // A smoothstep of the rise, scaled to the depth in dB.
        const float target = depth * t * t * (3.0f - 2.0f * t);
        duckDb = dynamics::follow (duckDb, target, duckAttack, duckRelease);

        // 100 dB or more mutes the bands; otherwise dB becomes gain, with 6 dB giving about 0.5.
        const float o = duckDb >= 100.0f ? 0.0f : std::pow (10.0f, -duckDb / 20.0f);
        if (o < 1.0f)
        {
            const float w = kickGuard (position);
            // The guard scales the duck in dB: w 0.5 with o 0.5 gives about 0.71, and w 0 gives no
            // duck.
            g = w >= 1.0f ? o : w > 0.0f ? std::pow (o, w) : 1.0f;
        }
    }

    // Returned as g - 1, the share of each band's output to add, so no duck returns 0.
    return g - 1.0f;
}

void SnareDuck::flushDenormals() noexcept
{
    flushAll (bands[0], bands[1], bands[2], bands[3], kickBand, kickHighPass);
}

//==============================================================================
bool bodyLayerSwitchedOff()
{
    // Only the exact value 0 switches the layer off; unset or any other value leaves it on.
    const char* value = std::getenv ("HALVO_BODY");
    return value != nullptr && std::strcmp (value, "0") == 0;
}

} // namespace kick
