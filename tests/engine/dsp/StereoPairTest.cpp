// The stereo-pair forms run both channels in one instruction stream; they must give the same bits
// as the per-channel code they stand in for.

#include "engine/dsp/Dynamics.h"
#include "engine/dsp/Equalisers.h"
#include "engine/dsp/Exciter.h"
#include "engine/dsp/Saturation.h"
#include "engine/dsp/TransientStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// One sample rate shared by every prepare and coefficient design below, so stereo and mono
// instances are always built the same way.
constexpr double fs = 48000.0;

// Decaying noise bursts with a quiet stretch between them, so envelopes, detectors and the
// shapers' near-equal-input fallbacks all get exercised.
std::vector<float> hits (size_t n, uint32_t seed)
{
    // Starts all zero, so samples in the gap between bursts stay exactly 0.0f rather than tiny
    // noise.
    std::vector<float> v (n, 0.0f);
    // Each seed gives its own sequence, so two calls with different seeds give unrelated left and
    // right channels.
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < n; ++i)
    {
        // Unsigned 32-bit arithmetic wraps modulo 2^32, so the sequence is the same on every
        // platform and every run.
        state = state * 1664525u + 1013904223u;
        // Each 9000-sample cycle is a 6000-sample burst followed by 3000 silent samples; e.g. i =
        // 9500 gives t = 500 (inside a burst), i = 8000 gives t = 8000 (silent). The top 24 bits
        // scaled by 2/2^24 and shifted by 1 give [-1, 1). The envelope falls to about 0.37 at t =
        // 900 and about 0.0013 by t = 5999.
        if (const size_t t = i % 9000; t < 6000)
            v[i] = ((float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f) * 0.9f * std::exp (-(float) t / 900.0f);
    }
    // Peak magnitude stays under 0.9, which the tests scale up where they want the curves driven
    // harder.
    return v;
}

::testing::AssertionResult sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // A length mismatch is reported on its own so the per-sample loop never reads past the shorter
    // vector.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    // Compares raw bits with memcmp rather than ==, so matching NaNs pass and +0 against -0 fails;
    // the first differing sample ends the check with its index and both values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " and " << b[i];
    return ::testing::AssertionSuccess();
}

// Runs process (channels, numChannels, i) over a stereo pair of signals and over each signal alone.
template <typename Make, typename Process>
void expectStereoMatchesMono (const std::vector<float>& left, const std::vector<float>& right, Make make, Process process)
{
    // The stereo run and each mono run use fresh instances from the same factory, so every path
    // starts from identical state.
    auto stereo = make();
    // Copies, because process works in place on the channel buffers.
    std::vector<float> l = left, r = right;
    for (size_t i = 0; i < l.size(); ++i)
    {
        float* ch[2] = { l.data(), r.data() };
        // Sample i of both channels goes through one call with numChannels = 2.
        process (*stereo, ch, 2, (int) i);
    }

    // Maps each channel index to its input and to the stereo result it is checked against.
    const std::vector<float>* inputs[2] = { &left, &right };
    const std::vector<float>* outputs[2] = { &l, &r };
    for (int c = 0; c < 2; ++c)
    {
        auto mono = make();
        std::vector<float> m = *inputs[c];
        for (size_t i = 0; i < m.size(); ++i)
        {
            // With numChannels = 1 the second pointer is null, so the module must not touch
            // channel 1 on the mono path.
            float* ch[2] = { m.data(), nullptr };
            process (*mono, ch, 1, (int) i);
        }
        // Each mono result must equal the matching channel of the stereo run bit for bit.
        EXPECT_TRUE (sameBits (m, *outputs[c])) << "channel " << c;
    }
}

