#pragma once

#include <cstddef>
#include <vector>

// One-channel fixed delay that keeps lookaheads and parallel paths in time with the processed signal.
struct DelayLine
{
    std::vector<float> buffer;
    int writeIndex = 0;
    int delay = 0;

    // Sizes the line (at least delay + 2) and clears it; the delay is clamped to length - 1.
    void prepare (int length, int wantedDelay);
    void setDelay (int wantedDelay) noexcept;
    void clear() noexcept;

    // Writes x first, so a delay of 0 returns x itself.
    float push (float x) noexcept
    {
        const int n = (int) buffer.size();
        if (n == 0)
            return x;
        buffer[(size_t) writeIndex] = x;
        int r = writeIndex - delay;
        if (r < 0)
            r += n;
        const float y = buffer[(size_t) r];
        if (++writeIndex >= n)
            writeIndex = 0;
        return y;
    }

    // push on in[0..count - 1] in turn, the results into out (which may be in); the write
    // position stays in a register over the run.
    void pushRun (const float* in, float* out, int count) noexcept
    {
        const int n = (int) buffer.size();
        if (n == 0)
        {
            for (int k = 0; k < count; ++k)
                out[k] = in[k];
            return;
        }
        float* const line = buffer.data();
        const int lag = delay;
        int w = writeIndex;
        for (int k = 0; k < count; ++k)
        {
            line[w] = in[k];
            int r = w - lag;
            if (r < 0)
                r += n;
            out[k] = line[r];
            if (++w >= n)
                w = 0;
        }
        writeIndex = w;
    }
};

// A fixed delay for whole blocks in place, copied in at most four pieces: a plain padding delay
// where the signal needs no per-sample work.
struct BlockDelay
{
    std::vector<float> buffer;
    int writeIndex = 0;
    int delay = 0;

    // Holds blocks of up to maxBlock samples at the delay; clears the line.
    void prepare (int wantedDelay, int maxBlock);

    // x[0..count - 1] becomes the signal delay samples earlier; count at most the prepared block.
    void process (float* x, int count) noexcept;
};
