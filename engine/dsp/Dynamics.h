#pragma once

#include "engine/dsp/FastMath.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Keepers.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Level-dependent modules of the chains. Each runs once per sample on sample i of every channel in
// place; the per-sample bodies live here so that the chains can inline them.

namespace dynamics
{
    // env moves towards v; equal values take the release coefficient.
    inline float follow (float env, float v, float attack, float release) noexcept
    {
        return (env - v) * (v > env ? attack : release) + v;
    }

    // 20 log10 x with a floor; x <= 0 gives the floor.
    inline float toDb (float x, float floorDb) noexcept
    {
        return x > 0.0f ? std::max (20.0f * std::log10 (x), floorDb) : floorDb;
    }

    // 10^(dB / 20); -100 dB or less is silence.
    inline float fromDb (float db) noexcept
    {
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }

    // How far a fast envelope rises over offset times its slow one, as 0..1 of range (the ratio
    // counts up to 1; no slow level gives 0). The ducks shape their depth from it.
    inline float envelopeRise (float fast, float slow, float offset, float range) noexcept
    {
        float r = -offset;
        if (slow > 1.0e-6f)
        {
            const float q = fast / slow;
            if (q >= 0.0f)
                r = std::min (1.0f, q) - offset;
        }
        return std::clamp (r / range, 0.0f, 1.0f);
    }

    // Reduction in dB of a compressor whose threshold rides depth / (1 - 1/ratio) dB below its own
    // slow level: the whole depth at the slow level and above, less as the level falls below it,
    // none at a ratio of 1 or less or while the slow level is at -60 dB or below.
    // slowDb: the slow level in dB as fastmath::gainToDb (slowLevel, ridingFloorDb) gives it.
    constexpr float ridingFloorDb = -1000.0f;

    inline float ridingReduction (float levelDb, float slowLevel, float slowDb, float depthDb, float ratio) noexcept
    {
        if (! (slowLevel > 0.0f && ratio > 1.0f))
            return 0.0f;
        if (! (slowDb > -60.0f))
            return 0.0f;
        const float k = 1.0f - 1.0f / ratio;
        return std::min (std::max ((levelDb - (slowDb - depthDb / k)) * k, 0.0f), std::max (depthDb, 0.0f));
    }

    inline float ridingReduction (float levelDb, float slowLevel, float depthDb, float ratio) noexcept
    {
        if (! (slowLevel > 0.0f && ratio > 1.0f))
            return 0.0f;
        return ridingReduction (levelDb, slowLevel, fastmath::gainToDb (slowLevel, ridingFloorDb), depthDb, ratio);
    }

    // Nearest integer sample count, halves to even.
    inline int32_t sampleCount (double seconds, double sampleRate) noexcept
    {
        return (int32_t) std::nearbyint (seconds * sampleRate);
    }
} // namespace dynamics

// Expander gate that closes between hits: it compares the fast key envelope with the larger of the
// fast and slow ones and expands below that moving threshold.
struct ExpanderGate
{
    float fastAttack = 0.0f;
    float fastRelease = 0.0f;
    float fastEnv = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowEnv = 0.0f;
    float threshold = 26.0f; // dB below the envelope maximum
    float range = 18.0f;     // dB, largest attenuation
    float ratio = 4.0f;
    float gainDb = 0.0f;
    float openCoeff = 0.0f;
    float closeCoeff = 0.0f;
    int32_t holdCount = 0;
    int32_t holdLength = 0;
    double fs = 44100.0;
    std::atomic<float> meter { 0.0f };

    void prepare (double sampleRate, double fastAttackS, double fastReleaseS, double slowAttackS,
                  double slowReleaseS, double openS, double closeS, double holdS) noexcept;
    void reset() noexcept;

