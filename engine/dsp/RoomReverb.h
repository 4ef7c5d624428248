#pragma once

#include "engine/dsp/Filters.h"
#include "engine/dsp/Saturation.h"

#include <cstdint>
#include <vector>

// The algorithmic room: per side a feedback delay network of four parallel lines through three
// cascaded stages, the lines mixed after every stage by a scaled Householder reflection, the last
// stage fed back to the first through a smoothed, softly saturated path. The sides share no state
// and differ only in their line lengths, which decorrelates a mono send.
struct RoomReverb
{
    struct Line
    {
        std::vector<float> samples;
        int32_t writeIndex = 0;
    };

    struct PreDelay
    {
        std::vector<float> samples;
        int32_t writeIndex = 0;
        int32_t delaySamples = 0;
    };

    static constexpr int numSides = 2;
    static constexpr int numStages = 3;
    static constexpr int numLines = 4;

    // Line lengths in samples at 44.1 kHz, before the room scale; row = stage.
    static constexpr int lengthTable[numStages][numLines] = { { 3407, 1823, 859, 331 },
                                                              { 4801, 2909, 1153, 461 },
                                                              { 7607, 4217, 2269, 1597 } };
    static constexpr float roomScale = 0.38f;
    static constexpr float sideFactor[numSides] = { 1.0f, 1.037f };

    Line lines[numSides][numStages][numLines];
    PreDelay preDelay[numSides];
    StereoBiquad highPass;
    StereoBiquad damping;
    AdaaState adaa[numSides][numLines];
    float highPassFreq = 250.0f;
    float feedback[numSides][numLines] {};
    float smoothed[numSides][numLines] {};
    float lowState[numSides] {};
    float inputState[numSides] {};
    float inputCoeff = 0.9f;
    float feedbackSmoothing = 0.0f;
    float feedbackGain = 0.0625f;
    float lowCut = 0.0f;
    double fs = 44100.0;
    // The shortest line of each side: no sample written within that many steps is read back
    // in them, so processBlock runs the lines over up to that many samples at once.
    int shortestLine[numSides] { 1, 1 };

    // Sizes every line for the rate (the only allocation) and clears the room. feedbackGain,
    // lowCut and the pre-delay setting are kept; highPassFreq is read here.
    void prepare (double sampleRate);

    // Peak cut of 6 dB (Q 3) at f, clamped to 40 Hz .. 0.4 fs.
    void setDamping (float f) noexcept;

    // s in 0..1: longer feedback and less of the leaky low path.
    void setSustain (float s) noexcept;

    // Negative gives no pre-delay; anything beyond the buffer (0.15 s + 1 sample) is clamped.
    void setPreDelay (int n) noexcept;

    // One sample of side 0 (left) or 1 (right).
    float process (int side, float x) noexcept;

    // n samples of one side: the same bits as process on each in turn. in and out may be the
    // same buffer.
    void processBlock (int side, const float* in, float* out, int n) noexcept;

    void reset() noexcept;

    // Owners flush the input filters after every block; the delay lines are left alone.
    void flushDenormals() noexcept { flushAll (highPass, damping); }

    // The pre-delay, the input filters and the input smoothing: what the lines take.
    float input (int side, float x) noexcept;

    // Length in samples of a line at the given rate.
    static int lineLength (double sampleRate, int side, int stage, int line) noexcept;
    static int preDelayLength (double sampleRate) noexcept;
};

// The width of a stereo room return around its middle: 0 mono, 1 as it is, 2 twice as wide.
inline void setStereoWidth (float& left, float& right, float width) noexcept
{
    const float mid = (left + right) * 0.5f;
    const float side = (left - right) * 0.5f * width;
    left = mid + side;
    right = mid - side;
}
