#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Fast forms of the library calls the chains make on every sample. Each is checked over its whole
// input range against a long double reference (tests/engine/dsp/FastMathTest.cpp); the worst
// relative errors measured there are noted with each. Parameter updates and other code off the
// per-sample path keep the library calls.
namespace fastmath
{
namespace detail
{
    // ln(1 + e^(-2a)) for 0 <= a < 18 in segments of 1/8: polynomials in the offset from each
    // segment's centre (tools/make_fast_math_tables.py).
    extern const double logCoshTail[144][10];

    // For c = 1 + i / 128: 1 / c and ln c.
    extern const double logSteps[128][2];

    inline float fromBits (uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    inline uint32_t toBits (float f) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }

    // 2^y for -126 <= y <= 127 (relative error below 2e-7).
    inline float exp2Bounded (float y) noexcept
    {
        // Rounds to the nearest integer without a library call (exact for |y| < 2^22).
        const float n = (y + 12582912.0f) - 12582912.0f;
        const float f = y - n; // exact, |f| <= 0.5
        float p = 0.00015461444698569129f;
        p = p * f + 0.0013400428177615838f;
        p = p * f + 0.0096180566785246381f;
        p = p * f + 0.055503272266703021f;
        p = p * f + 0.24022650922288758f;
        p = p * f + 0.6931472067028326f;
        p = p * f + 1.0f;
        return p * fromBits ((uint32_t) ((int32_t) n + 127) << 23);
    }
} // namespace detail

// ln cosh v as the engine's logCosh computes it (in double, rounded to float) but with the
// library's log1p and exp replaced by tabled polynomials accurate to about 1e-17. It rounds to the
// same float as the library form for all but a few inputs in a million (the anti-derivative step
// divides differences of it by input steps down to 1e-5, so it must); small |v| take the series,
// which is exact where the library form cancels. Worst relative error 6e-8 (the float rounding).
inline float logCosh (float v) noexcept
{
    const double a = std::abs ((double) v);

    if (a < 0.0078125)
    {
        const double u = a * a;
        return (float) (u * (0.5 + u * (-1.0 / 12.0 + u * (1.0 / 45.0 - u * (17.0 / 2520.0)))));
    }

    if (! (a < 18.0)) // beyond, ln(1 + e^(-2a)) vanishes next to a; NaN and infinity pass
        return (float) (a - 0.6931471805599453);

    const int k = (int) (a * 8.0);
    const double t = a - ((double) k + 0.5) * 0.125;
    const double* c = detail::logCoshTail[k];
    const double t2 = t * t;
    // Estrin's scheme: shorter dependency chains than Horner for the same terms.
    const double p01 = c[0] + c[1] * t, p23 = c[2] + c[3] * t, p45 = c[4] + c[5] * t;
    const double p67 = c[6] + c[7] * t, p89 = c[8] + c[9] * t;
    const double t4 = t2 * t2;
    const double g = (p01 + p23 * t2) + t4 * ((p45 + p67 * t2) + t4 * p89);
    return (float) (g + a - 0.6931471805599453);
}

#if defined(__SSE2__)
namespace detail
{
    // The series and table branches of logCosh on two lanes (x: float inputs widened to double),
    // before the rounding to float, in logCosh's own order of operations. Lanes at or beyond 18 in
    // magnitude, and NaN, are set in the returned bit mask: the caller takes the scalar form there.
    inline __m128d logCoshWide (__m128d x, int& outside) noexcept
    {
        const __m128d a = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
        const __m128d small = _mm_cmplt_pd (a, _mm_set1_pd (0.0078125));
        const __m128d tabled = _mm_cmplt_pd (a, _mm_set1_pd (18.0));
        outside = _mm_movemask_pd (tabled) ^ 3;

        const __m128d u = _mm_mul_pd (a, a);
        __m128d series = _mm_sub_pd (_mm_set1_pd (1.0 / 45.0), _mm_mul_pd (u, _mm_set1_pd (17.0 / 2520.0)));
        series = _mm_add_pd (_mm_set1_pd (-1.0 / 12.0), _mm_mul_pd (u, series));
        series = _mm_add_pd (_mm_set1_pd (0.5), _mm_mul_pd (u, series));
        series = _mm_mul_pd (u, series);

        // Lanes outside the table read its first row; their result is not used.
        const __m128d at = _mm_and_pd (a, tabled);
        const __m128i k = _mm_cvttpd_epi32 (_mm_mul_pd (at, _mm_set1_pd (8.0)));
        const double* c0 = logCoshTail[_mm_cvtsi128_si32 (k)];
        const double* c1 = logCoshTail[_mm_cvtsi128_si32 (_mm_srli_si128 (k, 4))];
        const __m128d t = _mm_sub_pd (at, _mm_mul_pd (_mm_add_pd (_mm_cvtepi32_pd (k), _mm_set1_pd (0.5)), _mm_set1_pd (0.125)));
        const __m128d t2 = _mm_mul_pd (t, t);
        const __m128d t4 = _mm_mul_pd (t2, t2);
        __m128d c[10];
        for (int i = 0; i < 10; i += 2)
        {
            const __m128d l = _mm_loadu_pd (c0 + i);
            const __m128d r = _mm_loadu_pd (c1 + i);
            c[i] = _mm_unpacklo_pd (l, r);
            c[i + 1] = _mm_unpackhi_pd (l, r);
        }
        const auto lin = [&] (int i) noexcept { return _mm_add_pd (c[i], _mm_mul_pd (c[i + 1], t)); };
        const __m128d p01 = lin (0), p23 = lin (2), p45 = lin (4), p67 = lin (6), p89 = lin (8);
        const __m128d inner = _mm_add_pd (_mm_add_pd (p45, _mm_mul_pd (p67, t2)), _mm_mul_pd (t4, p89));
        const __m128d g = _mm_add_pd (_mm_add_pd (p01, _mm_mul_pd (p23, t2)), _mm_mul_pd (t4, inner));
        const __m128d tail = _mm_sub_pd (_mm_add_pd (g, at), _mm_set1_pd (0.6931471805599453));
        return _mm_or_pd (_mm_and_pd (small, series), _mm_andnot_pd (small, tail));
    }
} // namespace detail

// logCosh on the low `lanes` (2 or 4) lanes of v at once: the same bits as logCosh on each.
inline __m128 logCoshLanes (__m128 v, int lanes) noexcept
{
    int outsideLow = 0, outsideHigh = 0;
    const __m128 low = _mm_cvtpd_ps (detail::logCoshWide (_mm_cvtps_pd (v), outsideLow));
    __m128 y = low;
    if (lanes > 2)
        y = _mm_movelh_ps (low, _mm_cvtpd_ps (detail::logCoshWide (_mm_cvtps_pd (_mm_movehl_ps (v, v)), outsideHigh)));
    if ((outsideLow | outsideHigh) == 0)
        return y;

    alignas (16) float in[4], out[4];
    _mm_store_ps (in, v);
    _mm_store_ps (out, y);
    const int outside = outsideLow | (outsideHigh << 2);
    for (int i = 0; i < lanes; ++i)
        if ((outside >> i) & 1)
            out[i] = logCosh (in[i]);
    return _mm_load_ps (out);
}
#endif

// 20 log10 x, floored: x <= 0 (and NaN) give floorDb, as dynamics::toDb, and so does anything up to
// 1e-30 (-600 dB, below every floor in use). log10 is evaluated (without a division) in
// double and rounded to float, so the result is the library's for about 98 % of inputs and one
// float step away otherwise. Worst relative error 1.1e-7 (the float roundings).
inline float gainToDb (float x, float floorDb) noexcept
{
    if (! (x > 1.0e-30f))
        return floorDb;
    if (! (x < std::numeric_limits<float>::infinity()))
        return x;

    // x = 2^e m, m in [1, 2); m = c (1 + r) with c the table step below m, |r| < 1/128.
    const uint32_t bits = detail::toBits (x);
    const int e = (int) ((bits >> 23) & 0xffu) - 127;
    const double m = (double) detail::fromBits ((bits & 0x007fffffu) | 0x3f800000u);
    const double* step = detail::logSteps[(bits >> 16) & 0x7fu];
    const double r = m * step[0] - 1.0;
    const double r2 = r * r;
    // ln (1 + r) to r^7: the next term stays below 2e-18.
    const double p = (r + r2 * (-0.5 + r * (1.0 / 3.0))) + (r2 * r2) * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6.0 + r * (1.0 / 7.0)));
    const double ln = (double) e * 0.69314718055994531 + (step[1] + p);
    const float db = 20.0f * (float) (ln * 0.43429448190325182);
    return db > floorDb ? db : floorDb;
}

