#pragma once

#include "engine/dsp/FastMath.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Oversampling.h"

// Memory of the first-order anti-derivative tanh: the previous curve input and ln cosh of it.
struct AdaaState
{
    float prevInput = 0.0f;
    float prevAntiderivative = 0.0f;
};

// ln cosh v without overflow for large |v|, rounded to float from double (see fastmath::logCosh).
inline float logCosh (float v) noexcept
{
    return fastmath::logCosh (v);
}

// Anti-aliased tanh: the mean of tanh between the previous input and v (so roughly tanh at their
// midpoint), falling back to tanh of the midpoint when the two nearly coincide. Updates the state.
inline float adaaTanhStep (AdaaState& state, float v) noexcept
{
    const float p = state.prevInput;
    const float fv = logCosh (v);
    float y;
    // Dividing by a near-zero difference would only give noise.
    if (std::abs (v - p) < 1.0e-5f)
        y = std::tanh ((p + v) * 0.5f);
    else
        y = (fv - state.prevAntiderivative) / (v - p);
    state.prevInput = v;
    state.prevAntiderivative = fv;
    return y;
}

#if defined(__SSE2__)
// adaaTanhStep's quotient on four lanes: inputs v after inputs p, fv and prevF their ln cosh.
// Lanes of `lanes` whose two inputs nearly coincide take tanh of the midpoint, as adaaTanhStep.
inline __m128 adaaQuotientLanes (__m128 v, __m128 p, __m128 fv, __m128 prevF, int lanes) noexcept
{
    const __m128 d = _mm_sub_ps (v, p);
    __m128 y = _mm_div_ps (_mm_sub_ps (fv, prevF), d);
    const int near = _mm_movemask_ps (_mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), d), _mm_set1_ps (1.0e-5f))) & lanes;
    if (near != 0)
    {
        alignas (16) float pl[4], vl[4], yl[4];
        _mm_store_ps (pl, p);
        _mm_store_ps (vl, v);
        _mm_store_ps (yl, y);
        for (int i = 0; i < 4; ++i)
            if ((near >> i) & 1)
                yl[i] = std::tanh ((pl[i] + vl[i]) * 0.5f);
        y = _mm_load_ps (yl);
    }
    return y;
}

// adaaTanhStep on N (2 or 4) states at once, state i taking lane i of v: the same bits.
template <int N>
inline __m128 adaaTanhStepLanes (AdaaState (&states)[N], __m128 v) noexcept
{
    static_assert ((N == 2 || N == 4) && sizeof (AdaaState) == 2 * sizeof (float), "states are read as vectors");
    float* memory = &states[0].prevInput;
    // {input, antiderivative} of each state, then a lane per state of each.
    const __m128 first = _mm_loadu_ps (memory);
    const __m128 second = N == 4 ? _mm_loadu_ps (memory + 4) : first;
    const __m128 p = _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 prevF = _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));

    const __m128 fv = fastmath::logCoshLanes (v, N);
    const __m128 y = adaaQuotientLanes (v, p, fv, prevF, (1 << N) - 1);

    _mm_storeu_ps (memory, _mm_unpacklo_ps (v, fv));
    if (N == 4)
        _mm_storeu_ps (memory + 4, _mm_unpackhi_ps (v, fv));
    return y;
}
#endif

// The exciter's curve on one doubled sample s: the bent part of tanh around the bias 0.5
// (constant and slope removed). midPrev is the previous curve input of this channel;
// tanhBias = tanh(0.5), tanhSlope = 1 - tanh(0.5)^2.
inline float exciterCurve (float s, float drive, float tanhBias, float tanhSlope, AdaaState& adaa,
                           float& midPrev, float outGain) noexcept
{
    const float v = s * drive + 0.5f;
    const float m = midPrev;
    midPrev = v;
    const float y = adaaTanhStep (adaa, v);
    // Constant and slope are taken at the same midpoint the anti-derivative answers for.
    return (y - tanhBias - tanhSlope * ((m + v) * 0.5f - 0.5f)) * outGain;
}

// The exciter's curve, oversampled.
float oversampledTanh (Oversampler2x& os, float x, float drive, float tanhBias, float tanhSlope,
                       AdaaState& adaa, float& midPrev, float outGain) noexcept;

// Both channels of oversampledTanh at once (the same bits).
inline StereoPair oversampledTanhPair (Oversampler2x (&os)[2], StereoPair x, float drive, float tanhBias,
                                       float tanhSlope, AdaaState (&adaa)[2], float (&midPrev)[2],
                                       float outGain) noexcept
{
#if defined(__SSE2__)
    // Both channels' curves in one vector: exciterCurve's operations in its order.
    return processOversampledPairLanes (os[0], os[1], x, [&] (StereoPair s) noexcept
    {
        const __m128 v = _mm_add_ps (_mm_mul_ps (s.v, _mm_set1_ps (drive)), _mm_set1_ps (0.5f));
        const __m128 m = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (midPrev)));
        _mm_store_sd (reinterpret_cast<double*> (midPrev), _mm_castps_pd (v));
        const __m128 y = adaaTanhStepLanes (adaa, v);
        const __m128 mid = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (m, v), _mm_set1_ps (0.5f)), _mm_set1_ps (0.5f));
        const __m128 bent = _mm_sub_ps (_mm_sub_ps (y, _mm_set1_ps (tanhBias)), _mm_mul_ps (_mm_set1_ps (tanhSlope), mid));
        return StereoPair { _mm_mul_ps (bent, _mm_set1_ps (outGain)) };
    });
#else
    return processOversampledPair (os[0], os[1], x, [&] (int c, float s) noexcept
    {
        return exciterCurve (s, drive, tanhBias, tanhSlope, adaa[c], midPrev[c], outGain);
    });
#endif
}

// The click tube curve; offset (0.2719833 for the defaults) is the curve's value at silence, so
// silence stays silent.
float oversampledTube (Oversampler2x& os, float x, float scale, int power, float amount,
                       float gain, float offset) noexcept;

// The saturation curve: tanh biased by 0.28, unity slope at silence whatever the drive.
float oversampledSaturation (Oversampler2x& os, float x, float drive, float norm, AdaaState& adaa) noexcept;

constexpr float saturationBias = 0.28f;
constexpr float saturationBiasTanh = 0.27290508f;          // tanh 0.28
constexpr float saturationBiasLogCosh = 0.038698248f;      // ln cosh 0.28
constexpr float saturationNorm = 1.0804704f;               // 1 / (1 - tanh(0.28)^2)

// The saturation of the channel chains: the oversampled curve, a 15 Hz DC blocker and a
// post low-pass at 17 kHz. It runs only while amount > 0.
struct SaturationStage
{
    StereoBiquad lowPass;
    AdaaState adaa[2];
    Oversampler2x oversampler[2];
    float dcPrev[2] { 0.0f, 0.0f };
    float dcState[2] { 0.0f, 0.0f };
    float drive = 1.0f;
    float norm = 1.0f;
    float dcCoeff = 0.0f;
    float amount = 0.0f;

    // Keeps drive and amount.
    void prepare (double fs) noexcept;

    // a in 0..1 (owners pass knob / 100); drive = 1 + 7 a.
    void setAmount (float a) noexcept;

    bool isActive() const noexcept { return amount > 0.0f; }

    // channel 0 or 1. With amount 0 the sample comes back unchanged and no state moves.
    float processSample (int channel, float x) noexcept;

    // Both channels at once: the same bits as processSample (0, left) and processSample (1, right).
    StereoPair processPair (StereoPair x) noexcept;

    // Clears filters, shaper memory and DC blocker (what prepare clears).
    void reset() noexcept;
};
