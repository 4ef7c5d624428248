/*
 * Implements the tamer's rate-dependent setup and its per-hop analysis. prepare picks the frame
 * size from the rate, allocates every ring, spectrum and per-bin table, and precomputes the
 * window, the band weight, the third-octave neighbourhood edges and the per-hop smoothing steps;
 * reset returns the state to silence. processSample calls analyse once every hop. Each call
 * windows the input ring and transforms it, then measures the smoothed per-bin level and compares
 * it with a reference built from clipped neighbourhood means. It turns the excess into a cut and
 * overlap-adds the windowed resynthesis into the output ring, which processSample reads and
 * clears.
 */
#include "plugins/hihat-cymbal/NevadaTamer.h"

#include "engine/dsp/Dynamics.h"

#include <algorithm>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double thirdOctave = 1.2599210498948732;   // 2^(1/3)

    // Smoothstep of t clamped to 0..1.
    double smooth (double t) noexcept
    {
        const double u = std::clamp (t, 0.0, 1.0);
        return u * u * (3.0 - 2.0 * u);
    }

    float hopStep (int32_t hop, double seconds, double fs) noexcept
    {
        // Per-hop coefficient of a one-pole with the given time constant: a hop of 256 at 48 kHz
        // over 15 ms gives 1 - exp(-256/720), about 0.30.
        return (float) (1.0 - std::exp (-(double) hop / (seconds * fs)));
    }

    // One-pole step of x towards v; a non-finite result starts again from 0.
    float approach (float x, float v, float up, float down) noexcept
    {
        // Rises with the up step and falls with the down step, so attack and release can differ.
        const float y = x + (v - x) * (v > x ? up : down);
        return std::isfinite (y) ? y : 0.0f;
    }

    void zero (std::vector<float>& v) noexcept { std::fill (v.begin(), v.end(), 0.0f); }
} // namespace

void NevadaTamer::prepare (double fs)
{
    sampleRate = fs > 0.0 && std::isfinite (fs) ? fs : 48000.0;
    // Order 10, 11 or 12; at 48 kHz this gives N = 1024, hop 256, 513 bins and mask 1023.
    const int order = sampleRate <= 50000.0 ? 10 : (sampleRate <= 100000.0 ? 11 : 12);
    frameSize = 1 << order;
    hop = frameSize / 4;
    bins = frameSize / 2 + 1;
    mask = frameSize - 1;

    // The transform is rebuilt only when the frame size changes.
    if (fft == nullptr || fft->getSize() != frameSize)
        fft = std::make_unique<RealFft> (order);

    const auto n = (size_t) frameSize;
    const auto b = (size_t) bins;
    window.resize (n);
    for (size_t i = 0; i < n; ++i)
        window[i] = (float) std::sqrt (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) frameSize));

    for (int c = 0; c < 2; ++c)
    {
        inputRing[c].assign (n, 0.0f);
        outputRing[c].assign (n, 0.0f);
        fftBuffer[c].assign (2 * n, 0.0f);
    }
    for (auto* v : { &power, &smoothedPower, &level, &neighbourLevel, &reference, &excess, &targetCut,
                     &clipped, &spreadCut, &appliedCut, &gain, &weight })
        v->assign (b, 0.0f);
    prefixSums.assign (b + 1, 0.0);
    lowerEdge.assign (b, 0);
    upperEdge.assign (b, 0);

    powerScale = (float) (9.869604401089358 / ((double) frameSize * (double) frameSize));

    // The weight rises by smoothstep from 800 to 1300 Hz and falls from fLo to fHi; at 48 kHz
    // these are 16000 and 19500 Hz, at 44.1 kHz 15876 and 19500 Hz.
    const double fLo = std::min (0.36 * sampleRate, 16000.0);
    const double fHi = std::min (0.45 * sampleRate, 19500.0);
    for (int32_t i = 0; i < bins; ++i)
    {
        const double f = (double) i * sampleRate / (double) frameSize;
        weight[(size_t) i] = (float) (smooth ((f - 800.0) / 500.0) * (1.0 - smooth ((f - fLo) / std::max (fHi - fLo, 1.0))));
        // The neighbourhood reaches a third octave either side, at least two bins away, and never
        // includes bin 0: bin 100 spans 79..126, bin 3 spans 1..5.
        const auto lower = std::min ((int32_t) std::floor ((double) i / thirdOctave), i - 2);
        lowerEdge[(size_t) i] = std::clamp (lower, (int32_t) 1, bins - 1);
        const auto upper = std::max ((int32_t) std::ceil ((double) i * thirdOctave), i + 2);
        upperEdge[(size_t) i] = std::min (upper, bins - 1);
    }

    // The level follows in 15 ms up and 60 ms down, the excess in 100 ms both ways, and the cut in
    // 15 ms up and 200 ms down.
    levelRise = hopStep (hop, 0.015, sampleRate);
    levelFall = hopStep (hop, 0.06, sampleRate);
    excessStep = hopStep (hop, 0.1, sampleRate);
    cutRise = hopStep (hop, 0.015, sampleRate);
    cutFall = hopStep (hop, 0.2, sampleRate);

    reset();
}

