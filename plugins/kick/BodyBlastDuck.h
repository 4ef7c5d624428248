#pragma once

#include "engine/dsp/Exciter.h"
#include "engine/dsp/Filters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The kick's hit-reactive modules beyond its click paths: the hidden body layer, the blast
// detector with its low cut, and the duck on the snare's hits.
namespace kick
{

// On each hit of the kick, plays a stored body response (mono, 48 kHz) from startOffset on,
// pitched by "tune" and scaled by "thump", as one layer added to every channel.
struct BodyLayer
{
    std::vector<float> samples;
    OnsetDetector onset;
    StereoBiquad detector;
    double fs = 48000.0;
    double position = -1.0;     // read position in response samples; -1 idle
    double rate = 1.0;          // response samples per output sample
    double ratio = 1.0;         // 48000 / fs
    float level = 0.0f;
    float hitStrength = 0.0f;
    int32_t startOffset = 0;
    bool disabled = false;      // the owner skips process() while set

    // Prepares for fs and decodes the response (a WAV file in memory) the first time it is given;
    // a response that cannot be decoded leaves the layer silent. Not for the audio thread.
    void load (const void* data, size_t size, double sampleRate);

    // The update's settings: rate from the tune (90.4 Hz plays the response as stored), level
    // from the thump in dB (silent at 0 or below).
    void setTuneAndThump (float tuneHz, float thumpDb) noexcept;

    void process (float* const* channels, int numChannels, int i) noexcept;
    // process on samples start..end - 1 of two channels in turn: the same bits.
    void processRun (float* const* channels, int start, int end) noexcept;

private:
    // The layer on sample i, from its detector level.
    void play (float* const* channels, int numChannels, int i, float detected) noexcept;
};

// Recognises blast playing (the last three intervals between kick hits all below 95 ms) and,
// while it lasts, cuts the kick's band below about 130 Hz between hits so the low end stays
// short. detect runs on the chain's early pass (ahead of the main path's lookahead), applyCut on
// its late pass, both only while "blast" is on.
struct BlastDetector
{
    OnsetDetector onset;
    StereoBiquad keyHighPass;
    float lowState[2] { 0.0f, 0.0f };
    float lowCoeff = 0.0f;
    float cutEnv = 1.0f;        // 1 right after a hit, decaying towards 0.1
    float cutDecay = 1.0f;
    float mix = 0.0f;           // how much of the cut applies, ramped over 30 ms
    float mixStep = 0.0f;
    int32_t holdCount = 0;
    int32_t holdLength = 0;     // 20 ms after each hit without cut
    int32_t sinceHit = 0;
    int32_t blastInterval = 0;  // 95 ms
    int32_t resetAfter = 0;     // 300 ms without a hit ends blast
    int32_t intervals[3] { 0, 0, 0 };
    int32_t intervalIndex = 0;
    int32_t hitCount = 0;
    bool blastActive = false;
    std::vector<uint8_t> hitMarks;  // per sample of the sub-block: restart the cut there

    static constexpr int32_t sinceHitCap = 1 << 30;

    void prepare (int blockSize, double fs);
    void reset() noexcept;

    void detect (const float* const* channels, int numChannels, int i) noexcept;
    void applyCut (float* const* channels, int numChannels, int i) noexcept;
};

// Lowers the snare's bands in the kick microphone whenever the hub (the snare plug-in, on sync
// channel 0) hits, but not around the kick's own confirmed hits.
struct SnareDuck
{
    float fastAttack = 0.0f, fastRelease = 0.0f, fastEnv = 0.0f;
    float slowAttack = 0.0f, slowRelease = 0.0f, slowEnv = 0.0f;
    float duckAttack = 0.0f, duckRelease = 0.0f;
    float duckDb = 0.0f;
    float depth = 0.0f;         // dB, the owner's "snareDuck"
    StereoBiquad bands[4];
    OnsetDetector onset;        // the kick's own hits
    StereoBiquad kickBand;      // channel 0 only
    StereoBiquad kickHighPass;  // channel 0 only
    float lowAttack = 0.0f, lowRelease = 0.0f, lowEnv = 0.0f;
    float highAttack = 0.0f, highRelease = 0.0f, highEnv = 0.0f;
    int32_t confirmWindow = 288;
    int64_t pendingPosition = -1;
    int64_t kickHits[8] {};
    int32_t kickHitIndex = 0;
    int32_t guardBefore = 0;
    int32_t guardAfter = 0;
    int32_t guardRamp = 1;
    int32_t lookahead = 0;      // how far ahead of the duck's position the owner reads the hub

    static constexpr int64_t longAgo = -(int64_t (1) << 62);

    void prepare (double fs) noexcept;
    void reset() noexcept;

    // At the top of the sample loop, with the timeline position of the kick's input sample i.
    void logKickHit (const float* const* channels, int numChannels, int i, int64_t position) noexcept;

    // 0 around the kick's confirmed hits (from 15 ms before to 40 ms after, 5 ms ramps), else 1.
    float kickGuard (int64_t position) const noexcept;

    // position: the timeline position of the signal at this point of the chain; hubSample: the
    // hub's sample there, 0 when it was stale.
    void process (float* const* channels, int numChannels, int i, int64_t position, float hubSample) noexcept;

    // process in two steps: the duck's envelopes on one sample, giving its band gain less one,
    // then the bands on samples start..end - 1 of two channels with those in h[i - start].
    float duckStep (int64_t position, float hubSample) noexcept;
    void bandsRun (float* const* channels, int start, int end, const float* h) noexcept;

    void flushDenormals() noexcept;
};

// HALVO_BODY set to exactly "0" switches the body layer off.
bool bodyLayerSwitchedOff();

} // namespace kick
