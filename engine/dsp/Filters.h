#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace juce::dsp::IIR { template <typename NumericType> struct Coefficients; }

// State values whose magnitude is not above this are set to 0 after every block (NaN included), so
// decaying filters never run on denormals and a NaN does not stay in a filter for ever.
constexpr float denormalFlushThreshold = 1.0e-8f;

inline void flushDenormal (float& v) noexcept
{
    if (! (std::abs (v) > denormalFlushThreshold))
        v = 0.0f;
}

// Normalised biquad coefficients (a0 = 1). The makers compute the same values as JUCE's IIR
// coefficient factories, but return them by value so they can be rebuilt on the audio thread
// without allocating.
struct BiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    // {b0, b1, b2, a0, a1, a2}, normalised by a0 the way JUCE does (a0 = 0 gives all zeros).
    static BiquadCoefficients fromRaw (const std::array<float, 6>& raw) noexcept;
    // First order {b0, b1, a0, a1}.
    static BiquadCoefficients fromRaw (const std::array<float, 4>& raw) noexcept;
    // Copies a JUCE coefficient object of order 1 or 2 (higher orders assert and give identity).
    static BiquadCoefficients from (const juce::dsp::IIR::Coefficients<float>& c) noexcept;

    static BiquadCoefficients identity() noexcept { return {}; }
    static BiquadCoefficients lowPass (double fs, float frequency, float q) noexcept;
    static BiquadCoefficients highPass (double fs, float frequency, float q) noexcept;
    static BiquadCoefficients bandPass (double fs, float frequency, float q) noexcept;
    // gain is linear. Zero or negative gains are taken as -100 dB: a zero gain would make a
    // peak's coefficients NaN and a shelf's silence the whole band.
    static BiquadCoefficients lowShelf (double fs, float frequency, float q, float gain) noexcept;
    static BiquadCoefficients highShelf (double fs, float frequency, float q, float gain) noexcept;
    static BiquadCoefficients peak (double fs, float frequency, float q, float gain) noexcept;

    // |H(e^jw)| at frequency f, for tests and displays.
    double magnitudeAt (double frequency, double fs) const noexcept;
};

// One channel of transposed direct form II state.
struct BiquadState
{
    float s1 = 0.0f;
    float s2 = 0.0f;

    float process (const BiquadCoefficients& c, float x) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
    void flushDenormals() noexcept { flushDenormal (s1); flushDenormal (s2); }
};

static_assert (sizeof (BiquadState) == 2 * sizeof (float), "pairs of states are read as one vector");

// Left and right of one sample in the two low lanes of one SSE register, so that both channels
// of a stereo stage go through one instruction stream. Every lane does exactly the scalar
// operations in the scalar order (the build has no FMA contraction), so the results are the
// same bits as the per-channel code.
struct StereoPair
{
#if defined(__SSE2__)
    __m128 v;

    static StereoPair of (float left, float right) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) }; }
    float left() const noexcept { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
    StereoPair operator+ (StereoPair o) const noexcept { return { _mm_add_ps (v, o.v) }; }
    StereoPair operator- (StereoPair o) const noexcept { return { _mm_sub_ps (v, o.v) }; }
    StereoPair operator* (StereoPair o) const noexcept { return { _mm_mul_ps (v, o.v) }; }
    StereoPair operator* (float k) const noexcept { return { _mm_mul_ps (v, _mm_set1_ps (k)) }; }
    // max(|left|, |right|), as the channel loops' std::max (m, |y|) from m = 0 gives it.
    float peak() const noexcept
    {
        const __m128 a = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        return std::max (std::max (0.0f, left (a)), right (a));
    }

private:
    static float left (__m128 a) noexcept { return _mm_cvtss_f32 (a); }
    static float right (__m128 a) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (a, a, _MM_SHUFFLE (1, 1, 1, 1))); }
