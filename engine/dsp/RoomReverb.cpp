#include "engine/dsp/RoomReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Reads the oldest sample before overwriting it, so the line delays by exactly its length.
    inline float pushLine (RoomReverb::Line& line, float x) noexcept
    {
        auto* data = line.samples.data();
        const int32_t w = line.writeIndex;
        const float y = data[w];
        data[w] = x;
        line.writeIndex = w + 1 < (int32_t) line.samples.size() ? w + 1 : 0;
        return y;
    }
}

int RoomReverb::lineLength (double sampleRate, int side, int stage, int line) noexcept
{
    const float n = (float) lengthTable[stage][line] * roomScale * (float) (sampleRate / 44100.0) * sideFactor[side];
    return std::max (1, (int) std::lrint (n));
}

int RoomReverb::preDelayLength (double sampleRate) noexcept
{
    const int n = (int) std::lrint (0.15f * (float) sampleRate);
    return n < 1 ? 2 : n + 2;
}

void RoomReverb::prepare (double sampleRate)
{
    fs = sampleRate;

    for (int side = 0; side < numSides; ++side)
    {
        for (int stage = 0; stage < numStages; ++stage)
            for (int j = 0; j < numLines; ++j)
            {
                auto& line = lines[side][stage][j];
                line.samples.assign ((size_t) lineLength (fs, side, stage, j), 0.0f);
                line.writeIndex = 0;
            }

        auto& pd = preDelay[side];
        pd.samples.assign ((size_t) preDelayLength (fs), 0.0f);
        pd.writeIndex = 0;
        // A setting made at a higher rate must not reach past the new buffer.
        pd.delaySamples = std::min (pd.delaySamples, (int32_t) pd.samples.size() - 1);
    }

    highPass.reset();
    highPass.setHighPass (fs, std::min (0.45f * (float) fs, highPassFreq), 0.7071f);
    damping.reset();
    setDamping (200.0f);
    inputCoeff = 0.9375f / std::sqrt ((float) (fs / 44100.0));
    feedbackSmoothing = 0.038627125f;
    reset();
}

void RoomReverb::setDamping (float f) noexcept
{
    const float maxF = 0.4f * (float) fs;
    const float clamped = f < 40.0f ? 40.0f : (f > maxF ? maxF : f);
    damping.setPeak (fs, clamped, 3.0f, 0.5011872f);
}

void RoomReverb::setSustain (float s) noexcept
{
    feedbackGain = 0.0625f + 0.03125f * s;
    lowCut = (0.3f - 0.22f * s) * 0.25f * 0.1f;
}

void RoomReverb::setPreDelay (int n) noexcept
{
    for (auto& pd : preDelay)
    {
        const int32_t maxDelay = std::max (0, (int32_t) pd.samples.size() - 1);
        pd.delaySamples = n < 0 ? 0 : std::min ((int32_t) n, maxDelay);
    }
}

float RoomReverb::process (int side, float x) noexcept
{
    auto& pd = preDelay[side];
    const int32_t size = (int32_t) pd.samples.size();
    pd.samples[(size_t) pd.writeIndex] = x;
    int32_t r = pd.writeIndex - pd.delaySamples;
    if (r < 0)
        r += size;
    const float d = pd.samples[(size_t) r];
    if (++pd.writeIndex >= size)
        pd.writeIndex = 0;

    const float y = damping.processSample (side, highPass.processSample (side, d));

    float& in = inputState[side];
    in = (1.0f - inputCoeff) * in + inputCoeff * y;
    const float u = in;

    float* fb = feedback[side];
    float* sm = smoothed[side];
    float s[numLines];
    for (int j = 0; j < numLines; ++j)
    {
        s[j] = (1.0f - feedbackSmoothing) * fb[j] + feedbackSmoothing * sm[j];
        fb[j] = sm[j] = s[j];
    }

    float& low = lowState[side];
    low = 0.99f * low - lowCut * s[0];

    auto& stage0 = lines[side][0];
    auto& stage1 = lines[side][1];
    auto& stage2 = lines[side][2];

    float a[numLines];
    a[0] = pushLine (stage0[0], (s[0] + low) * feedbackGain + u);
    for (int j = 1; j < numLines; ++j)
        a[j] = pushLine (stage0[j], s[j] * feedbackGain + u);

    const float sa = a[0] + a[1] + a[2] + a[3];
    float b[numLines];
    for (int j = 0; j < numLines; ++j)
        b[j] = pushLine (stage1[j], 2.0f * a[j] - sa);

    const float sb = b[0] + b[1] + b[2] + b[3];
    float c[numLines];
    for (int j = 0; j < numLines; ++j)
        c[j] = pushLine (stage2[j], 2.0f * b[j] - sb);

    const float sc = c[0] + c[1] + c[2] + c[3];
    for (int j = 0; j < numLines; ++j)
    {
        const float v = (2.0f * c[j] - sc) * 2.2f;
        fb[j] = adaaTanhStep (adaa[side][j], v) / 2.2f;
    }

    return sc * 0.125f;
}

void RoomReverb::reset() noexcept
{
    for (auto& side : lines)
        for (auto& stage : side)
            for (auto& line : stage)
            {
                std::fill (line.samples.begin(), line.samples.end(), 0.0f);
                line.writeIndex = 0;
            }

    for (auto& pd : preDelay)
    {
        std::fill (pd.samples.begin(), pd.samples.end(), 0.0f);
        pd.writeIndex = 0;
    }

    for (int side = 0; side < numSides; ++side)
    {
        for (int j = 0; j < numLines; ++j)
        {
            adaa[side][j] = {};
            feedback[side][j] = 0.0f;
            smoothed[side][j] = 0.0f;
        }
        lowState[side] = 0.0f;
        inputState[side] = 0.0f;
    }

    highPass.reset();
    damping.reset();
}