// Runs a stereo pair of signals through processRun (module, channels, start, end) over runs of
// changing length (some beyond the modules' internal run of 64) and through processSample
// (module, channels, i) sample by sample; change (module, position) is called between runs.
template <typename Make, typename Run, typename Sample, typename Change>
void expectRunsMatchSamples (const std::vector<float>& left, const std::vector<float>& right, Make make,
                             Run processRun, Sample processSample, Change change)
{
    // Two independent instances from the same factory: one fed whole runs, the other fed single
    // samples.
    auto runs = make();
    auto samples = make();
    // Both start from the same input, processed in place, and are compared at the end.
    std::vector<float> a[2] = { left, right }, b[2] = { left, right };
    float* pa[2] = { a[0].data(), a[1].data() };
    float* pb[2] = { b[0].data(), b[1].data() };
    const int n = (int) left.size();
    // Run lengths go 1, 8, 15, …, 148, 155, then 155 % 151 + 7 = 11, 18, …, so runs both shorter
    // and longer than 64 occur, and their boundaries fall at many offsets.
    for (int start = 0, length = 1; start < n; start += length, length = length % 151 + 7)
    {
        // change runs on both instances at the same position before each run, so both see the same
        // parameter sequence at the same sample.
        change (*runs, start);
        change (*samples, start);
        // The last run is cut short at the end of the signal.
        const int end = std::min (n, start + length);
        processRun (*runs, pa, start, end);
        for (int i = start; i < end; ++i)
            processSample (*samples, pb, i);
    }
    // Both channels must match bit for bit between the run form and the sample form.
    EXPECT_TRUE (sameBits (a[0], b[0]));
    EXPECT_TRUE (sameBits (a[1], b[1]));
}
} // namespace

TEST (StereoPair, BiquadPairMatchesPerChannelProcessing)
{
    // Different seeds give the two channels different noise.
    const auto left = hits (20000, 1);
    const auto right = hits (20000, 2);
    const float inf = std::numeric_limits<float>::infinity();

    // Six filter designs of different types, each checked on its own below.
    const BiquadCoefficients designs[] = {
        BiquadCoefficients::lowPass (fs, 1000.0f, 0.7071f), BiquadCoefficients::highPass (fs, 60.0f, 1.3066f),
        BiquadCoefficients::peak (fs, 110.0f, 1.1f, 2.0f), BiquadCoefficients::lowShelf (fs, 70.0f, 0.7f, 0.3f),
        BiquadCoefficients::highShelf (fs, 9000.0f, 0.7f, 1.5f), BiquadCoefficients::bandPass (fs, 300.0f, 1.0f),
    };

    for (const auto& c : designs)
    {
        // pair runs both channels in one processPair call; single runs the same filter through
        // processSample with channel indices 0 and 1.
        StereoBiquad pair, single;
        pair.setCoefficients (c);
        single.setCoefficients (c);
        std::vector<float> outs[4];
        for (size_t i = 0; i < left.size(); ++i)
        {
            // A NaN and an infinity on their way through must come out the same too.
            const float l = i == 15000 ? std::numeric_limits<float>::quiet_NaN() : left[i];
            const float r = i == 15001 ? inf : right[i];
            // StereoPair::of packs the two inputs; left() and right() unpack the result.
            const StereoPair y = pair.processPair (StereoPair::of (l, r));
            outs[0].push_back (y.left());
            outs[1].push_back (y.right());
            outs[2].push_back (single.processSample (0, l));
            outs[3].push_back (single.processSample (1, r));
        }
        // Includes the samples from 15000 on, so the NaN and infinity must leave both paths with
        // the same bits too.
        EXPECT_TRUE (sameBits (outs[0], outs[2]));
        EXPECT_TRUE (sameBits (outs[1], outs[3]));
    }

    // Two coefficient sets side by side.
    const auto cl = designs[0], cr = designs[2];
    // Four separate states, one per filter path, each starting default-constructed.
    BiquadState sl, sr, tl, tr;
    std::vector<float> outs[4];
    for (size_t i = 0; i < left.size(); ++i)
    {
        // One call filters left with cl and right with cr, each with its own state.
        const StereoPair y = processBiquadPair (cl, sl, cr, sr, StereoPair::of (left[i], right[i]));
        outs[0].push_back (y.left());
        outs[1].push_back (y.right());
        // The reference runs each channel through BiquadState::process with its own coefficients.
        outs[2].push_back (tl.process (cl, left[i]));
        outs[3].push_back (tr.process (cr, right[i]));
    }
    EXPECT_TRUE (sameBits (outs[0], outs[2]));
    EXPECT_TRUE (sameBits (outs[1], outs[3]));
}

