#include "engine/dsp/TransientStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fs = 44100.0;

    // Kick-like hits: a fast rise, an exponential decay of a low sine with a little noise,
    // repeated every interval seconds.
    std::vector<float> makeHits (double seconds, double interval, double decayS, uint32_t seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        std::vector<float> x ((size_t) (seconds * fs));
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double t = std::fmod ((double) n / fs, interval);
            const double env = std::min (1.0, t / 0.0005) * std::exp (-t / decayS);
            x[n] = (float) (0.5 * env * (std::sin (2 * pi * 60.0 * t) + 0.2 * noise (rng)));
        }
        return x;
    }

    double peak (const std::vector<float>& x, size_t begin, size_t end)
    {
        double p = 0.0;
        for (size_t n = begin; n < end; ++n)
            p = std::max (p, (double) std::abs (x[n]));
        return p;
    }

    double rms (const std::vector<float>& x, size_t begin, size_t end)
    {
        double s = 0.0;
        for (size_t n = begin; n < end; ++n)
            s += (double) x[n] * x[n];
        return std::sqrt (s / (double) (end - begin));
    }

    double db (double x) { return 20.0 * std::log10 (x); }

    size_t at (double seconds) { return (size_t) (seconds * fs); }

    // Runs a stereo copy of x through the stage; returns the left output.
    std::vector<float> run (TransientStage& stage, const std::vector<float>& x)
    {
        std::vector<float> out (x.size());
        for (size_t n = 0; n < x.size(); ++n)
        {
            float l = x[n], r = x[n];
            float* ch[2] = { &l, &r };
            stage.process (ch, 2, 0);
            EXPECT_EQ (l, r);
            out[n] = l;
        }
        return out;
    }
} // namespace

// A train of four hits a second, measured on its last hit and relative to the input: the hit
// (first 3 ms) and the body (10 to 30 ms) each against the tail (120 to 240 ms). The attack
// shaper works on the hit, the sustain shaper's slower envelopes on the body. The peak level
// of the last second stays close to the input's although the shapers move it by several dB.
struct ShapeCase
{
    float dynamite;
    float violence;
    double minHitDb, maxHitDb;
    double minBodyDb, maxBodyDb;
};

class TransientStageShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P (TransientStageShape, ChangesTheShapeOfTheHitButNotItsLevel)
{
    const auto param = GetParam();
    const auto in = makeHits (4.0, 0.25, 0.12, 1);

    TransientStage stage;
    stage.prepare (fs);
    stage.setAmounts (param.dynamite, param.violence);
    const auto out = run (stage, in);

    const size_t hit = at (3.5);
    const auto gainDb = [&] (double from, double to) {
        return db (rms (out, hit + at (from), hit + at (to)) / rms (in, hit + at (from), hit + at (to)));
    };
    const double tailDb = gainDb (0.12, 0.24);
    const double hitDb = gainDb (0.0, 0.003) - tailDb;
    const double bodyDb = gainDb (0.01, 0.03) - tailDb;
    EXPECT_GE (hitDb, param.minHitDb);
    EXPECT_LE (hitDb, param.maxHitDb);
    EXPECT_GE (bodyDb, param.minBodyDb);
    EXPECT_LE (bodyDb, param.maxBodyDb);

    const double levelDb = db (peak (out, at (3.0), at (4.0)) / peak (in, at (3.0), at (4.0)));
    EXPECT_NEAR (levelDb, 0.0, 2.0);
    EXPECT_GE (stage.keeperGain, 0.25f);
    EXPECT_LE (stage.keeperGain, 4.0f);
}

constexpr double any = 100.0;

INSTANTIATE_TEST_SUITE_P (Dynamics, TransientStageShape,
                          ::testing::Values (ShapeCase { 0.0f, 0.0f, -0.1, 0.1, -0.1, 0.1 },
                                             ShapeCase { 100.0f, 0.0f, 4.0, any, -any, any },
                                             ShapeCase { 50.0f, 0.0f, 1.0, any, -any, any },
                                             ShapeCase { 0.0f, 100.0f, -any, -1.5, -any, -2.0 },  // more sustain
                                             ShapeCase { 0.0f, -100.0f, -any, any, 3.0, any },    // less sustain
                                             ShapeCase { 100.0f, 100.0f, 1.0, any, -any, -1.0 }));

TEST (TransientStage, NeutralAmountsLeaveTheSignalNearlyUnchanged)
{
    const auto in = makeHits (1.0, 0.25, 0.12, 2);
    TransientStage stage;
    stage.prepare (fs);
    stage.setAmounts (0.0f, 0.0f);
    const auto out = run (stage, in);

    double worst = 0.0;
    for (size_t n = 0; n < in.size(); ++n)
        worst = std::max (worst, (double) std::abs (out[n] - in[n]));
    EXPECT_LT (worst, 0.005 * peak (in, 0, in.size()));
}

TEST (TransientStage, SilenceAfterAHitReturnsTheKeeperToUnity)
{
    TransientStage stage;
    stage.prepare (fs);
    stage.setAmounts (100.0f, -100.0f);

    auto signal = makeHits (0.25, 0.25, 0.03, 3);
    signal.resize (at (25.0), 0.0f);
    const auto out = run (stage, signal);

    EXPECT_NE (stage.keeperGain, 1.0f) << "the hit should have moved the keeper";
    for (size_t n = at (0.25); n < out.size(); ++n)
        ASSERT_EQ (out[n], 0.0f);
    // The output envelope falls below 1e-6 after about 20 s at 1.5 s; then the gain heads for 1.
    EXPECT_NEAR (stage.keeperGain, 1.0f, 1e-3f);
    EXPECT_LE (stage.outEnv, 1.0e-6f);
}

