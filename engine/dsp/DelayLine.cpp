/*
 * Sizes, clears and runs the two fixed delays. DelayLine only sizes its ring here and clamps the
 * delay; its per-sample push lives in the header. BlockDelay works a whole block at a time: it
 * copies the block into its ring at the write index, then copies back the same number of samples
 * from delay slots earlier.
 */
#include "engine/dsp/DelayLine.h"

#include <algorithm>
#include <cstring>

void DelayLine::prepare (int length, int wantedDelay)
{
    // Two slots beyond the delay let setDelay keep the wanted delay, e.g. length 0 with delay 10
    // gives 12 slots.
    length = std::max ({ length, wantedDelay + 2, 2 });
    buffer.assign ((size_t) length, 0.0f);
    writeIndex = 0;
    setDelay (wantedDelay);
}

void DelayLine::setDelay (int wantedDelay) noexcept
{
    // push writes before it reads, so a delay equal to the size would read the sample just
    // written.
    delay = std::clamp (wantedDelay, 0, std::max (0, (int) buffer.size() - 1));
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

//==============================================================================
void BlockDelay::prepare (int wantedDelay, int maxBlock)
{
    delay = std::max (0, wantedDelay);
    // The block is written before it is read: the line must hold it beside the delay.
    buffer.assign ((size_t) (delay + std::max (1, maxBlock)), 0.0f);
    writeIndex = 0;
}

void BlockDelay::process (float* x, int count) noexcept
{
    const int size = (int) buffer.size();
    if (delay == 0 || count <= 0 || size == 0)
        return;

    // If more than size - delay samples are written, the write wraps over samples the read still
    // needs; with delay 100 and maxBlock 64 the size is 164, so at most 64 samples pass.
    count = std::min (count, size - delay);
    float* line = buffer.data();

    const auto copyIn = [line, size] (int at, const float* from, int n)
    {
        const int first = std::min (n, size - at);
        std::memcpy (line + at, from, sizeof (float) * (size_t) first);
        std::memcpy (line, from + first, sizeof (float) * (size_t) (n - first));
    };
    const auto copyOut = [line, size] (int at, float* to, int n)
    {
        const int first = std::min (n, size - at);
        std::memcpy (to, line + at, sizeof (float) * (size_t) first);
        std::memcpy (to + first, line, sizeof (float) * (size_t) (n - first));
    };

    copyIn (writeIndex, x, count);
    // Since delay < size, one added size is enough to bring the index back into range.
    const int readIndex = writeIndex - delay < 0 ? writeIndex - delay + size : writeIndex - delay;
    copyOut (readIndex, x, count);
    writeIndex = (writeIndex + count) % size;
}