TEST (StereoPair, RegisterRunMatchesThePairFormAcrossRuns)
{
    const auto left = hits (20000, 11);
    const auto right = hits (20000, 12);

    // run is processed through StereoBiquadRun objects; pair gets the same coefficients and is
    // processed directly.
    StereoBiquad run, pair;
    run.setPeak (fs, 180.0f, 1.4f, 3.0f);
    pair.coeffs = run.coeffs;
    std::vector<float> outs[4];
    // Runs of changing length, and a coefficient change between two of them, as the chains make.
    for (size_t start = 0, length = 1; start < left.size(); start += length, length = length % 97 + 1)
    {
        // The window spans 99 start values and no run is longer than 97 samples, so at least one
        // run starts inside it and the change always happens.
        if (start > 10000 && start < 10100)
            run.coeffs = pair.coeffs = BiquadCoefficients::highShelf (fs, 5000.0f, 0.7f, 2.0f);

        // Lengths cycle 1, 2, …, 97, then back to 1.
        const size_t end = std::min (left.size(), start + length);
        // A new StereoBiquadRun is built from run at the start of every run, then store() is
        // called at its end, so state passes from one run to the next through run.
        StereoBiquadRun r (run);
        for (size_t i = start; i < end; ++i)
        {
            const float l = i == 15000 ? std::numeric_limits<float>::quiet_NaN() : left[i];
            const float x = i == 15001 ? std::numeric_limits<float>::infinity() : right[i];
            const StereoPair a = r.processPair (StereoPair::of (l, x));
            const StereoPair b = pair.processPair (StereoPair::of (l, x));
            outs[0].push_back (a.left());
            outs[1].push_back (a.right());
            outs[2].push_back (b.left());
            outs[3].push_back (b.right());
        }
        r.store();
        // Reset both filters after the run holding sample 15001, by which time both the NaN and
        // the infinity have gone through, so the samples after are compared from a clean state.
        if (end > 15001 && start <= 15001)
        {
            // A NaN and an infinity came through the same way; a clean start shows the rest.
            run.reset();
            pair.reset();
        }
    }
    EXPECT_TRUE (sameBits (outs[0], outs[2]));
    EXPECT_TRUE (sameBits (outs[1], outs[3]));
    // memcmp over the state arrays checks that store() leaves run exactly as processPair leaves
    // pair.
    EXPECT_EQ (0, std::memcmp (run.state, pair.state, sizeof (run.state))) << "the state comes back as processPair leaves it";
}

TEST (StereoPair, PeakIsTheLargerMagnitudeAsTheChannelLoopsTakeIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // peak() gives the larger magnitude of the two channels, whatever their signs.
    EXPECT_EQ (StereoPair::of (-0.5f, 0.25f).peak(), 0.5f);
    EXPECT_EQ (StereoPair::of (0.0f, -3.0f).peak(), 3.0f);
    // std::max (m, |y|) from m = 0 skips a NaN in either channel.
    EXPECT_EQ (StereoPair::of (nan, 0.5f).peak(), 0.5f);
    EXPECT_EQ (StereoPair::of (0.5f, nan).peak(), 0.5f);
}