#else
    float l, r;

    static StereoPair of (float left, float right) noexcept { return { left, right }; }
    float left() const noexcept { return l; }
    float right() const noexcept { return r; }
    StereoPair operator+ (StereoPair o) const noexcept { return { l + o.l, r + o.r }; }
    StereoPair operator- (StereoPair o) const noexcept { return { l - o.l, r - o.r }; }
    StereoPair operator* (StereoPair o) const noexcept { return { l * o.l, r * o.r }; }
    StereoPair operator* (float k) const noexcept { return { l * k, r * k }; }
    float peak() const noexcept { return std::max (std::max (0.0f, std::abs (l)), std::abs (r)); }
#endif
};

// BiquadState::process on two states at once (left lane through cl and sl, right through cr and
// sr); the coefficient sets may differ.
inline StereoPair processBiquadPair (const BiquadCoefficients& cl, BiquadState& sl,
                                     const BiquadCoefficients& cr, BiquadState& sr, StereoPair x) noexcept
{
#if defined(__SSE2__)
    // {b0 b1 b2 a1} of each side, then lane pairs {left right left right} of every coefficient.
    const __m128 l = _mm_loadu_ps (&cl.b0);
    const __m128 r = _mm_loadu_ps (&cr.b0);
    const __m128 lo = _mm_unpacklo_ps (l, r);
    const __m128 hi = _mm_unpackhi_ps (l, r);
    const __m128 b0 = _mm_movelh_ps (lo, lo);
    const __m128 b1 = _mm_movehl_ps (lo, lo);
    const __m128 b2 = _mm_movelh_ps (hi, hi);
    const __m128 a1 = _mm_movehl_ps (hi, hi);
    const __m128 a2p = _mm_unpacklo_ps (_mm_load_ss (&cl.a2), _mm_load_ss (&cr.a2));
    const __m128 a2 = _mm_movelh_ps (a2p, a2p);

    const __m128 st = _mm_loadh_pi (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (&sl))),
                                    reinterpret_cast<const __m64*> (&sr));
    const __m128 s1 = _mm_shuffle_ps (st, st, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 s2 = _mm_shuffle_ps (st, st, _MM_SHUFFLE (3, 1, 3, 1));

    const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x.v), s1);
    const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x.v), _mm_mul_ps (a1, y)), s2);
    const __m128 n2 = _mm_sub_ps (_mm_mul_ps (b2, x.v), _mm_mul_ps (a2, y));
    const __m128 out = _mm_unpacklo_ps (n1, n2);
    _mm_storel_pi (reinterpret_cast<__m64*> (&sl), out);
    _mm_storeh_pi (reinterpret_cast<__m64*> (&sr), out);
    return { y };
#else
    return StereoPair::of (sl.process (cl, x.left()), sr.process (cr, x.right()));
#endif
}

struct Biquad
{
    BiquadCoefficients coeffs;
    BiquadState state;

    float processSample (float x) noexcept { return state.process (coeffs, x); }
    void setCoefficients (const BiquadCoefficients& c) noexcept { coeffs = c; }
    void reset() noexcept { state.reset(); }
    void flushDenormals() noexcept { state.flushDenormals(); }
};

// The left/right filter pair every equaliser, detector and split of the suite is made from:
// one set of coefficients shared by both channels, one state per channel. Setting coefficients
// never allocates and keeps the state, so it may run on the audio thread between samples.
struct StereoBiquad
{
    BiquadCoefficients coeffs;
    BiquadState state[2];

    // channel 0 = left, 1 = right.
    float processSample (int channel, float x) noexcept { return state[channel].process (coeffs, x); }

