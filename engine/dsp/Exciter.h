#pragma once

#include "engine/dsp/Filters.h"
#include "engine/dsp/Oversampling.h"
#include "engine/dsp/Saturation.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// Adds harmonics of a high band whose colour does not depend on the input level: the band is
// driven to a peak of about 1.2 whatever its level and the bent residue is scaled back by the same
// envelope.
struct Exciter
{
    StereoBiquad bandHighPassA, bandHighPassB;
    StereoBiquad bandLowPassA, bandLowPassB;
    StereoBiquad postHighPassA, postHighPassB;
    StereoBiquad postLowPass;
    AdaaState adaa[2];
    Oversampler2x oversampler[2];
    float envAttack = 0.0f;
    float envRelease = 0.0f;
    float env = 0.0f;
    float amount = 0.0f;    // gain of the added harmonics; the owner's update sets it
    float tanhBias = 0.0f;
    float tanhSlope = 0.0f;
    float midPrev[2] { 0.0f, 0.0f };
    bool active = false;

    // low, high: the excited band (the tom passes 2200 and 7000 Hz).
    void prepare (double fs, double low, double high) noexcept;

    // Adds the harmonics to sample i of one or two channels. With amount <= 0 the signal is left
    // as it is, and the first such call after running clears every state once.
    void process (float* const* channels, int numChannels, int i) noexcept;

    // Samples start..end - 1 of two channels, a stage at a time over runs of samples: the same
    // bits as process on each sample in turn.
    void processPairs (float* const* channels, int start, int end) noexcept;

    void flushDenormals() noexcept;

private:
    void clearState() noexcept;
    void shapeRun (float (*bands)[64], const float* levels, int n) noexcept;
};

// Turns a detector level into hit events: a hit starts when a fast envelope jumps above its
// reference (a slower envelope, or in history mode its own value a few ms earlier), is held for
// holdLength samples to find its peak, and is reported at the end of the hold with a strength
// that grows with how far the peak rises above the long-term level. No new hit starts within the
// refractory period, unless keyed and a key signal has just shown an onset of its own.
struct OnsetDetector
{
    static constexpr int32_t historySize = 512;
    static constexpr int32_t quietCap = 1 << 30;

    float fastAttack = 0.0f, fastRelease = 0.0f, fastEnv = 0.0f;
    float midAttack = 0.0f, midRelease = 0.0f, midEnv = 0.0f;
    float slowAttack = 0.0f, slowRelease = 0.0f, slowEnv = 0.0f;
    float ratio = 2.0f;
    float floor = 0.004f;
    float strengthOffset = 0.35f;
    float strengthRange = 0.4f;
    float peak = 0.0f;
    float slowCopy = 0.0f;
    int32_t refractoryCount = 0, refractoryLength = 0;
    int32_t holdCount = 0, holdLength = 0;
    bool keyed = false;
    int32_t minKeyGap = 0;
    int32_t quietCount = quietCap;
    int32_t maxQuiet = 0;
    float keyFastAttack = 0.0f, keyFastRelease = 0.0f, keyFastEnv = 0.0f;
    float keySlowAttack = 0.0f, keySlowRelease = 0.0f, keySlowEnv = 0.0f, keySlowCopy = 0.0f;
    float keyHistory[historySize] {};
    bool historyMode = false;
    float historyRatio = 2.0f;
    float history[historySize] {};
    int32_t writeIndex = 0;
    int32_t historyDelay = 192;

    // The envelope times every hit detector of the suite uses (fast 0.3 / 30 ms, mid 25 / 140 ms,
    // slow 3 ms / 2.5 s, key fast 0.3 / 30 ms, key slow 3 ms / 2.5 s), history delay 4 ms,
    // minimum keyed gap 20 ms and key recency 12 ms, with the given hold and refractory times.
    void setTimes (double fs, double holdSeconds, double refractorySeconds) noexcept;

    // Envelopes, peak, counters and histories back to silence; settings and modes stay.
    void clearState() noexcept;

    // level >= 0; key < 0 means no key sample. Returns the hit strength (0..1) on the sample where
    // a hit's hold ends, -1 on every other sample.
    float process (float level, float key) noexcept;
};

// On each detected hit, a short tube-distorted burst of the hit's own mid band.
struct AttackClick
{
    StereoBiquad bandHighPassA, bandHighPassB;
    StereoBiquad bandLowPassA, bandLowPassB;
    StereoBiquad clickHighPass;
    StereoBiquad clickLowPass;
    StereoBiquad detector;
    OnsetDetector onset;
    int32_t tubePower = 4;
    float tubeScale = 4.0f;
    float tubeAmount = 0.2f;
    float tubeGain = 1.25f;
    Oversampler2x oversampler[2];
    float dcPrev[2] { 0.0f, 0.0f };
    float dcState[2] { 0.0f, 0.0f };
    float dcCoeff = 0.0f;
    float tubeOffset = 0.0f;
    float env = 0.0f;
    float decay = 0.0f;
    float decayCoeff = 0.0f;    // the owner's update sets the click decay
    float envCoeff = 0.0f;
    float level = 0.0f;
    float gain = 0.0f;          // the owner's click level
    float drive = 40.0f;        // linear gain into the tube
    double fs = 48000.0;
    std::atomic<float> meter { 0.0f };

    // The tom passes 500, 5000, 110 and 1500 Hz.
    void prepare (double sampleRate, double bandLow, double bandHigh, double detectorFreq, double highPassFreq) noexcept;

    // Detector band-pass centre, clamped to 30 Hz .. 0.4 fs.
    void setBandFrequency (double f) noexcept;

    // Click high-pass corner, clamped to 300 Hz .. 0.4 fs.
    void setHighPass (double f) noexcept;

    // One or two channels, sample i. The band filters and the detector run on every sample, so
    // their state is current when a hit comes.
    void process (float* const* channels, int numChannels, int i) noexcept;

    void flushDenormals() noexcept;
    void reset() noexcept;
};

// After each hit, a breathy noise-and-tone layer that follows the hit's decay and is loudest when
// the drum's own fundamental band has died away. Mono: the owner mixes it where it wants.
struct SighGenerator
{
    StereoBiquad keyBand;     // channel 0 only
    StereoBiquad noiseBandA;
    StereoBiquad noiseBandB;
    StereoBiquad toneLowPass;
    OnsetDetector onset;
    float bandAttack = 0.0f, bandRelease = 0.0f, bandEnv = 0.0f;
    float inAttack = 0.0f, inRelease = 0.0f, inEnv = 0.0f;
    juce::Random noise { 20260927 };   // never reseeded: the sequence runs on across prepare and reset
    float env = 0.0f;
    float decay = 0.0f;
    float decayCoeff = 0.0f;
    float envCoeff = 0.0f;
    float strength = 0.0f;
    float amount = 0.0f;      // the owner's sigh level
    float elapsed = 0.0f;     // seconds since the last hit
    float elapsedStep = 0.0f;
    double phase = 0.0;
    double phaseStep = 0.0;   // the owner's update sets the tone pitch
    double fs = 48000.0;

    // The tom passes 1800 and 900 Hz: the noise glides from band A to band B after each hit.
    void prepare (double sampleRate, double noiseFreqA, double noiseFreqB) noexcept;

    // x: the owner's dry channel-0 sample. Returns one sample of the layer.
    float process (float x) noexcept;

    void flushDenormals() noexcept;
    void reset() noexcept;
};