TEST (StereoPair, OversampledTanhPairMatchesEachChannel)
{
    const auto left = hits (20000, 3);
    const auto right = hits (20000, 4);
    // Separate oversamplers per channel for each path, all prepared alike, so each path carries
    // its own filter history.
    Oversampler2x pairOs[2], singleOs[2];
    for (int c = 0; c < 2; ++c)
    {
        pairOs[c].prepare (fs);
        singleOs[c].prepare (fs);
    }
    // Both paths start each channel from the same ADAA state and the same mid value, which
    // oversampledTanh updates in place.
    AdaaState pairAdaa[2] { { 0.5f, 0.1201145f }, { 0.5f, 0.1201145f } };
    AdaaState singleAdaa[2] { pairAdaa[0], pairAdaa[1] };
    float pairMid[2] { 0.5f, 0.5f }, singleMid[2] { 0.5f, 0.5f };
    const float bias = std::tanh (0.5f), slope = 1.0f - bias * bias;

    std::vector<float> outs[4];
    for (size_t i = 0; i < left.size(); ++i)
    {
        // The drive changes every sample with the left input, from 1 up to about 3.7, and both
        // paths get the same value.
        const float drive = 1.0f + 3.0f * std::abs (left[i]);
        // Takes per-channel arrays of oversamplers, ADAA states and mids, indexed as channel 0 and
        // 1.
        const StereoPair y = oversampledTanhPair (pairOs, StereoPair::of (left[i], right[i]), drive, bias, slope,
                                                  pairAdaa, pairMid, 0.8f);
        outs[0].push_back (y.left());
        outs[1].push_back (y.right());
        outs[2].push_back (oversampledTanh (singleOs[0], left[i], drive, bias, slope, singleAdaa[0], singleMid[0], 0.8f));
        outs[3].push_back (oversampledTanh (singleOs[1], right[i], drive, bias, slope, singleAdaa[1], singleMid[1], 0.8f));
    }
    EXPECT_TRUE (sameBits (outs[0], outs[2]));
    EXPECT_TRUE (sameBits (outs[1], outs[3]));
}

// The modules with a stereo path: a pair of equal channels (the level detectors take the larger
// channel) or independent ones (per-channel shapers) give exactly what a mono run gives.
TEST (StereoPair, ModulesStereoPathsMatchTheirMonoPath)
{
    const auto a = hits (30000, 5);
    const auto b = hits (30000, 6);

    // Equal channels here: a detector that takes the larger channel sees the same level as a mono
    // run.
    expectStereoMatchesMono (a, a, []
    {
        auto e = std::make_unique<Exciter>();
        e->prepare (fs, 2200.0, 7000.0);
        e->amount = 3.1f;
        return e;
    }, [] (Exciter& e, float* const* ch, int n, int i) { e.process (ch, n, i); });

    expectStereoMatchesMono (a, a, []
    {
        auto c = std::make_unique<ChannelLowControl>();
        c->prepare (fs, 90.0f, 5.0f, 80.0f, 0.55f, 0.0f);
        c->setAmount (0.7f);
        return c;
    }, [] (ChannelLowControl& c, float* const* ch, int n, int i) { c.process (ch, n, i); });

    // decayCoeff is set after prepare, so the stereo and mono instances both carry it.
    expectStereoMatchesMono (a, a, []
    {
        auto c = std::make_unique<AttackClick>();
        c->prepare (fs, 500.0, 5000.0, 110.0, 1500.0);
        c->gain = 1.0f;
        c->decayCoeff = onePoleCoefficient (0.0081, fs);
        return c;
    }, [] (AttackClick& c, float* const* ch, int n, int i) { c.process (ch, n, i); });

    // A positive and a negative shape, with independent channels, since the shaper works per
    // channel.
    for (const double shape : { 0.6, -0.8 })
        expectStereoMatchesMono (a, b, [shape]
        {
            auto s = std::make_unique<TransientShaper>();
            s->prepare (fs, 22.7);
            s->setShape (shape);
            return s;
        }, [] (TransientShaper& s, float* const* ch, int n, int i) { s.process (ch, n, i); });
}