// gainToDb of two levels at once, each with its own floor (first: a): the same bits. The gate and
// the compressors take two levels in dB on every sample.
struct DbPair
{
    float first, second;
};

inline DbPair gainToDbPair (float a, float floorA, float b, float floorB) noexcept
{
#if defined(__SSE2__)
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (a > 1.0e-30f && a < inf && b > 1.0e-30f && b < inf)
    {
        const uint32_t bitsA = detail::toBits (a), bitsB = detail::toBits (b);
        const auto exponent = [] (uint32_t bits) { return (double) ((int) ((bits >> 23) & 0xffu) - 127); };
        const auto mantissa = [] (uint32_t bits) { return (double) detail::fromBits ((bits & 0x007fffffu) | 0x3f800000u); };
        const double* stepA = detail::logSteps[(bitsA >> 16) & 0x7fu];
        const double* stepB = detail::logSteps[(bitsB >> 16) & 0x7fu];

        // gainToDb's operations in its order, one lane per level.
        const __m128d e = _mm_set_pd (exponent (bitsB), exponent (bitsA));
        const __m128d m = _mm_set_pd (mantissa (bitsB), mantissa (bitsA));
        const __m128d r = _mm_sub_pd (_mm_mul_pd (m, _mm_set_pd (stepB[0], stepA[0])), _mm_set1_pd (1.0));
        const __m128d r2 = _mm_mul_pd (r, r);
        const __m128d head = _mm_add_pd (r, _mm_mul_pd (r2, _mm_add_pd (_mm_set1_pd (-0.5), _mm_mul_pd (r, _mm_set1_pd (1.0 / 3.0)))));
        const __m128d tail = _mm_mul_pd (_mm_mul_pd (r2, r2),
                                         _mm_add_pd (_mm_add_pd (_mm_set1_pd (-0.25), _mm_mul_pd (r, _mm_set1_pd (0.2))),
                                                     _mm_mul_pd (r2, _mm_add_pd (_mm_set1_pd (-1.0 / 6.0), _mm_mul_pd (r, _mm_set1_pd (1.0 / 7.0))))));
        const __m128d p = _mm_add_pd (head, tail);
        const __m128d ln = _mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (0.69314718055994531)), _mm_add_pd (_mm_set_pd (stepB[1], stepA[1]), p));
        const __m128 db = _mm_mul_ps (_mm_set1_ps (20.0f), _mm_cvtpd_ps (_mm_mul_pd (ln, _mm_set1_pd (0.43429448190325182))));
        const float dbA = _mm_cvtss_f32 (db);
        const float dbB = _mm_cvtss_f32 (_mm_shuffle_ps (db, db, _MM_SHUFFLE (1, 1, 1, 1)));
        return { dbA > floorA ? dbA : floorA, dbB > floorB ? dbB : floorB };
    }
