#pragma once

// First-order DC blocker for one or two channels: y = coefficient x state + (x - previous input).
struct DcBlocker
{
    float previousInput[2] { 0.0f, 0.0f };
    float state[2] { 0.0f, 0.0f };
    float coefficient = 0.0f;

    // The pole 1 - 2 pi f / fs, worked out in double; the state is cleared.
    void prepare (double sampleRate, double cornerHz) noexcept
    {
        coefficient = (float) (1.0 - 6.283185307179586 * cornerHz / sampleRate);
        reset();
    }

    float process (int channel, float x) noexcept
    {
        const float y = coefficient * state[channel] + (x - previousInput[channel]);
        previousInput[channel] = x;
        state[channel] = y;
        return y;
    }

    void reset() noexcept
    {
        previousInput[0] = previousInput[1] = 0.0f;
        state[0] = state[1] = 0.0f;
    }
};
