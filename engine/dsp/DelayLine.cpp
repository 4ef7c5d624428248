#include "engine/dsp/DelayLine.h"

#include <algorithm>

void DelayLine::prepare (int length, int wantedDelay)
{
    length = std::max ({ length, wantedDelay + 2, 2 });
    buffer.assign ((size_t) length, 0.0f);
    writeIndex = 0;
    setDelay (wantedDelay);
}

void DelayLine::setDelay (int wantedDelay) noexcept
{
    delay = std::clamp (wantedDelay, 0, std::max (0, (int) buffer.size() - 1));
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}