TEST (StereoPair, SaturationStagePairMatchesEachChannel)
{
    const auto left = hits (20000, 7);
    const auto right = hits (20000, 8);

    // Amount 0 is included, so the pair form must also match the bit-exact pass-through.
    for (const float amount : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (amount);
        SaturationStage pair, single;
        for (auto* s : { &pair, &single })
        {
            s->prepare (fs);
            s->setAmount (amount);
        }

        std::vector<float> outs[4];
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Louder stretches drive the curve well into its bend.
            const float g = i % 7000 < 2000 ? 4.0f : 1.0f;
            const StereoPair y = pair.processPair (StereoPair::of (g * left[i], g * right[i]));
            outs[0].push_back (y.left());
            outs[1].push_back (y.right());
            // The reference takes the same stage per channel, with indices 0 and 1.
            outs[2].push_back (single.processSample (0, g * left[i]));
            outs[3].push_back (single.processSample (1, g * right[i]));
        }
        EXPECT_TRUE (sameBits (outs[0], outs[2]));
        EXPECT_TRUE (sameBits (outs[1], outs[3]));
    }
}

// Stages in series over a range of samples, stereo and mono, against each stage sample by sample.
TEST (StereoPair, StagesInSeriesMatchPerChannelProcessing)
{
    const auto left = hits (5000, 9);
    const auto right = hits (5000, 10);

    // Returns the three stages by value, set up alike, so series and single start from the same
    // state.
    const auto make = []
    {
        struct Stages
        {
            StereoBiquad peak, shelf;
            SaturationStage saturation;
        } s;
        s.peak.setPeak (fs, 900.0f, 1.2f, 2.5f);
        s.shelf.setHighShelf (fs, 8000.0f, 0.7f, 0.5f);
        s.saturation.prepare (fs);
        s.saturation.setAmount (0.6f);
        return s;
    };

    for (const int numChannels : { 1, 2 })
    {
        SCOPED_TRACE (numChannels);
        auto series = make();
        auto single = make();
        std::vector<float> a[2] = { left, right }, b[2] = { left, right };
        float* pa[2] = { a[0].data(), a[1].data() };
        // Blocks of 300 samples; the last runs from 4800 to 5000, cut short by the min.
        for (int start = 0; start < (int) left.size(); start += 300)
            processInSeries (pa, numChannels, start, std::min ((int) left.size(), start + 300), series.peak, series.shelf,
                             series.saturation);

        // The reference chains peak, shelf and saturation per sample, in the same order as
        // processInSeries.
        for (size_t i = 0; i < left.size(); ++i)
            for (int c = 0; c < numChannels; ++c)
                b[c][i] = single.saturation.processSample (c, single.shelf.processSample (c, single.peak.processSample (c, b[c][i])));

        EXPECT_TRUE (sameBits (a[0], b[0]));
        // With numChannels = 1 neither path writes channel 1, so both still hold the untouched
        // right signal.
        EXPECT_TRUE (sameBits (a[1], b[1])) << "an absent channel stays untouched";
    }
}

