#pragma once

#include "engine/dsp/DcBlocker.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Oversampling.h"
#include "engine/dsp/Saturation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>

// The kick's three hit-triggered attack layers: the click (its own body above "From", bent and
// shaped around "Tone"), the knock (its 120 Hz to 2.5 kHz band, bent) and the snap (a band of
// noise). Each listens to a band of the kick through an onset detector of its own; detection runs
// on every sample, rendering only while the layers are switched on.
namespace kick
{

// The size of a hit whose hold ended with strength s: the strength times the hit's peak.
inline float hitSize (const OnsetDetector& onset, float s) noexcept
{
    return s * std::clamp (onset.peak, 0.0f, 1.5f);
}

// The decaying envelope of one layer's burst: restarted by each hit, advanced while rendering.
struct HitBurst
{
    float burstEnvelope = 0.0f;
    float burstTarget = 0.0f;   // decays by burstDecay per sample; the envelope approaches it
    float burstDecay = 0.0f;    // the owner's update sets it from "clickTight"
    float burstAttack = 0.0f;
    float hitStrength = 0.0f;   // size of the current burst

    void startBurst (float strength) noexcept
    {
        hitStrength = strength;
        burstEnvelope = 0.0f;
        burstTarget = 1.0f;
    }

    float advanceBurst() noexcept
    {
        burstEnvelope = burstEnvelope + (burstTarget - burstEnvelope) * burstAttack;
        burstTarget = burstTarget * burstDecay;
        return burstEnvelope;
    }

    void clearBurst() noexcept { hitStrength = burstEnvelope = burstTarget = 0.0f; }
};

// Hit detection on a low band of the kick, keyed by its 1.5 kHz beater band.
struct BandOnset
{
    StereoBiquad detector;
    StereoBiquad keyHighPass;
    OnsetDetector onset;

    // The detector times every layer uses; the key high-pass at 1.5 kHz (at most 0.4 fs).
    void prepareOnset (double fs) noexcept;

    // The detector's and the key's levels of samples 0..n - 1 of one or two channels, in turn, for
    // detectOnsetFrom.
    void levelsOf (const float* const* channels, int numChannels, int n, float* levels, float* keys) noexcept;
    // The onset's strength when a hit's hold ends on this sample, else -1. The "blast" switch sets
    // onset.keyed, so a beater attack may start a new hit within the refractory time.
    float detectOnsetFrom (float level, float key) noexcept { return onset.process (level, key); }
};

// What the click and the knock share: a biased tanh of their band, oversampled, after a soft-hit
// compensation that drives quiet hits harder into the curve and turns them down by as much, so a
// burst sounds the same however hard the kick was played.
struct BentBurst : BandOnset, HitBurst
{
    AdaaState adaa[2];
    Oversampler2x oversampler[2];
    float inAttack = 0.0f;
    float inRelease = 0.0f;
    float inEnv = 0.0f;         // linear peak of the unfiltered input
    DcBlocker dc;
    float bias = 0.0f;
    float tanhOffset = 0.0f;    // the curve at rest, taken off so silence stays silent
    float drive = 1.0f;         // linear gain into the curve
    float levelBoost = 1.0f;    // 1 .. 16
    double fs = 48000.0;

    static constexpr float restingLevel = 0.35566f;    // -9 dBFS
    static constexpr float softBelow = 0.17783f;       // -15 dBFS
    static constexpr float softestLevel = 0.011114375f;

    // The band-pass that finds hits: 30 Hz at the least (a NaN too), at most 0.4 fs.
    void setHitBand (double f, float q) noexcept;

    // Once per sample, whatever the layer switch says.
    void detect (const float* const* channels, int numChannels, int i) noexcept;
    // detect from the sample's levels (levelsOf) and its input peak over the channels.
    void detectFrom (float level, float key, float inputPeak) noexcept;

    // The curve for one channel's source sample, DC blocked.
    float bend (int channel, float source) noexcept;
    // Both channels' oversampler sections held in registers over a run of samples.
    struct CurveRun
    {
        BiquadPairRun upA, upB, downA, downB;

        explicit CurveRun (BentBurst& b) noexcept;
        void store() noexcept { storeAll (upA, upB, downA, downB); }
    };

    // bend on both channels at once: the same bits as bend (0, left) and bend (1, right).
    StereoPair bendPair (StereoPair source) noexcept;
    StereoPair bendPair (CurveRun& run, StereoPair source) noexcept;