#endif
    return { gainToDb (a, floorA), gainToDb (b, floorB) };
}

// 10^(dB / 20); -100 dB or less is silence, as dynamics::fromDb. Evaluated in double and rounded
// to float: the library's result for all but about 1 in 1500 inputs, one float step away
// otherwise. Worst relative error 6e-8 (the float rounding).
inline float dbToGain (float db) noexcept
{
    if (db <= -100.0f)
        return 0.0f;
    const float y = db / 20.0f;
    if (! (y < 38.0f)) // beyond the float range, and NaN
        return std::pow (10.0f, y);

    const double z = (double) y * 3.3219280948873623;
    const double n = (z + 6755399441055744.0) - 6755399441055744.0; // nearest integer, exact
    const double f = z - n;                                            // |f| <= 0.5, exact
    const double f2 = f * f;
    const double a = 0.99999999999999999693 + f * 0.69314718055994530925;
    const double b = 0.24022650695910159567 + f * 0.055504108664821627039;
    const double c = 0.0096181291075872566681 + f * 0.0013333558146406470697;
    const double d = 0.00015403530463724354209 + f * 0.000015252733841556772589;
    const double g = 1.3215432535912376166e-6 + f * 1.0178057087733941105e-7;
    const double h = 7.0741942972885210056e-9 + f * 4.455817908336064493e-10;
    const double f4 = f2 * f2;
    const double p = (a + b * f2) + f4 * ((c + d * f2) + f4 * (g + h * f2));
    uint64_t scale = (uint64_t) ((int64_t) n + 1023) << 52;
    double twoN;
    std::memcpy (&twoN, &scale, sizeof twoN);
    return (float) (p * twoN);
}

// tanh x in float. Worst relative error 2.2e-7 (the library's tanhf: 1.6e-7).
inline float tanh (float x) noexcept
{
    const float a = std::abs (x);
    float y;
    if (a < 0.625f)
    {
        // Pade [7/6] of tanh: relative error 4e-15 before rounding.
        const float u = a * a;
        const float p = 1.0f + u * (0.12820512820512821f + u * (0.0027972027972027972f + u * 7.4000074000074e-6f));
        const float q = 1.0f + u * (0.46153846153846154f + u * (0.02331002331002331f + u * 0.0002072002072002072f));
        y = a * p / q;
    }
    else if (a < 9.0f)
    {
        y = 1.0f - 2.0f / (detail::exp2Bounded (a * 2.8853900817779268f) + 1.0f);
    }
    else
    {
        y = a == a ? 1.0f : a; // NaN stays NaN
    }
    return x < 0.0f ? -y : y;
}
} // namespace fastmath