    // key: non-negative linear level of the detector signal at this sample.
    void process (float* const* channels, int numChannels, int i, float key) noexcept
    {
        const float g = advance (*this, fastEnv, slowEnv, gainDb, holdCount, key);
        // Published with plain relaxed stores: readers want only the latest value, and a locked
        // exchange would fence the audio thread on every sample.
        meter.store (gainDb, std::memory_order_relaxed);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= g;
    }

    // process on samples start..end - 1 in turn, keys[k] the key of sample start + k; the same
    // bits, with the envelopes in registers and the meter published once, after the last.
    void processRun (float* const* channels, int numChannels, int start, int end, const float* keys) noexcept
    {
        if (start >= end)
            return;

        float fast = fastEnv, slow = slowEnv, db = gainDb;
        int32_t hold = holdCount;
        constexpr int piece = 64;
        float gains[piece];
        for (int from = start; from < end; from += piece)
        {
            const int to = std::min (end, from + piece);
            // The envelopes, then the targets (which do not depend on one another and so overlap),
            // then the hold and the gain.
            float fasts[piece], slows[piece];
            for (int i = from; i < to; ++i)
            {
                follow (*this, fast, slow, keys[i - start]);
                fasts[i - from] = fast;
                slows[i - from] = slow;
            }
            for (int k = 0; k < to - from; ++k)
                gains[k] = targetFor (*this, fasts[k], slows[k]);
            for (int k = 0; k < to - from; ++k)
                gains[k] = glide (*this, db, hold, gains[k]);
            for (int c = 0; c < numChannels; ++c)
                for (int i = from; i < to; ++i)
                    channels[c][i] *= gains[i - from];
        }
        fastEnv = fast;
        slowEnv = slow;
        gainDb = db;
        holdCount = hold;
        meter.store (gainDb, std::memory_order_relaxed);
    }

private:
    // One sample of the envelopes and the gain, on state the caller holds; returns the linear gain.
    static float advance (const ExpanderGate& gate, float& fastEnv, float& slowEnv, float& gainDb, int32_t& holdCount,
                          float key) noexcept
    {
        follow (gate, fastEnv, slowEnv, key);
        return glide (gate, gainDb, holdCount, targetFor (gate, fastEnv, slowEnv));
    }

    static void follow (const ExpanderGate& gate, float& fastEnv, float& slowEnv, float key) noexcept
    {
        fastEnv = dynamics::follow (fastEnv, key, gate.fastAttack, gate.fastRelease);
        slowEnv = dynamics::follow (slowEnv, key, gate.slowAttack, gate.slowRelease);
    }

    // The attenuation in dB the envelopes ask for, before the hold.
    static float targetFor (const ExpanderGate& gate, float fastEnv, float slowEnv) noexcept
    {
        const auto [fastDb, slowDb] = fastmath::gainToDbPair (fastEnv, -100.0f, slowEnv, -100.0f);

        float target = 0.0f;
        if (gate.threshold <= 0.0f)
        {
            target = -gate.range;
        }
        else
        {
            const float m = std::max (slowDb, fastDb);
            const float over = fastDb - (m - gate.threshold);
            if (over < 0.0f && m >= -70.0f)
                target = std::max (over * (gate.ratio - 1.0f), -gate.range);
        }
        return target;
    }

    // The hold and the gain's glide towards target; returns the linear gain.
    static float glide (const ExpanderGate& gate, float& gainDb, int32_t& holdCount, float target) noexcept
    {
        if (target < -0.01f)
        {
            if (holdCount > 0)
            {
                --holdCount;
                target = 0.0f;
            }
        }
        else
        {
            holdCount = gate.holdLength;
        }

        gainDb = (gainDb - target) * (target > gainDb ? gate.openCoeff : gate.closeCoeff) + target;
        return fastmath::dbToGain (gainDb);
    }
};

