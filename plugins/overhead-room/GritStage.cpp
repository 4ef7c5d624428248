/*
 * Derives the twin's low-pass, oversamplers and DC blocker from the sample rate, then clears all
 * their state.
 */
#include "plugins/overhead-room/GritStage.h"

#include <algorithm>

void GritStage::prepare (double fs) noexcept
{
    // At 32 kHz the corner is 0.45 × 32000 = 14.4 kHz rather than 17 kHz.
    lowPass.setLowPass (fs, (float) std::min (0.45 * fs, 17000.0), 0.7071f);
    oversampler[0].prepare (fs);
    oversampler[1].prepare (fs);
    dcCoefficient = (float) (1.0 - 2.0 * 3.14159265358979323846 * 15.0 / fs);
    reset();
}

void GritStage::reset() noexcept
{
    lowPass.reset();
    for (int c = 0; c < 2; ++c)
    {
        oversampler[c].reset();
        dcIn[c] = dcOut[c] = halfSample[c] = 0.0f;
    }
}