    // detectFrom on samples start..end - 1 of two channels in turn and, while render is set, the
    // burst at the given level with its curve on source[c][i - start]; add (i, bent, gain) mixes
    // each sample's share in.
    template <typename Add>
    void runBursts (int start, int end, const float* levels, const float* keys, const float* inputPeaks,
                    const float (*source)[64], float level, bool render, Add&& add) noexcept;

    // From the owners' prepare: onset, oversamplers, burst and input-envelope times, the curve
    // bias. The owner clears the state afterwards.
    void prepareBurst (double sampleRate, float burstAttackS, float burstDecayS, float curveBias) noexcept;
    void clearBurstState() noexcept;
};

// The click: on each hit, the kick's own signal above "From", lifted in its highs, bent, and
// shaped around "Tone".
struct ClickGenerator : BentBurst
{
    StereoBiquad fromHighPass;
    StereoBiquad shelf;
    StereoBiquad toneHighPass;
    StereoBiquad tonePeak;
    StereoBiquad airLowPass;
    float clickLevel = 0.0f;    // the owner's update sets it from "click"
    double fromFreq = 200.0;
    double toneFreq = 2500.0;

    ClickGenerator() { drive = 100.0f; }

    // A new rate keeps the last Tone and From.
    void prepare (double sampleRate, double hitFreq) noexcept;
    void setHitBand (double f) noexcept { BentBurst::setHitBand (f, 0.45f); }
    void setTone (double f) noexcept;  // 600 .. 6000 Hz
    void setFrom (double f) noexcept;  // 60 .. 600 Hz

    // Adds the click to sample i, while the click layers are on.
    void render (float* const* channels, int numChannels, int i) noexcept;
    // render with the sample's source filters already run (sourcesOf).
    void renderFrom (float* const* channels, int numChannels, int i, const float (&source)[2]) noexcept;
    // detectFrom and (while render is set) render on samples start..end - 1 (at most 64) of two
    // channels in turn, with their levels, keys and input peaks at [i - start]: the same bits.
    void runPairs (float* const* channels, int start, int end, const float* levels, const float* keys,
                   const float* inputPeaks, bool render) noexcept;
    // The source filters on samples start..end - 1 of two channels, into source[c][i - start].
    void sourcesOf (const float* const* channels, int start, int end, float (*source)[64]) noexcept;

    void reset() noexcept;
    void flushDenormals() noexcept;
};

// The knock: on each hit, the kick's 120 Hz to 2.5 kHz band with a 500 Hz lift, bent.
struct DetectorBank : BentBurst
{
    StereoBiquad highPass;
    StereoBiquad peak;
    StereoBiquad lowPass;
    float knockGain = 0.0f;     // the owner's update sets it from "knock"

    DetectorBank() { drive = 16.0f; }

    void prepare (double sampleRate, double hitFreq) noexcept;
    void setHitBand (double f) noexcept { BentBurst::setHitBand (f, 0.45f); }

    void render (float* const* channels, int numChannels, int i) noexcept;
    void renderFrom (float* const* channels, int numChannels, int i, const float (&source)[2]) noexcept;
    void sourcesOf (const float* const* channels, int start, int end, float (*source)[64]) noexcept;
    void runPairs (float* const* channels, int start, int end, const float* levels, const float* keys,
                   const float* inputPeaks, bool render) noexcept;

    void reset() noexcept;
    void flushDenormals() noexcept;
};

// The snap: on each hit, one mono burst of band-passed noise on every channel.
struct SnapBurst : BandOnset, HitBurst
{
    StereoBiquad noiseBand;     // channel 0 only
    juce::Random noise { 20260912 };   // never reseeded: the sequence runs on across prepare and reset
    float snapLevel = 0.0f;     // the owner's update sets it from "snap"
    double fs = 44100.0;

    void prepare (double sampleRate) noexcept;
    void setNoiseBand (float f, float q) noexcept;  // at least 500 Hz, at most 0.4 fs

    void detect (const float* const* channels, int numChannels, int i) noexcept;
    void detectFrom (float level, float key) noexcept;

    // With no level or no burst the noise does not advance, so it runs on where it stopped.
    void render (float* const* channels, int numChannels, int i) noexcept;

    void reset() noexcept;
    void flushDenormals() noexcept { flushAll (detector, noiseBand); }
};

// HALVO_CLICK_DET: the click and knock hit band in Hz, for tuning by ear. Text that is no
// number gives 0 (the band's 30 Hz floor then applies); unset gives nothing.
std::optional<double> clickDetectorFrequency();

} // namespace kick