struct KeeperCase
{
    float pre;
    float post;
    float target;
};

class TransientStageKeeper : public ::testing::TestWithParam<KeeperCase> {};

TEST_P (TransientStageKeeper, GainHeadsForTheLimitedRatioWithItsSmoothing)
{
    const auto param = GetParam();
    TransientStage stage;
    stage.prepare (fs);

    // Both envelopes rise with the same attack, so the ratio holds from the first step.
    for (size_t n = 0; n < at (0.2); ++n)
        stage.keep (param.pre, param.post);
    EXPECT_NEAR (stage.keeperGain, param.target + (1.0f - param.target) * std::exp (-1.0f), 0.01f);

    for (size_t n = 0; n < at (3.0); ++n)
    {
        const float g = stage.keep (param.pre, param.post);
        ASSERT_GE (g, 0.25f);
        ASSERT_LE (g, 4.0f);
    }
    // A float one-pole stalls a few hundred ulps short of its target.
    EXPECT_NEAR (stage.keeperGain, param.target, 2e-3f * param.target);
}

INSTANTIATE_TEST_SUITE_P (Dynamics, TransientStageKeeper,
                          ::testing::Values (KeeperCase { 0.5f, 1.0f, 0.5f },   // boost doubled the peak
                                             KeeperCase { 0.8f, 0.4f, 2.0f },
                                             KeeperCase { 1.0f, 0.1f, 4.0f },   // 10 limited to 4
                                             KeeperCase { 0.01f, 1.0f, 0.25f }, // 0.01 raised to 0.25
                                             KeeperCase { 0.3f, 0.0f, 1.0f },   // silent output
                                             KeeperCase { 0.0f, 0.0f, 1.0f }));

TEST (TransientStage, FourChannelsShapeTwoAndKeepAll)
{
    // Channels 2 and 3 carry the same hits four times louder: they dominate the keeper's peaks,
    // which stay equal before and after the shapers, so the keeper stays near unity although the
    // shapers change channels 0 and 1.
    const auto in = makeHits (3.0, 0.25, 0.12, 4);
    TransientStage stage;
    stage.prepare (fs);
    stage.setAmounts (100.0f, -100.0f);

    double shapedDiff = 0.0;
    for (size_t n = 0; n < in.size(); ++n)
    {
        float x[4] = { in[n], in[n], 4.0f * in[n], 4.0f * in[n] };
        float* ch[4] = { &x[0], &x[1], &x[2], &x[3] };
        stage.process (ch, 4, 0);
        const float g = stage.keeperGain;
        ASSERT_EQ (x[0], x[1]);
        ASSERT_EQ (x[2], 4.0f * in[n] * g);
        ASSERT_EQ (x[3], x[2]);
        shapedDiff = std::max (shapedDiff, (double) std::abs (x[0] - in[n] * g));
    }
    EXPECT_GT (shapedDiff, 0.05);
    EXPECT_NEAR (stage.keeperGain, 1.0f, 0.02f);
}

TEST (TransientStage, NoChannelsIsHarmless)
{
    TransientStage stage;
    stage.prepare (fs);
    stage.setAmounts (50.0f, 50.0f);
    stage.process (nullptr, 0, 0);
    EXPECT_EQ (stage.keeperGain, 1.0f);
}

struct AmountCase
{
    float dynamite;
    float violence;
    double attackRatio;  // followerConstant / baseConstant of the attack shaper
    double sustainRatio; // of the sustain shaper
};

class TransientStageAmounts : public ::testing::TestWithParam<AmountCase> {};

TEST_P (TransientStageAmounts, MapToTheShapersFollowerConstants)
{
    const auto param = GetParam();
    TransientStage stage;
    stage.prepare (48000.0);
    stage.setAmounts (param.dynamite, param.violence);

    const auto& a = stage.attackShaper;
    const auto& s = stage.sustainShaper;
    EXPECT_NEAR (a.baseConstant, 22.73736813724629 * 48000.0 / 44100.0, 1e-9);
    EXPECT_NEAR (s.baseConstant, 433.7654689026435 * 48000.0 / 44100.0, 1e-9);
    EXPECT_NEAR (a.followerConstant / a.baseConstant, param.attackRatio, 1e-5 * param.attackRatio);
    EXPECT_NEAR (s.followerConstant / s.baseConstant, param.sustainRatio, 1e-5 * param.sustainRatio);
}

INSTANTIATE_TEST_SUITE_P (
    Dynamics, TransientStageAmounts,
    ::testing::Values (AmountCase { 0.0f, 0.0f, 1.001, 1.001 },
                       AmountCase { 100.0f, 0.0f, 1.0 / 0.151, 1.001 },     // a = 0.85
                       AmountCase { 0.0f, 100.0f, 1.001, 0.381 },           // s = -0.62
                       AmountCase { 0.0f, -100.0f, 1.001, 1.0 / 0.381 },    // s = +0.62
                       AmountCase { -50.0f, 0.0f, 1.001 - 0.425, 1.001 },   // a = -0.425
                       AmountCase { 200.0f, -200.0f, 1.0 / 0.001, 1.0 / 0.001 })); // clamped to 1
