#include "engine/dsp/Dynamics.h"
#include "engine/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
float floatFromBits (uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// Relative error against a long double reference; both zero counts as exact.
double relativeError (double value, long double reference)
{
    if (reference == 0.0L)
        return value == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    return (double) std::abs (((long double) value - reference) / reference);
}

// Positive floats from `from` up to `to`, every 64th: 131072 values in each octave.
template <typename Check>
void everyPositiveFloat (float from, float to, Check&& check)
{
    uint32_t bits;
    std::memcpy (&bits, &from, sizeof bits);
    for (float x = from; x < to; bits += 64, x = floatFromBits (bits))
        check (x);
}
} // namespace

// Each fast form over its whole input range: the worst relative error stays far below 1e-5.
TEST (FastMath, LogCoshOverItsWholeRange)
{
    double worst = 0.0;
    // From where ln cosh v itself leaves the normal float range.
    everyPositiveFloat (1.0e-18f, 40.0f, [&] (float v)
    {
        const long double a = v;
        const long double exact = a + std::log1p (std::exp (-2.0L * a)) - std::log (2.0L);
        const long double reference = a < 1.0e-3L ? a * a / 2.0L - a * a * a * a / 12.0L : exact;
        worst = std::max (worst, relativeError (fastmath::logCosh (v), reference));
        ASSERT_EQ (fastmath::logCosh (-v), fastmath::logCosh (v));
    });
    EXPECT_LT (worst, 1.0e-7);

    EXPECT_EQ (fastmath::logCosh (0.0f), 0.0f);
    EXPECT_EQ (fastmath::logCosh (1.0e30f), (float) (1.0e30 - 0.6931471805599453));
    EXPECT_TRUE (std::isinf (fastmath::logCosh (std::numeric_limits<float>::infinity())));
    EXPECT_TRUE (std::isnan (fastmath::logCosh (std::numeric_limits<float>::quiet_NaN())));
}

#if defined(__SSE2__)
// The vector form gives logCosh's bits lane by lane, in every branch (series, table, beyond the
// table, infinity and NaN) and with the branches mixed within one vector.
TEST (FastMath, LogCoshLanesMatchTheScalarForm)
{
    std::vector<float> values;
    everyPositiveFloat (1.0e-12f, 40.0f, [&] (float v) { values.push_back ((values.size() & 1) != 0 ? -v : v); });
    for (float v : { 0.0f, -0.0f, 0.0078125f, 18.0f, 1.0e30f, std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        values.insert (values.begin() + (std::ptrdiff_t) (values.size() / 2), 3, v);

    for (size_t i = 0; i + 4 <= values.size(); i += 3) // overlapping, so neighbours meet in every lane
    {
        alignas (16) float out[4];
        for (int lanes : { 2, 4 })
        {
            _mm_store_ps (out, fastmath::logCoshLanes (_mm_loadu_ps (values.data() + i), lanes));
            for (int k = 0; k < lanes; ++k)
            {
                const float expected = fastmath::logCosh (values[i + (size_t) k]);
                ASSERT_EQ (std::memcmp (&out[k], &expected, sizeof expected), 0) << values[i + (size_t) k] << " lane " << k;
            }
        }
    }
}
#endif

TEST (FastMath, DecibelConversionsOverTheirWholeRanges)
{
    double worstToDb = 0.0;
    // Below 1e-30 (-600 dB) every floor in use wins.
    everyPositiveFloat (1.001e-30f, 1.0e30f, [&] (float x)
    {
        const long double reference = 20.0L * std::log10 ((long double) x);
        worstToDb = std::max (worstToDb, relativeError (fastmath::gainToDb (x, -1000.0f), reference));
    });
    EXPECT_LT (worstToDb, 2.0e-7);

    double worstFromDb = 0.0;
    for (float db = -99.99f; db < 760.0f; db += 0.0013f)
    {
        const long double reference = std::pow (10.0L, (long double) (db / 20.0f));
        worstFromDb = std::max (worstFromDb, relativeError (fastmath::dbToGain (db), reference));
    }
    EXPECT_LT (worstFromDb, 2.0e-7);

    // The edges behave as the library forms do.
    for (const float floorDb : { -100.0f, -60.0f })
        for (const float x : { 0.0f, -1.0f, 1.0e-31f, std::numeric_limits<float>::quiet_NaN() })
            EXPECT_EQ (fastmath::gainToDb (x, floorDb), dynamics::toDb (x, floorDb)) << x;
    EXPECT_EQ (fastmath::gainToDb (1.0f, -100.0f), 0.0f);
    EXPECT_EQ (fastmath::dbToGain (0.0f), 1.0f);
    EXPECT_EQ (fastmath::dbToGain (-100.0f), 0.0f);
    EXPECT_EQ (fastmath::dbToGain (-1000.0f), 0.0f);
    EXPECT_TRUE (std::isinf (fastmath::dbToGain (800.0f)));
}

TEST (FastMath, TanhOverItsWholeRange)
{
    double worst = 0.0;
    everyPositiveFloat (1.0e-30f, 20.0f, [&] (float x)
    {
        const long double reference = std::tanh ((long double) x);
        worst = std::max (worst, relativeError (fastmath::tanh (x), reference));
        ASSERT_EQ (fastmath::tanh (-x), -fastmath::tanh (x));
        ASSERT_LE (std::abs (fastmath::tanh (x)), 1.0f);
    });
    EXPECT_LT (worst, 1.0e-6);
    EXPECT_EQ (fastmath::tanh (0.0f), 0.0f);
    EXPECT_EQ (fastmath::tanh (100.0f), 1.0f);
    EXPECT_TRUE (std::isnan (fastmath::tanh (std::numeric_limits<float>::quiet_NaN())));
}

// The two-lane form gives gainToDb's bits in each lane, whatever the other lane holds (edges
// included), so the gate and compressor keep their output to the bit.
TEST (FastMath, GainToDbPairMatchesGainToDbInEachLane)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float partners[] = { 0.0f, -1.0f, 1.0e-31f, 1.0e-30f, 3.0e-7f, 0.5f, 1.0f, 7.9f, 1.0e30f, nan, inf };

    const auto check = [] (float a, float floorA, float b, float floorB)
    {
        const auto pair = fastmath::gainToDbPair (a, floorA, b, floorB);
        const float expectedA = fastmath::gainToDb (a, floorA), expectedB = fastmath::gainToDb (b, floorB);
        ASSERT_EQ (std::memcmp (&pair.first, &expectedA, sizeof (float)), 0) << a << " beside " << b;
        ASSERT_EQ (std::memcmp (&pair.second, &expectedB, sizeof (float)), 0) << b << " beside " << a;
    };

    size_t k = 0;
    everyPositiveFloat (1.0e-32f, 1.0e4f, [&] (float x)
    {
        const float other = partners[k++ % std::size (partners)];
        check (x, -100.0f, other, -1000.0f);
        check (other, -60.0f, x, -100.0f);
    });
}