// Lowers the highs above 1500 Hz while the drum itself is not ringing: the detector follows the
// drum's fundamental, and the duck grows as its fast envelope falls below its slow one.
struct BleedDucker
{
    juce::dsp::LinkwitzRileyFilter<float> split;
    StereoBiquad detector;
    float fastAttack = 0.0f;
    float fastRelease = 0.0f;
    float fastEnv = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowEnv = 0.0f;
    float amount = 0.0f; // dB, largest duck; nothing happens while <= 0
    float gain = 1.0f;
    float riseCoeff = 0.0f;
    float fallCoeff = 0.0f;
    double fs = 48000.0;
    std::atomic<float> meter { 0.0f };
    int splitChannels = 0;

    void prepare (int blockSize, int numChannels, double sampleRate, double tune);

    // Moves the detector band-pass; no allocation, so the parameter update may call it.
    void setTune (double frequency) noexcept;

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        if (amount <= 0.0f)
            return;

        // One detector filter per channel, and the split holds only the prepared channels.
        const int n = std::min ({ numChannels, 2, splitChannels });

        float p = 0.0f;
        for (int c = 0; c < n; ++c)
        {
            p = std::max (p, std::abs (detector.processSample (c, channels[c][i])));
        }

        duck (channels, n, i, p);
        meter.store (fastmath::gainToDb (gain, -60.0f), std::memory_order_relaxed);
    }

    // process on samples start..end - 1 in turn, the same bits; the meter (which only its latest
    // value matters for) is published once, after the last.
    void processRun (float* const* channels, int numChannels, int start, int end) noexcept
    {
        if (amount <= 0.0f || start >= end)
            return;

        const int n = std::min ({ numChannels, 2, splitChannels });
        if (n == 2)
        {
            StereoBiquadRun pair (detector);
            for (int i = start; i < end; ++i)
                duck (channels, n, i, pair.processPair (StereoPair::of (channels[0][i], channels[1][i])).peak());
            pair.store();
        }
        else
        {
            for (int i = start; i < end; ++i)
                duck (channels, n, i, n == 1 ? std::max (0.0f, std::abs (detector.processSample (0, channels[0][i]))) : 0.0f);
        }
        meter.store (fastmath::gainToDb (gain, -60.0f), std::memory_order_relaxed);
    }

private:
    // The envelopes, the gain and the split on sample i, from its detector level p.
    void duck (float* const* channels, int n, int i, float p) noexcept
    {
        fastEnv = dynamics::follow (fastEnv, p, fastAttack, fastRelease);
        slowEnv = dynamics::follow (slowEnv, p, slowAttack, slowRelease);

        const float e = dynamics::envelopeRise (fastEnv, slowEnv, 0.15f, 0.35f);
        const float duckDb = -amount * (1.0f - e * e * (3.0f - 2.0f * e));

        const float t = fastmath::dbToGain (duckDb);
        gain = (gain - t) * (t > gain ? riseCoeff : fallCoeff) + t;

        for (int c = 0; c < n; ++c)
        {
            float low = 0.0f, high = 0.0f;
            split.processSample (c, channels[c][i], low, high);
            channels[c][i] = high * gain + low;
        }
    }
};

// Peak compressor whose threshold rides amount / k dB below its own slow envelope: unity at the
// slow level, up to +amount dB on the decay, and peaks above the slow level stay at unity.
struct PeakCompressor
{
    float attack = 0.0f;
    float release = 0.0f;
    float env = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float slowEnv = 0.0f;
    float amount = 0.0f; // dB; largest gain change and make-up; nothing happens while <= 0
    float ratio = 4.0f;
    std::atomic<float> gainReduction { 0.0f };

    // Sets the four coefficients and clears the envelopes; amount and ratio stay the owner's.
    void prepare (double sampleRate, double attackS, double releaseS, double slowAttackS,
                  double slowReleaseS) noexcept;
    void reset() noexcept;

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        if (amount <= 0.0f)
            return;

        float p = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            p = std::max (p, std::abs (channels[c][i]));