    void setCoefficients (const BiquadCoefficients& c) noexcept { coeffs = c; }
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& c) noexcept { coeffs = BiquadCoefficients::from (c); }

    void setLowPass (double fs, float f, float q) noexcept                { coeffs = BiquadCoefficients::lowPass (fs, f, q); }
    void setHighPass (double fs, float f, float q) noexcept               { coeffs = BiquadCoefficients::highPass (fs, f, q); }
    void setBandPass (double fs, float f, float q) noexcept               { coeffs = BiquadCoefficients::bandPass (fs, f, q); }
    void setLowShelf (double fs, float f, float q, float gain) noexcept   { coeffs = BiquadCoefficients::lowShelf (fs, f, q, gain); }
    void setHighShelf (double fs, float f, float q, float gain) noexcept  { coeffs = BiquadCoefficients::highShelf (fs, f, q, gain); }
    void setPeak (double fs, float f, float q, float gain) noexcept       { coeffs = BiquadCoefficients::peak (fs, f, q, gain); }

    // Both channels at once: the same bits as processSample (0, left) and processSample (1, right).
    StereoPair processPair (StereoPair x) noexcept
    {
#if defined(__SSE2__)
        const __m128 c = _mm_loadu_ps (&coeffs.b0);
        const __m128 b0 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (0, 0, 0, 0));
        const __m128 b1 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (1, 1, 1, 1));
        const __m128 b2 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (2, 2, 2, 2));
        const __m128 a1 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (3, 3, 3, 3));
        const __m128 a2 = _mm_load1_ps (&coeffs.a2);

        const __m128 st = _mm_loadu_ps (&state[0].s1);   // s1 s2 of left, then of right
        const __m128 s1 = _mm_shuffle_ps (st, st, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 s2 = _mm_shuffle_ps (st, st, _MM_SHUFFLE (3, 1, 3, 1));

        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x.v), s1);
        const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x.v), _mm_mul_ps (a1, y)), s2);
        const __m128 n2 = _mm_sub_ps (_mm_mul_ps (b2, x.v), _mm_mul_ps (a2, y));
        _mm_storeu_ps (&state[0].s1, _mm_unpacklo_ps (n1, n2));
        return { y };
#else
        return processBiquadPair (coeffs, state[0], coeffs, state[1], x);
#endif
    }

    void reset() noexcept { state[0].reset(); state[1].reset(); }
    void flushDenormals() noexcept { state[0].flushDenormals(); state[1].flushDenormals(); }

    // Sample i of up to two channels through their filters: the largest |output|, 0 without channels.
    float peakOf (const float* const* channels, int numChannels, int i) noexcept
    {
        float m = 0.0f;
        for (int c = 0; c < (numChannels < 2 ? numChannels : 2); ++c)
        {
            const float y = std::abs (processSample (c, channels[c][i]));
            m = y > m ? y : m;
        }
        return m;
    }
};

// A StereoBiquad's pair form over a run of samples with coefficients and state held in registers:
// processPair writes its state back on every sample, and the reload of it sits in the filter's
// feedback path. The same bits as processPair; the filter must not be used otherwise until store().
struct StereoBiquadRun
{
#if defined(__SSE2__)
    StereoBiquad& filter;
    __m128 b0, b1, b2, a1, a2, s1, s2;

    explicit StereoBiquadRun (StereoBiquad& f) noexcept : filter (f)
    {
        const __m128 c = _mm_loadu_ps (&f.coeffs.b0);
        b0 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (0, 0, 0, 0));
        b1 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (1, 1, 1, 1));
        b2 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (2, 2, 2, 2));
        a1 = _mm_shuffle_ps (c, c, _MM_SHUFFLE (3, 3, 3, 3));
        a2 = _mm_load1_ps (&f.coeffs.a2);
        const __m128 st = _mm_loadu_ps (&f.state[0].s1);
        s1 = _mm_shuffle_ps (st, st, _MM_SHUFFLE (2, 0, 2, 0));
        s2 = _mm_shuffle_ps (st, st, _MM_SHUFFLE (3, 1, 3, 1));
    }

    StereoPair processPair (StereoPair x) noexcept
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x.v), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x.v), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x.v), _mm_mul_ps (a2, y));
        return { y };
    }

    void store() noexcept { _mm_storeu_ps (&filter.state[0].s1, _mm_unpacklo_ps (s1, s2)); }
#else
    StereoBiquad& filter;

    explicit StereoBiquadRun (StereoBiquad& f) noexcept : filter (f) {}
    StereoPair processPair (StereoPair x) noexcept { return filter.processPair (x); }
    void store() noexcept {}
#endif
};