void NevadaTamer::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        zero (inputRing[c]);
        zero (outputRing[c]);
        zero (fftBuffer[c]);
    }
    for (auto* v : { &power, &smoothedPower, &level, &neighbourLevel, &reference, &excess, &targetCut,
                     &clipped, &spreadCut, &appliedCut })
        zero (*v);
    // Gains go back to unity, not zero.
    std::fill (gain.begin(), gain.end(), 1.0f);
    std::fill (prefixSums.begin(), prefixSums.end(), 0.0);
    ringPos = hopCounter = 0;
    meter.store (0.0f);
}

void NevadaTamer::neighbourhoodMeans (const std::vector<float>& values, std::vector<float>& result) noexcept
{
    // Prefix sums make each neighbourhood mean a single subtraction: mean(from, to) is (S[to+1] -
    // S[from]) / (to - from + 1).
    double sum = 0.0;
    prefixSums[0] = 0.0;
    for (int32_t k = 0; k < bins; ++k)
    {
        sum += (double) values[(size_t) k];
        prefixSums[(size_t) k + 1] = sum;
    }

    const auto mean = [this] (int32_t from, int32_t to) {
        return (prefixSums[(size_t) to + 1] - prefixSums[(size_t) from]) / (double) (to - from + 1);
    };

    // The bin and its two nearest neighbours are left out where the edges allow.
    for (int32_t k = 0; k < bins; ++k)
    {
        const int32_t lo = lowerEdge[(size_t) k];
        const int32_t hi = upperEdge[(size_t) k];
        // Below runs from the lower edge to k - 2 and above from k + 2 to the upper edge; for bin
        // 100 these are 79..98 and 102..126. Near bin 0 a range shrinks to the edge bin, which can
        // then be the bin itself, as for bin 1.
        const double below = mean (lo, std::max (lo, k - 2));
        const double above = mean (std::min (k + 2, hi), hi);
        result[(size_t) k] = (float) std::max (below, above);
    }
}