        float gr = 0.0f;
        const float g = advance (*this, env, slowEnv, gr, p);
        gainReduction.store (gr, std::memory_order_relaxed);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= g;
    }

    // The gains process would apply to samples start..end - 1 (at most 64 of them), gains[k] for
    // sample start + k, the envelopes moving as process moves them; the reduction is published
    // once, for the last. False, and nothing written, while the amount is off.
    bool gainRun (const float* const* channels, int numChannels, int start, int end, float* gains) noexcept
    {
        if (amount <= 0.0f || start >= end)
            return false;

        // The envelopes first, a short chain from sample to sample, then the gains, which do not
        // depend on one another and so overlap.
        float envs[64], slows[64];
        float e = env, slow = slowEnv, gr = 0.0f;
        for (int i = start; i < end; ++i)
        {
            float p = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                p = std::max (p, std::abs (channels[c][i]));
            follow (*this, e, slow, p);
            envs[i - start] = e;
            slows[i - start] = slow;
        }
        env = e;
        slowEnv = slow;
        for (int k = 0; k < end - start; ++k)
            gains[k] = gainFor (*this, envs[k], slows[k], gr);
        gainReduction.store (gr, std::memory_order_relaxed);
        return true;
    }

    // process on samples start..end - 1 in turn; the same bits.
    void processRun (float* const* channels, int numChannels, int start, int end) noexcept
    {
        float gains[64];
        for (int from = start; from < end; from += 64)
        {
            const int to = std::min (end, from + 64);
            if (gainRun (channels, numChannels, from, to, gains))
                for (int c = 0; c < numChannels; ++c)
                    for (int i = from; i < to; ++i)
                        channels[c][i] *= gains[i - from];
        }
    }

private:
    // One sample of the envelopes from the detector level p, on state the caller holds; returns
    // the linear gain and leaves the reduction in dB in gr.
    static float advance (const PeakCompressor& k, float& env, float& slowEnv, float& gr, float p) noexcept
    {
        follow (k, env, slowEnv, p);
        return gainFor (k, env, slowEnv, gr);
    }

    static void follow (const PeakCompressor& k, float& env, float& slowEnv, float p) noexcept
    {
        env = dynamics::follow (env, p, k.attack, k.release);
        slowEnv = dynamics::follow (slowEnv, env, k.slowAttack, k.slowRelease);
    }

    static float gainFor (const PeakCompressor& k, float env, float slowEnv, float& gr) noexcept
    {
        const auto [envDb, slowDb] = fastmath::gainToDbPair (env, -100.0f, slowEnv, dynamics::ridingFloorDb);

        gr = dynamics::ridingReduction (envDb, slowEnv, slowDb, k.amount, k.ratio);
        return fastmath::dbToGain (k.amount - gr);
    }
};

// The parallel slam of the tom and kick: a copy of the signal crushed by a compressor (10 dB,
// ratio 4, 1 ms attack, 80 ms release) mixed under it at amount x 0.7.
void prepareSlam (PeakCompressor& slam, double sampleRate) noexcept;

inline void addSlam (PeakCompressor& slam, float* const* channels, int numChannels, int i, float amount) noexcept
{
    numChannels = std::min (numChannels, 2);
    if (numChannels <= 0)
        return;

    float s[2] { channels[0][i], numChannels > 1 ? channels[1][i] : 0.0f };
    float* copies[2] = { &s[0], &s[1] };
    slam.process (copies, numChannels, 0);
    for (int c = 0; c < numChannels; ++c)
        channels[c][i] += s[c] * amount * 0.7f;
}

// addSlam on samples start..end - 1 in turn; the same bits.
inline void addSlamRun (PeakCompressor& slam, float* const* channels, int numChannels, int start, int end, float amount) noexcept
{
    numChannels = std::min (numChannels, 2);
    if (numChannels <= 0)
        return;

    float gains[64];
    for (int from = start; from < end; from += 64)
    {
        const int to = std::min (end, from + 64);
        const bool crushed = slam.gainRun (channels, numChannels, from, to, gains);
        for (int c = 0; c < numChannels; ++c)
            for (int i = from; i < to; ++i)
                channels[c][i] += (crushed ? channels[c][i] * gains[i - from] : channels[c][i]) * amount * 0.7f;
    }
}