// processBiquadPair over a run of samples, held in registers the same way: the same bits.
struct BiquadPairRun
{
#if defined(__SSE2__)
    BiquadState& left;
    BiquadState& right;
    __m128 b0, b1, b2, a1, a2, s1, s2;

    BiquadPairRun (const BiquadCoefficients& cl, BiquadState& sl, const BiquadCoefficients& cr, BiquadState& sr) noexcept
        : left (sl), right (sr)
    {
        const auto lanes = [] (float l, float r) noexcept { return _mm_setr_ps (l, r, l, r); };
        b0 = lanes (cl.b0, cr.b0);
        b1 = lanes (cl.b1, cr.b1);
        b2 = lanes (cl.b2, cr.b2);
        a1 = lanes (cl.a1, cr.a1);
        a2 = lanes (cl.a2, cr.a2);
        s1 = lanes (sl.s1, sr.s1);
        s2 = lanes (sl.s2, sr.s2);
    }

    StereoPair processPair (StereoPair x) noexcept
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x.v), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x.v), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x.v), _mm_mul_ps (a2, y));
        return { y };
    }

    void store() noexcept
    {
        const __m128 out = _mm_unpacklo_ps (s1, s2);
        _mm_storel_pi (reinterpret_cast<__m64*> (&left), out);
        _mm_storeh_pi (reinterpret_cast<__m64*> (&right), out);
    }
#else
    const BiquadCoefficients& cl;
    BiquadState& left;
    const BiquadCoefficients& cr;
    BiquadState& right;

    BiquadPairRun (const BiquadCoefficients& l, BiquadState& sl, const BiquadCoefficients& r, BiquadState& sr) noexcept
        : cl (l), left (sl), cr (r), right (sr) {}
    StereoPair processPair (StereoPair x) noexcept { return processBiquadPair (cl, left, cr, right, x); }
    void store() noexcept {}
#endif
};

template <typename... Runs>
void storeAll (Runs&... runs) noexcept
{
    (runs.store(), ...);
}

// Flushes any number of filters (anything with flushDenormals()).
template <typename... Filters>
void flushAll (Filters&... filters) noexcept
{
    (filters.flushDenormals(), ...);
}

// Samples start..end - 1 of one or two channels through stages in series (anything with
// processSample (channel, x) and processPair), a stage at a time per sample: the same bits as
// processSample channel by channel.
template <typename... Stages>
void processInSeries (float* const* channels, int numChannels, int start, int end, Stages&... stages) noexcept
{
    if (numChannels >= 2)
    {
        for (int i = start; i < end; ++i)
        {
            StereoPair x = StereoPair::of (channels[0][i], channels[1][i]);
            ((x = stages.processPair (x)), ...);
            channels[0][i] = x.left();
            channels[1][i] = x.right();
        }
    }
    else if (numChannels == 1)
    {
        for (int i = start; i < end; ++i)
        {
            float x = channels[0][i];
            ((x = stages.processSample (0, x)), ...);
            channels[0][i] = x;
        }
    }
}

// 4th-order Butterworth high-pass in front of the rooms.
struct RoomHighPass
{
    StereoBiquad first;    // Q 0.5412
    StereoBiquad second;   // Q 1.3066

    // The corner is limited to 0.45 fs.
    void prepare (double fs, float frequency) noexcept;

    float processSample (int channel, float x) noexcept
    {
        return second.processSample (channel, first.processSample (channel, x));
    }

    StereoPair processPair (StereoPair x) noexcept { return second.processPair (first.processPair (x)); }

    void reset() noexcept { first.reset(); second.reset(); }
    void flushDenormals() noexcept { first.flushDenormals(); second.flushDenormals(); }
};

// A design frequency kept within 20 Hz .. 0.45 fs (the lower bound wins at very low rates).
inline float fitFrequency (float f, double fs) noexcept
{
    const float limit = 0.45f * (float) fs;
    return f < 20.0f ? 20.0f : (f < limit ? f : limit);
}

// The Q values of a 4th-order Butterworth made of two sections.
constexpr float butterworthQ1 = 0.5412f;
constexpr float butterworthQ2 = 1.3066f;