TEST (StereoPair, RunFormsMatchSampleBySampleProcessing)
{
    const auto a = hits (30000, 13);
    const auto b = hits (30000, 14);

    expectRunsMatchSamples (a, b, []
    {
        auto c = std::make_unique<ChannelLowControl>();
        // Same settings as the stereo-against-mono check, now comparing processPairs over runs
        // with process per sample.
        c->prepare (fs, 90.0f, 5.0f, 80.0f, 0.55f, 0.0f);
        c->setAmount (0.7f);
        return c;
    }, [] (ChannelLowControl& c, float* const* ch, int start, int end) { c.processPairs (ch, start, end); },
    [] (ChannelLowControl& c, float* const* ch, int i) { c.process (ch, 2, i); },
    [] (ChannelLowControl& c, int position)
    {
        // The amount moves, and is off for a while, between runs.
        c.setAmount (position > 12000 && position < 16000 ? 0.0f : position > 20000 ? 1.0f : 0.7f);
    });

    const auto ducker = []
    {
        auto d = std::make_unique<BleedDucker>();
        // The factory is kept so the stereo and mono checks below build identical duckers.
        d->prepare (512, 2, fs, 110.0);
        return d;
    };
    // Amount is 0 for positions 12001 to 15999 and 14 elsewhere, so the switch lands mid-stream.
    const auto duckerAmount = [] (BleedDucker& d, int position) { d.amount = position > 12000 && position < 16000 ? 0.0f : 14.0f; };
    expectRunsMatchSamples (a, b, ducker,
                            [] (BleedDucker& d, float* const* ch, int start, int end) { d.processRun (ch, 2, start, end); },
                            [] (BleedDucker& d, float* const* ch, int i) { d.process (ch, 2, i); }, duckerAmount);
    {
        // Mono, and the meter after a run as after the same samples one by one.
        auto run = ducker(), single = ducker();
        // A single channel: both copies start from the left signal.
        std::vector<float> x = a, y = a;
        float* px[1] = { x.data() };
        float* py[1] = { y.data() };
        for (int start = 0; start < (int) x.size(); start += 100)
        {
            duckerAmount (*run, start);
            duckerAmount (*single, start);
            const int end = std::min ((int) x.size(), start + 100);
            run->processRun (px, 1, start, end);
            for (int i = start; i < end; ++i)
                single->process (py, 1, i);
            // The meter must agree after every 100-sample block, not only at the end, and ASSERT
            // stops at the first block that differs.
            ASSERT_EQ (run->meter.load(), single->meter.load()) << start;
        }
        EXPECT_TRUE (sameBits (x, y));
    }

    // A loud right channel; the quiet stretches reach the curve's near-equal-input fallback.
    auto loud = b;
    // Scaling by 40 gives peaks near 36, while the silent gaps stay at exactly zero.
    for (auto& x : loud)
        x *= 40.0f;
    expectRunsMatchSamples (a, loud, []
    {
        auto e = std::make_unique<Exciter>();
        e->prepare (fs, 2200.0, 7000.0);
        return e;
    }, [] (Exciter& e, float* const* ch, int start, int end) { e.processPairs (ch, start, end); },
    [] (Exciter& e, float* const* ch, int i) { e.process (ch, 2, i); },
    [] (Exciter& e, int position)
    {
        // Switched off for a while (which clears it) and back on at another amount.
        e.amount = position > 12000 && position < 16000 ? 0.0f : position > 20000 ? 1.5f : 3.1f;
    });

    // Runs of odd lengths swap the order of the two banks; the shape (and so the steps) moves between runs.
    expectRunsMatchSamples (a, b, []
    {
        auto t = std::make_unique<TransientShaper>();
        t->prepare (fs, 22.7);
        return t;
    }, [] (TransientShaper& t, float* const* ch, int start, int end) { t.processRun (ch, 2, start, end); },
    [] (TransientShaper& t, float* const* ch, int i) { t.process (ch, 2, i); },
    [] (TransientShaper& t, int position) { t.setShape (position > 15000 ? -0.6 : 0.8); });

    // The gate with its hold and a tail that moves between runs, keyed from its own input.
    std::vector<float> keys (a.size());
    // The key is the larger magnitude of the two channels at each sample; the run form gets a
    // pointer offset by start, the sample form the element at i.
    for (size_t i = 0; i < a.size(); ++i)
        keys[i] = std::max (std::abs (a[i]), std::abs (b[i]));
    expectRunsMatchSamples (a, b, []
    {
        auto g = std::make_unique<ExpanderGate>();
        g->prepare (fs, 0.0002, 0.008, 0.0005, 120.0, 0.0005, 0.140, 0.04);
        g->holdLength = 300;
        return g;
    }, [&keys] (ExpanderGate& g, float* const* ch, int start, int end) { g.processRun (ch, 2, start, end, keys.data() + start); },
    [&keys] (ExpanderGate& g, float* const* ch, int i) { g.process (ch, 2, i, keys[(size_t) i]); },
    [] (ExpanderGate& g, int position)
    {
        // Both the close coefficient and the threshold change partway through, so their effect is
        // compared across run boundaries.
        g.closeCoeff = position > 18000 ? 0.999f : 0.99f;
        g.threshold = position > 24000 ? 0.0f : 26.0f;
    });

    // The compressor and the slam on it, each switched off for a while.
    const auto compressor = []
    {
        auto c = std::make_unique<PeakCompressor>();
        c->prepare (fs, 0.010, 0.120, 0.005, 2.0);
        return c;
    };
    const auto compAmount = [] (PeakCompressor& c, int position) { c.amount = position > 12000 && position < 16000 ? 0.0f : 8.0f; };
    // Both the plain compressor and the slam use the same factory and the same amount schedule.
    expectRunsMatchSamples (a, b, compressor,
                            [] (PeakCompressor& c, float* const* ch, int start, int end) { c.processRun (ch, 2, start, end); },
                            [] (PeakCompressor& c, float* const* ch, int i) { c.process (ch, 2, i); }, compAmount);
    expectRunsMatchSamples (a, b, compressor,
                            [] (PeakCompressor& c, float* const* ch, int start, int end) { addSlamRun (c, ch, 2, start, end, 0.45f); },
                            [] (PeakCompressor& c, float* const* ch, int i) { addSlam (c, ch, 2, i, 0.45f); }, compAmount);

    // The limiter over a ceiling that moves between runs, and switched off for a while.
    bool limiterOn = true;
    // limiterOn is captured by reference, so the value change sets before each run is the one both
    // the block form and the per-sample form read.
    expectRunsMatchSamples (a, b, []
    {
        auto l = std::make_unique<LookaheadLimiter>();
        l->prepare (fs, 0.0015, 0.0005, 0.05);
        return l;
    }, [&limiterOn] (LookaheadLimiter& l, float* const* ch, int start, int end) { l.processBlock (ch, 2, start, end, limiterOn); },
    [&limiterOn] (LookaheadLimiter& l, float* const* ch, int i)
    {
        // The per-sample reference calls processAtRest while the limiter is off, matching
        // processBlock given false.
        if (limiterOn)
            l.process (ch, 2, i);
        else
            l.processAtRest (ch, 2, i);
    },
    [&limiterOn] (LookaheadLimiter& l, int position)
    {
        // Off for positions 10000 to 14000; the ceiling drops from 0.35 to 0.1 beyond 20000.
        limiterOn = position < 10000 || position > 14000;
        l.ceiling = position > 20000 ? 0.1f : 0.35f;
    });
}