// Multiplies the signal by the ratio of a fast to a slow envelope. Kept in double: the time
// constants reach hundreds of samples. Two banks take turns, each following every second sample.
struct TransientShaper
{
    struct Bank
    {
        double fastEnv[2] = { 0.0, 0.0 };
        double slowEnv[2] = { 0.0, 0.0 };
    };

    Bank bankA;
    Bank bankB;
    double baseConstant = 1.0;     // samples, fast envelopes
    double followerConstant = 1.0; // samples, slow envelopes
    uint8_t phase = 0;
    uint8_t linkChannels = 0;

    // K is the base time constant in samples at 44.1 kHz.
    void prepare (double sampleRate, double k) noexcept;

    // d in [-1, 1]: above 0 the slow envelope lags more (more attack), below 0 less (more sustain).
    void setShape (double d) noexcept;
    void reset() noexcept;

    static double step (double e, double v, double t) noexcept
    {
        return (e + v / t) / (1.0 + 1.0 / t);
    }

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        Bank& bank = phase == 1 ? bankA : bankB;
        phase = phase == 1 ? 0 : 1;

        // step() with its two divisions turned into products by reciprocals kept per constant (a
        // difference of a few parts in 1e16, in double, before the float result rounds).
        const StepFactors fast = stepFor[0], slow = stepFor[1];

        // Linked without channels the envelopes still follow silence; unlinked there is none to follow.
        const int n = std::clamp (numChannels, 0, 2);

        if (linkChannels != 0)
        {
            double v = 0.0;
            for (int c = 0; c < n; ++c)
                v = std::max (v, (double) std::abs (channels[c][i]));

            bank.fastEnv[0] = fast.step (bank.fastEnv[0], v);
            bank.slowEnv[0] = slow.step (bank.slowEnv[0], v);
            const double g = bank.slowEnv[0] > 0.0 ? bank.fastEnv[0] / bank.slowEnv[0] : 1.0;
            for (int c = 0; c < n; ++c)
                channels[c][i] = (float) ((double) channels[c][i] * g);
            return;
        }

#if defined(__SSE2__)
        if (n == 2)
        {
            // Both channels in the two lanes of a double vector: the same bits as the loop below.
            __m128d fastEnv = _mm_loadu_pd (bank.fastEnv), slowEnv = _mm_loadu_pd (bank.slowEnv);
            shapePair (fastEnv, slowEnv, PairFactors::of (fast, slow), channels, i);
            _mm_storeu_pd (bank.fastEnv, fastEnv);
            _mm_storeu_pd (bank.slowEnv, slowEnv);
            return;
        }
#endif

