/*
 * Computes the single latency, in samples, that every linked instance reports: each processor's
 * path is summed from shared stages, each rounded as that processor rounds it, and the longest
 * path wins.
 */
#include "plugins/frame/SuiteLatency.h"

#include "engine/helpers/ProcessorHelpers.h"
#include "engine/link/SatelliteCanceller.h"

#include <algorithm>
#include <cmath>

int suiteLatency (double fs, int blockSize) noexcept
{
    // Zero, negative, NaN or infinite rates fall back to 48 kHz.
    if (! (fs > 0.0) || ! std::isfinite (fs))
        fs = 48000.0;

    // The stages the processors share, rounded as the processors round them.
    const int limiter = std::max (1, (int) std::nearbyint (0.002f * (float) fs));
    const int readBehind = std::max (1024, blockSize);
    const auto alignReach = [fs] (float ms) { return std::max (1, roundHalfEven ((double) ms * 0.001 * fs)); };
    const int canceller = SatelliteCanceller::blockSize;

    const int tom = limiter + readBehind + std::max (1, roundHalfEven (0.005 * fs)) + alignReach (5.0f) + canceller;
    const int kick = limiter + readBehind + alignReach (5.0f) + roundHalfEven (0.006 * fs) + canceller;
    const int snare = limiter + readBehind + alignReach (5.0f) + canceller; // the bottom's path is the same
    const int overhead = limiter + readBehind + alignReach (10.0f) + std::max (1, roundHalfEven (0.005 * fs));
    // 48 kHz gives a 1024-sample tamer frame, 96 kHz gives 2048, and 192 kHz gives 4096.
    const int tamerFrame = fs <= 50000.0 ? 1024 : (fs <= 100000.0 ? 2048 : 4096);
    const int hihat = limiter + readBehind + alignReach (7.0f) + tamerFrame;

    return std::max ({ tom, kick, snare, overhead, hihat });
}
