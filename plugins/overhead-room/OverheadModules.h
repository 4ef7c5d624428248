#pragma once

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/RoomReverb.h"

#include <atomic>
#include <cstdint>

// The overhead/room chain's own modules. They live in the plug-in's namespace: other plug-ins of
// the suite have records of their own with the same purpose.
namespace overhead
{

// Peak level follower with an instant rise.
inline float followPeak (float level, float v, float release) noexcept
{
    const float m = std::abs (v);
    return m > level ? m : m + (level - m) * release;
}

// The Room role's compressor: its threshold rides on the slow average of the high-passed peak
// level, so the hits stay at unity and what lies between them is lifted by up to amountDb. A held
// copy of the reduction (0.4 of it, 400 ms release) keeps the lift down right after a loud hit.
struct SmashCompressor
{
    StereoBiquad detector;
    float peakAttack = 0.0f;
    float peakRelease = 0.0f;
    float peakLevel = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowLevel = 0.0f;
    float holdAttack = 0.0f;
    float holdRelease = 0.0f;
    float holdDb = 0.0f;
    float amountDb = 0.0f; // 0 or less: gain 1
    float ratio = 20.0f;
    float holdScale = 0.4f;
    std::atomic<float> reductionDb { 0.0f };

    void prepare (double fs) noexcept;
    void reset() noexcept;
    void flushDenormals() noexcept { detector.flushDenormals(); }

    // Reads sample index of the channels (the detector runs on each) and returns the gain for it;
    // the samples are left alone.
    float process (const float* const* channels, int numChannels, int index) noexcept
    {
        if (amountDb <= 0.0f)
        {
            reductionDb.store (0.0f, std::memory_order_relaxed);
            return 1.0f;
        }

        float p = 0.0f;
        for (int c = 0; c < std::min (numChannels, 2); ++c)
            p = std::max (p, std::abs (detector.processSample (c, channels[c][index])));

        peakLevel = dynamics::follow (peakLevel, p, peakAttack, peakRelease);
        const float peakDb = dynamics::toDb (peakLevel, -100.0f);
        slowLevel = dynamics::follow (slowLevel, peakLevel, slowAttack, slowRelease);

        const float gr = dynamics::ridingReduction (peakDb, slowLevel, amountDb, ratio);

        const float h = gr * holdScale;
        holdDb = h > holdDb ? h : (holdDb - h) * holdRelease + h;

        const float reduction = std::max (gr, holdDb);
        reductionDb.store (reduction, std::memory_order_relaxed);
        return dynamics::fromDb (amountDb - reduction);
    }
};

// The Room role's voicing of the America tone: a dip at 250 Hz and a lift at 3 kHz, both
// following one dB value.
struct TiltEq
{
    StereoBiquad lowPeak;
    StereoBiquad highPeak;
    float lastDb = -1.0f;
    double sampleRate = 48000.0;

    // Clears both bands and sets them flat at once.
    void prepare (double fs) noexcept;

    // Rebuilds both bands unless dB is the value they were built for.
    void setGain (float dB) noexcept;

    float processSample (int channel, float x) noexcept
    {
        return highPeak.processSample (channel, lowPeak.processSample (channel, x));
    }

    void reset() noexcept { lowPeak.reset(); highPeak.reset(); }
    void flushDenormals() noexcept { flushAll (lowPeak, highPeak); }
};

// Mono Low and Nasa: the side signal's band below the corner is taken out by a ramped amount,
// then the side signal is scaled by the width (0 mono, 1 as is, 2 twice as wide).
struct MonoLow
{
    StereoBiquad lowPass; // left filter only: it runs on the side signal
    float amount = 0.0f;
    float target = 0.0f;
    float smoothing = 0.0f;
    float width = 1.0f;

    // The corner is kept within 20 Hz .. 0.4 fs; the amount starts at its target.
    void prepare (double fs, float frequency) noexcept;

    // Sample i of the two channels.
    void process (float* const* channels, int numChannels, int i) noexcept
    {
        amount = (amount - target) * smoothing + target;

        if (numChannels < 2)
            return;

        const float side = (channels[0][i] - channels[1][i]) * 0.5f;
        const float low = lowPass.processSample (0, side);

        if (amount < 1.0e-4f && width == 1.0f)
            return;

        const float mid = (channels[0][i] + channels[1][i]) * 0.5f;
        const float s = width * (side - amount * low);
        channels[0][i] = mid + s;
        channels[1][i] = mid - s;
    }

    void flushDenormals() noexcept { lowPass.flushDenormals(); }
};

// The hidden room of the Room role: a short, dark room added in proportion to the role. It goes to
// sleep after a second of silence in and out (reset, and costing nothing) and wakes on the first
// input above about -90 dBFS.
struct RoomSend
{
    RoomReverb reverb;
    StereoBiquad lowPass;
    float inLevel = 0.0f;
    float outLevel = 0.0f;
    float release = 0.0f;
    int32_t quietCount = 0;
    int32_t quietLimit = 48000;
    bool asleep = false;

    void prepare (double fs);
    void reset() noexcept;
    void flushDenormals() noexcept { reverb.flushDenormals(); lowPass.flushDenormals(); }

    // Adds the room of sample i, times role, to each of the channels.
    void process (float* const* channels, int numChannels, int i, float role) noexcept
    {
        const int n = std::min (numChannels, 2);

        for (int c = 0; c < n; ++c)
        {
            if (c == 0)
                inLevel = followPeak (inLevel, channels[0][i], release);

            if (asleep)
            {
                if (c != 0 || ! (inLevel > 3.0e-5f))
                    continue;
                asleep = false;
            }

            if (c == 0)
            {
                if (inLevel < 1.0e-5f && outLevel < 3.0e-5f)
                {
                    if (quietCount++ >= quietLimit)
                    {
                        reverb.reset();
                        lowPass.reset();
                        outLevel = 0.0f;
                        asleep = true;
                        continue;
                    }
                }
                else
                {
                    quietCount = 0;
                }
            }

            const float y = 0.05f * reverb.process (c, lowPass.processSample (c, channels[c][i]));
            if (c == 0)
                outLevel = followPeak (outLevel, y, release);
            channels[c][i] += y * role;
        }
    }
};

} // namespace overhead