        for (int c = 0; c < n; ++c)
        {
            const double v = std::abs ((double) channels[c][i]);
            bank.fastEnv[c] = fast.step (bank.fastEnv[c], v);
            bank.slowEnv[c] = slow.step (bank.slowEnv[c], v);
            const double g = bank.slowEnv[c] > 0.0 ? bank.fastEnv[c] / bank.slowEnv[c] : 1.0;
            channels[c][i] = (float) ((double) channels[c][i] * g);
        }
    }

    // process on samples start..end - 1 in turn, the same bits; in stereo the two banks stay in
    // registers over the run.
    void processRun (float* const* channels, int numChannels, int start, int end) noexcept
    {
#if defined(__SSE2__)
        if (linkChannels == 0 && std::clamp (numChannels, 0, 2) == 2 && start < end)
        {
            const PairFactors factors = PairFactors::of (stepFor[0], stepFor[1]);
            const auto shape = [&] (__m128d& fastEnv, __m128d& slowEnv, int i) noexcept
            {
                shapePair (fastEnv, slowEnv, factors, channels, i);
            };

            // The bank the next sample takes, and the one after.
            Bank& first = phase == 1 ? bankA : bankB;
            Bank& second = phase == 1 ? bankB : bankA;
            __m128d fast0 = _mm_loadu_pd (first.fastEnv), slow0 = _mm_loadu_pd (first.slowEnv);
            __m128d fast1 = _mm_loadu_pd (second.fastEnv), slow1 = _mm_loadu_pd (second.slowEnv);
            int i = start;
            for (; i + 1 < end; i += 2)
            {
                shape (fast0, slow0, i);
                shape (fast1, slow1, i + 1);
            }
            if (i < end)
                shape (fast0, slow0, i);
            _mm_storeu_pd (first.fastEnv, fast0);
            _mm_storeu_pd (first.slowEnv, slow0);
            _mm_storeu_pd (second.fastEnv, fast1);
            _mm_storeu_pd (second.slowEnv, slow1);
            if (((end - start) & 1) != 0)
                phase = phase == 1 ? 0 : 1;
            return;
        }
#endif
        for (int i = start; i < end; ++i)
            process (channels, numChannels, i);
    }

private:
    struct StepFactors
    {
        double inverse = 1.0;
        double scale = 0.5;

        static StepFactors of (double t) noexcept { return { 1.0 / t, 1.0 / (1.0 + 1.0 / t) }; }
        double step (double e, double v) const noexcept { return (e + v * inverse) * scale; }
    };

    // Rebuilt whenever a constant changes (prepare, setShape); the defaults are those of constant 1.
    StepFactors stepFor[2];

#if defined(__SSE2__)
    struct PairFactors
    {
        __m128d fastInverse, fastScale, slowInverse, slowScale;

        static PairFactors of (StepFactors fast, StepFactors slow) noexcept
        {
            return { _mm_set1_pd (fast.inverse), _mm_set1_pd (fast.scale), _mm_set1_pd (slow.inverse), _mm_set1_pd (slow.scale) };
        }
    };

    // One unlinked stereo sample with both channels in the lanes of a double vector.
    static void shapePair (__m128d& fastEnv, __m128d& slowEnv, const PairFactors& f, float* const* channels, int i) noexcept
    {
        const __m128d x = _mm_cvtps_pd (StereoPair::of (channels[0][i], channels[1][i]).v);
        const __m128d v = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
        fastEnv = _mm_mul_pd (_mm_add_pd (fastEnv, _mm_mul_pd (v, f.fastInverse)), f.fastScale);
        slowEnv = _mm_mul_pd (_mm_add_pd (slowEnv, _mm_mul_pd (v, f.slowInverse)), f.slowScale);
        const __m128d positive = _mm_cmpgt_pd (slowEnv, _mm_setzero_pd());
        const __m128d g = _mm_or_pd (_mm_and_pd (positive, _mm_div_pd (fastEnv, slowEnv)),
                                     _mm_andnot_pd (positive, _mm_set1_pd (1.0)));
        const StereoPair y { _mm_cvtpd_ps (_mm_mul_pd (x, g)) };
        channels[0][i] = y.left();
        channels[1][i] = y.right();
    }
#endif
};

// Lookahead peak limiter at the end of every chain. The audio is delayed by L samples while the gain
// moves towards the smallest gain target of the last L input samples; a final clamp keeps the ceiling.
struct LookaheadLimiter
{
    struct DelayChannel
    {
        std::vector<float> samples;
        int32_t writeIndex = 0;
        int32_t delaySamples = 0;
    };

    // One entry of the sliding-minimum queue: a gain target and its window position.
    struct QueueEntry
    {
        float value = 1.0f;
        int32_t position = 0;
    };

    DelayChannel delay[2];