void NevadaTamer::analyse (int m) noexcept
{
    if (fft == nullptr)
        return;

    const int32_t n = frameSize;
    const int32_t last = bins - 1;
    const int32_t firstRun = n - ringPos;   // ring samples from ringPos on are the oldest

    for (int c = 0; c < m; ++c)
    {
        float* buf = fftBuffer[c].data();
        const float* ring = inputRing[c].data();
        const float* w = window.data();
        // The two loops unroll the ring oldest first, so the window lines up with the frame in
        // time.
        for (int32_t u = 0; u < firstRun; ++u)
            buf[u] = ring[ringPos + u] * w[u];
        for (int32_t u = firstRun; u < n; ++u)
            buf[u] = ring[u - firstRun] * w[u];
        // The upper half is cleared before each transform, because it still holds the last hop's
        // result.
        std::fill (buf + n, buf + 2 * n, 0.0f);
        fft->forward (buf);
    }

    // Dividing by m averages the two channels' power rather than adding it.
    const float scale = powerScale / (float) m;
    for (int32_t k = 0; k < bins; ++k)
    {
        float p = 0.0f;
        for (int c = 0; c < m; ++c)
        {
            const float re = fftBuffer[c][(size_t) (2 * k)];
            const float im = fftBuffer[c][(size_t) (2 * k + 1)];
            p += re * re + im * im;
        }
        power[(size_t) k] = scale * p;
    }

    for (int32_t k = 0; k < bins; ++k)
    {
        // A 1-2-1 blur across bins, with the edge bin standing in for its missing neighbour.
        const float p = 0.25f * power[(size_t) std::max (k - 1, 0)] + 0.5f * power[(size_t) k]
                      + 0.25f * power[(size_t) std::min (k + 1, last)];
        const float s = approach (smoothedPower[(size_t) k], p, levelRise, levelFall);
        smoothedPower[(size_t) k] = s;
        // The floor keeps the logarithm finite in silence, at about -140 dB.
        level[(size_t) k] = 10.0f * std::log10 (s + 1.0e-14f);
    }

    // Peaks more than 3 dB above their surroundings are clipped before the reference is taken, so
    // a resonance does not raise its own reference.
    neighbourhoodMeans (level, neighbourLevel);
    for (int32_t k = 0; k < bins; ++k)
        clipped[(size_t) k] = std::min (neighbourLevel[(size_t) k] + 3.0f, level[(size_t) k]);
    neighbourhoodMeans (clipped, reference);

    // With amount a, v reaches full at a = 0.2, the threshold falls from 4.5 to 2 dB, the slope
    // rises from 1 to 2.25, and the ceiling rises from 4 to 18 dB; at a = 0.5 these are 3.25,
    // 1.625 and 11.
    const float a = amount > 0.0f ? std::min (amount, 1.0f) : 0.0f;
    const float v = std::min (5.0f * a, 1.0f);
    const float threshold = 4.5f - 2.5f * a;
    const float slope = 1.0f + 1.25f * a;
    const float ceiling = 4.0f + 14.0f * a;

    for (int32_t k = 0; k < bins; ++k)
    {
        // The gate fades the excess out below -100 dB.
        const float g = std::clamp ((level[(size_t) k] + 100.0f) / 12.0f, 0.0f, 1.0f);
        excess[(size_t) k] = approach (excess[(size_t) k], (level[(size_t) k] - reference[(size_t) k]) * g, excessStep, excessStep);

        float cut = 0.0f;
        if (weight[(size_t) k] > 0.0f && v > 0.0f)
        {
            const float x = excess[(size_t) k] - threshold;
            // A quadratic knee runs from 2 dB below to 2 dB above the threshold and meets the
            // straight line at x = 2 in both value and slope. At a = 0.5, an excess of 9.25 dB
            // gives x = 6 and a cut of 9.75 dB before weight and gate.
            const float knee = x >= 2.0f ? slope * x : (x > -2.0f ? slope * (x + 2.0f) * (x + 2.0f) * 0.125f : 0.0f);
            cut = weight[(size_t) k] * std::min (ceiling, knee) * g * v;
        }
        targetCut[(size_t) k] = cut;
    }

    // Each target becomes the largest of itself and its two neighbours, so a peak falling between
    // two bins is cut on both.
    for (int32_t k = 0; k < bins; ++k)
        spreadCut[(size_t) k] = std::max ({ targetCut[(size_t) std::max (k - 1, 0)], targetCut[(size_t) k],
                                            targetCut[(size_t) std::min (k + 1, last)] });

    float largest = 0.0f;
    bool anyCut = false;
    for (int32_t k = 0; k < bins; ++k)
    {
        const float q = 0.25f * spreadCut[(size_t) std::max (k - 1, 0)] + 0.5f * spreadCut[(size_t) k]
                      + 0.25f * spreadCut[(size_t) std::min (k + 1, last)];
        // The spread cut is then blurred 1-2-1 and smoothed in time, quick to cut and slow to let
        // go.
        const float cut = approach (appliedCut[(size_t) k], q, cutRise, cutFall);
        appliedCut[(size_t) k] = cut;
        // Under 1e-4 dB counts as no cut, so the gain is exactly 1 and the transform below can be
        // skipped.
        const bool cuts = cut > 1.0e-4f;
        gain[(size_t) k] = cuts ? dynamics::fromDb (-cut) : 1.0f;
        anyCut = anyCut || cuts;
        largest = std::max (largest, cut);
    }
    meter.store (largest, std::memory_order_relaxed);

    for (int c = 0; c < m; ++c)
    {
        float* out = outputRing[c].data();
        const float* w = window.data();
        const int32_t pos = ringPos;

        if (anyCut)
        {
            float* buf = fftBuffer[c].data();
            for (int32_t k = 0; k < bins; ++k)
            {
                buf[2 * k] *= gain[(size_t) k];
                buf[2 * k + 1] *= gain[(size_t) k];
            }
            fft->inverse (buf);
            for (int32_t u = 0; u < n; ++u)
                out[(pos + u) & mask] += buf[u] * w[u] * 0.5f;
        }
        else
        {
            // Every gain is 1: the inverse transform would give the windowed frame back, so take
            // it from the ring directly and save the transform.
            const float* ring = inputRing[c].data();
            for (int32_t u = 0; u < n; ++u)
            {
                const int32_t r = (pos + u) & mask;
                // Gives the same result as the transform with all gains at 1: the analysis and
                // synthesis windows together, times 0.5.
                out[r] += ring[r] * w[u] * w[u] * 0.5f;
            }
        }
    }
}