TEST (StereoPair, KeeperRunsMatchStepByStep)
{
    const auto a = hits (30000, 21);
    const auto b = hits (30000, 22);
    // pre and post are the levels before and after a stage, post scaled by 3 so it often exceeds
    // pre.
    std::vector<float> pre (a.size()), post (a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        pre[i] = std::abs (a[i]);
        post[i] = std::abs (b[i]) * 3.0f;
    }

    // Both keepers get the same prepare and minGain, so only the calling pattern differs.
    LevelKeeper keeperRuns, keeperSteps;
    for (auto* k : { &keeperRuns, &keeperSteps })
    {
        k->prepare (fs);
        k->minGain = 0.25f;
    }
    TransientStage stageRuns, stageSteps;
    stageRuns.prepare (fs);
    stageSteps.prepare (fs);

    std::vector<float> runGains (a.size()), stepGains (a.size()), runKeeps (a.size()), stepKeeps (a.size());
    // The same run-length pattern as expectRunsMatchSamples: 1, 8, 15, …, past 151, then wrapping.
    for (int start = 0, length = 1, n = (int) a.size(); start < n; start += length, length = length % 151 + 7)
    {
        const int count = std::min (n - start, length);
        // The run forms take pointers offset by start and a count; the step forms below take one
        // sample at a time.
        keeperRuns.stepRun (pre.data() + start, post.data() + start, runGains.data() + start, count);
        stageRuns.keepRun (pre.data() + start, post.data() + start, runKeeps.data() + start, count);
        for (int i = start; i < start + count; ++i)
        {
            stepGains[(size_t) i] = keeperSteps.step (pre[(size_t) i], post[(size_t) i]);
            stepKeeps[(size_t) i] = stageSteps.keep (pre[(size_t) i], post[(size_t) i]);
        }
    }
    // Both the LevelKeeper gains and the TransientStage keep values must match bit for bit.
    EXPECT_TRUE (sameBits (runGains, stepGains));
    EXPECT_TRUE (sameBits (runKeeps, stepKeeps));
}
