#include "plugins/drum-bus/BusDynamics.h"
#include "tests/engine/dsp/ToneMeasure.h"
#include "tests/plugins/overhead-room/ModuleDrive.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
constexpr double fs = 48000.0;

// Left and right share a 2 kHz tone and differ only by a 40 Hz tone of opposite sign.
drive::Stereo sidesDifferingInTheLows (size_t length)
{
    const auto common = drive::sine (2000.0, 0.3, length, fs);
    const auto low = drive::sine (40.0, 0.3, length, fs);
    drive::Stereo s { common, common };
    for (size_t k = 0; k < length; ++k)
    {
        s.left[k] += low[k];
        s.right[k] -= low[k];
    }
    return s;
}
} // namespace

TEST (MonoLowFolder, FoldsTheLowsToMonoAfterTheFade)
{
    MonoLowFolder folder;
    folder.prepare (fs, 512, 0.0f);
    folder.setOn (1.0f);

    const size_t length = 96000, start = 48000;
    const auto in = sidesDifferingInTheLows (length);
    const auto out = drive::run (folder, in);

    // What is left of the difference is what the 120 Hz split puts above it; below it both are equal
    // (to -85 dB: the fold's one-pole stalls within 5e-5 of 1 in single precision).
    juce::dsp::LinkwitzRileyFilter<float> split;
    prepareCrossover (split, fs, 512, 2, 120.0f);
    for (size_t k = 0; k < length; ++k)
    {
        float lowL = 0.0f, highL = 0.0f, lowR = 0.0f, highR = 0.0f;
        split.processSample (0, in.left[k], lowL, highL);
        split.processSample (1, in.right[k], lowR, highR);
        if (k >= start)
        {
            ASSERT_NEAR (out.left[k] - out.right[k], highL - highR, 3.0e-5f) << k;
        }
    }
    EXPECT_LT (tone::amplitudeAt (out.left, start, 40.0, fs), 0.3 * 2.0e-2);
    EXPECT_NEAR (tone::amplitudeAt (out.left, start, 2000.0, fs), 0.3, 1.0e-3);
    EXPECT_NEAR (tone::amplitudeAt (out.right, start, 2000.0, fs), 0.3, 1.0e-3);
}

TEST (MonoLowFolder, OffMonoAndFadedOutLeaveTheSignalUntouched)
{
    const auto in = sidesDifferingInTheLows (9600);

    MonoLowFolder off;
    off.prepare (fs, 512, 0.0f);
    auto out = drive::run (off, in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);

    MonoLowFolder mono;
    mono.prepare (fs, 512, 1.0f);
    out = drive::run (mono, in, 1);
    EXPECT_EQ (out.left, in.left);

    // On, then off: a linear 30 ms fade (1440 samples) back to the untouched signal.
    MonoLowFolder folder;
    folder.prepare (fs, 512, 1.0f);
    drive::run (folder, in);
    folder.setOn (0.0f);
    out = drive::run (folder, in);
    EXPECT_NE (out.left[1438], in.left[1438]);
    for (size_t k = 1439; k < in.left.size(); ++k)
    {
        ASSERT_EQ (out.left[k], in.left[k]) << k;
        ASSERT_EQ (out.right[k], in.right[k]) << k;
    }
}

//==============================================================================
TEST (DryPathMatcher, BothRampsZeroReturnTheInput)
{
    DryPathMatcher matcher;
    matcher.prepare (512, 2, fs);
    const auto x = drive::sine (60.0, 0.8, 4800, fs);
    for (size_t k = 0; k < x.size(); ++k)
    {
        ASSERT_EQ (matcher.process (0, x[k], 0.0f, 0.0f), x[k]);
        ASSERT_EQ (matcher.process (1, -x[k], 0.0f, 0.0f), -x[k]);
    }
}

// The processed path with Squash and Loud faded in but doing nothing, against the matched dry path
// one lookahead late: a 50 % mix of the two adds in phase at every frequency; unmatched dry does not.
TEST (DryPathMatcher, DryStaysInPhaseWithTheProcessedPath)
{
    const size_t length = 19200, start = 9600;
    double worstUnmatched = 1.0;
    for (double f : { 30.0, 80.0, 150.0, 600.0, 3000.0, 9000.0 })
    {
        SquashCompressor squash;
        squash.prepare (fs, 512);
        LoudLimiter loud;
        loud.prepare (512, 2, fs);
        DryPathMatcher matcher;
        matcher.prepare (512, 2, fs);
        const int lookahead = loud.getLatencySamples();

        const auto x = drive::sine (f, 0.5, length, fs);
        std::vector<float> wet (length), dry (length, 0.0f), plain (length, 0.0f);
        for (size_t k = 0; k < length; ++k)
        {
            float l = x[k], r = x[k];
            float* ptrs[2] = { &l, &r };
            squash.process (ptrs, 2, 0);
            loud.process (ptrs, 2, 0, 1.0f);
            wet[k] = l;
            const float d = matcher.process (0, x[k], 1.0f, 1.0f);
            if (k + (size_t) lookahead < length)
            {
                dry[k + (size_t) lookahead] = d;
                plain[k + (size_t) lookahead] = x[k];
            }
        }

        const auto fit = [&] (const std::vector<float>& y) {
            const auto s = tone::fitSine (y, start, f, fs);
            return std::complex<double> (s.re, s.im);
        };
        const auto w = fit (wet), d = fit (dry), p = fit (plain);
        EXPECT_GT (std::abs (w + d) / (std::abs (w) + std::abs (d)), 0.99999) << f << " Hz";
        EXPECT_NEAR (std::abs (w), std::abs (d), 1.0e-4) << f << " Hz";
        worstUnmatched = std::min (worstUnmatched, std::abs (w + p) / (std::abs (w) + std::abs (p)));
    }
    EXPECT_LT (worstUnmatched, 0.5);
}