    // The window's minimum comes from a monotonic queue (targets rising from front to back), so a
    // decaying peak that leaves the window on every sample costs O(1) and no rescan.
    std::vector<QueueEntry> queue; // ring of capacity L
    int32_t queueHead = 0;
    int32_t queueSize = 0;
    int32_t windowLength = 1;  // L
    int32_t windowIndex = 0;   // position of the next target in the window
    int32_t minIndex = 0;      // window position of the current minimum
    float minimum = 1.0f;
    float gain = 1.0f;
    float attack = 0.0f;  // coefficient while the gain falls
    float release = 0.0f; // coefficient while it rises
    float ceiling = 1.0f; // linear
    double fs = 48000.0;
    std::atomic<float> meter { 0.0f };

    void prepare (double sampleRate, double lookaheadS, double attackS, double releaseS);
    void reset() noexcept;

    int getLatencySamples() const noexcept { return windowLength; }

    void process (float* const* channels, int numChannels, int i) noexcept
    {
        if (limit (channels, numChannels, i))
            meter.store (fastmath::gainToDb (gain, -60.0f), std::memory_order_relaxed);
    }

    // The switched-off limiter: the samples still pass the lookahead delay, so the latency never
    // changes with the switch, and the gain waits at rest, so switching on starts from unity.
    void processAtRest (float* const* channels, int numChannels, int i) noexcept
    {
        delayAtRest (channels, numChannels, i);
        holdAtRest();
    }

    // Samples start..end - 1, switched on or at rest; the reduction is published once, for the
    // last sample.
    void processBlock (float* const* channels, int numChannels, int start, int end, bool on) noexcept
    {
        if (start >= end)
            return;

        if (! on)
        {
            for (int i = start; i < end; ++i)
                delayAtRest (channels, numChannels, i);
            holdAtRest();
            return;
        }

        if (! limitRun (channels, numChannels, start, end))
            for (int i = start; i < end; ++i)
                if (! limit (channels, numChannels, i))
                    return;

        meter.store (fastmath::gainToDb (gain, -60.0f), std::memory_order_relaxed);
    }

    // Unity gain and a window of unity targets (a window full of 1.0 is one entry: equal older
    // values never matter to the minimum); the published reduction reads 0.
    void holdAtRest() noexcept
    {
        gain = 1.0f;
        queueHead = 0;
        queueSize = queue.empty() ? 0 : 1;
        if (! queue.empty())
            queue[0] = { 1.0f, 0 };
        windowIndex = minIndex = 0;
        minimum = 1.0f;
        meter.store (0.0f, std::memory_order_relaxed);
    }

private:
    // limit on samples start..end - 1 in turn, the same bits, with the delays, the queue and the
    // gain held in registers: the delays and targets first, then the gains, then the outputs.
    // False, and nothing done, unless every channel and the queue are prepared.
    bool limitRun (float* const* channels, int numChannels, int start, int end) noexcept
    {
        const int n = std::min (numChannels, 2);
        if (queue.empty())
            return false;
        for (int c = 0; c < n; ++c)
            if (delay[c].samples.empty())
                return false;

        constexpr int piece = 64;
        float outs[2][piece];
        float gains[piece];
        QueueEntry* const entries = queue.data();
        const int32_t capacity = (int32_t) queue.size();
        int32_t head = queueHead, size = queueSize, window = windowIndex;
        float g = gain, least = minimum;
        const float top = ceiling, falling = attack, rising = release;
        const int32_t span = windowLength;

        for (int from = start; from < end; from += piece)
        {
            const int to = std::min (end, from + piece);
            const int count = to - from;

            for (int k = 0; k < count; ++k)
                gains[k] = 0.0f; // the peaks, to begin with
            for (int c = 0; c < n; ++c)
            {
                auto& d = delay[c];
                float* const samples = d.samples.data();
                const int32_t length = (int32_t) d.samples.size();
                const int32_t lag = d.delaySamples;
                int32_t w = d.writeIndex;
                for (int k = 0; k < count; ++k)
                {
                    const float x = channels[c][from + k];
                    samples[w] = x;
                    gains[k] = std::max (gains[k], std::abs (x));
                    int32_t r = w - lag;
                    if (r < 0)
                        r += length;
                    outs[c][k] = samples[r];
                    if (++w >= length)
                        w = 0;
                }
                d.writeIndex = w;
            }

            for (int k = 0; k < count; ++k)
            {
                const float peak = gains[k];
                const float target = peak > top ? top / peak : 1.0f;

                least = pushTarget (entries, capacity, head, size, window, span, target).value;

                g = (g - least) * (g > least ? falling : rising) + least;
                gains[k] = g;
            }

            for (int c = 0; c < n; ++c)
                for (int k = 0; k < count; ++k)
                    channels[c][from + k] = std::clamp (outs[c][k] * gains[k], -top, top);
        }

        queueHead = head;
        queueSize = size;
        windowIndex = window;
        minimum = least;
        minIndex = queue[(size_t) head].position;
        gain = g;
        return true;
    }

