#pragma once

#include "engine/dsp/Dynamics.h"

#include <atomic>

// Ducks a microphone on another drum's hits read from the link: the key's fast envelope against
// its slow one gives how far a hit has risen, and the duck reaches its full depth once the fast
// level is at 75 % of the slow one (nothing below 30 %), smoothed on a dB scale.
struct DuckEnvelope
{
    float fastAttack = 0.0f;
    float fastRelease = 0.0f;
    float fastLevel = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowLevel = 0.0f;
    float gainAttack = 0.0f;
    float gainRelease = 0.0f;
    float gainDb = 0.0f;      // the smoothed depth; kept while the duck is off
    float depthDb = 0.0f;     // largest duck; 0 or less: no duck
    float duckDb = 0.0f;      // depth at the last sample
    double sampleRate = 48000.0;
    std::atomic<float> publishedDb { 0.0f }; // duckDb, for the editor

    // Fast 0.3 / 40 ms, slow 5 ms / 2.5 s, gain 0.5 / 150 ms; the levels start at rest.
    void prepare (double fs) noexcept;

    // The gain release in ms, never below 10 ms.
    void setRelease (float releaseMs) noexcept;

    void reset() noexcept;

    // key: the other drum's sample at this point; returns the gain for this sample.
    float process (float key) noexcept
    {
        const float k = std::abs (key);
        fastLevel = dynamics::follow (fastLevel, k, fastAttack, fastRelease);
        slowLevel = dynamics::follow (slowLevel, fastLevel, slowAttack, slowRelease);

        if (depthDb <= 0.0f)
        {
            duckDb = 0.0f;
            publishedDb.store (0.0f, std::memory_order_relaxed);
            return 1.0f;
        }

        float t = -0.3f;
        if (slowLevel > 1.0e-6f)
            t = std::min (fastLevel / slowLevel, 1.0f) - 0.3f;
        t = std::clamp (t / 0.45f, 0.0f, 1.0f);
        const float target = depthDb * t * t * (3.0f - 2.0f * t);

        gainDb = (gainDb - target) * (target > gainDb ? gainAttack : gainRelease) + target;
        duckDb = gainDb;
        publishedDb.store (duckDb, std::memory_order_relaxed);
        return duckDb == 0.0f ? 1.0f : dynamics::fromDb (-duckDb);
    }
};