    // One sample through the delay and the gain; false while unprepared.
    bool limit (float* const* channels, int numChannels, int i) noexcept
    {
        const int n = std::min (numChannels, 2);
        float out[2] = { 0.0f, 0.0f };
        float peak = 0.0f;

        for (int c = 0; c < n; ++c)
        {
            auto& d = delay[c];
            const int32_t size = (int32_t) d.samples.size();
            if (size == 0)
                return false;
            const float x = channels[c][i];
            d.samples[(size_t) d.writeIndex] = x;
            peak = std::max (peak, std::abs (x));
            int32_t r = d.writeIndex - d.delaySamples;
            if (r < 0)
                r += size;
            out[c] = d.samples[(size_t) r];
            if (++d.writeIndex >= size)
                d.writeIndex = 0;
        }

        pushTarget (peak > ceiling ? ceiling / peak : 1.0f);

        gain = (gain - minimum) * (gain > minimum ? attack : release) + minimum;

        for (int c = 0; c < n; ++c)
            channels[c][i] = std::clamp (out[c] * gain, -ceiling, ceiling);

        return true;
    }

    void delayAtRest (float* const* channels, int numChannels, int i) noexcept
    {
        const int n = std::min (numChannels, 2);

        for (int c = 0; c < n; ++c)
        {
            auto& d = delay[c];
            const int32_t size = (int32_t) d.samples.size();
            if (size == 0)
                continue;
            d.samples[(size_t) d.writeIndex] = channels[c][i];
            int32_t r = d.writeIndex - d.delaySamples;
            if (r < 0)
                r += size;
            channels[c][i] = d.samples[(size_t) r];
            if (++d.writeIndex >= size)
                d.writeIndex = 0;
        }
    }

    void pushTarget (float target) noexcept
    {
        if (queue.empty())
            return;

        const QueueEntry front = pushTarget (queue.data(), (int32_t) queue.size(), queueHead, queueSize, windowIndex,
                                             windowLength, target);
        minimum = front.value;
        minIndex = front.position;
    }

    // The queue's step on state the caller holds; returns the new front, the window's minimum.
    static QueueEntry pushTarget (QueueEntry* entries, int32_t capacity, int32_t& head, int32_t& size, int32_t& window,
                                  int32_t length, float target) noexcept
    {
        // The target written L samples ago is overwritten now; only the oldest entry can hold it.
        if (size > 0 && entries[head].position == window)
        {
            if (++head >= capacity)
                head = 0;
            --size;
        }

        // Older targets that are not smaller can never be the minimum again.
        while (size > 0)
        {
            int32_t back = head + size - 1;
            if (back >= capacity)
                back -= capacity;
            if (entries[back].value < target)
                break;
            --size;
        }

        int32_t slot = head + size;
        if (slot >= capacity)
            slot -= capacity;
        entries[slot] = { target, window };
        ++size;

        const QueueEntry front = entries[head];
        if (++window >= length)
            window = 0;
        return front;
    }
};
