#include "plugins/kick/BodyBlastDuck.h"

#include "tests/plugins/kick/KickSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace kicktest;

namespace
{
// A 16-bit mono WAV in memory whose samples are easy to tell apart: a decaying 97-sample cycle.
juce::MemoryBlock bodyWav (int length)
{
    juce::AudioBuffer<float> response (1, length);
    for (int k = 0; k < length; ++k)
        response.setSample (0, k, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * k / 97.0)
                                           * std::exp (-k / 4000.0)));

    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), fs, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, length);
    }
    return block;
}

// The response linearly read at position p.
double responseAt (const std::vector<float>& r, double p)
{
    const auto k = (size_t) p;
    return r[k] + (r[k + 1] - r[k]) * (p - (double) k);
}
} // namespace

// Each hit plays the response from sample 144 on at the Tune's rate, and a second hit during
// playback starts it again from there with its own strength.
TEST (BodyLayer, PlaysTheResponseAtTheTunesRateAndRestartsOnEachHit)
{
    const auto wav = bodyWav (18720);
    struct Case { float tune; double rate; };

    for (const auto& c : { Case { 90.4f, 1.0 }, Case { 50.0f, 50.0 / 90.4 } })
    {
        SCOPED_TRACE (c.tune);
        kick::BodyLayer body;
        body.load (wav.getData(), wav.getSize(), fs);
        body.startOffset = 144;
        body.setTuneAndThump (c.tune, 12.0f);
        ASSERT_EQ (body.samples.size(), 18720u);
        EXPECT_NEAR (body.rate, c.rate, 1.0e-7);
        EXPECT_FLOAT_EQ (body.level, 1.7f);

        Track track (0.5);
        track.add (0.1, kickHit (0.5f, false, 0.03)).add (0.15, kickHit (0.8f, false, 0.03));
        auto left = track.x, right = track.x;
        std::vector<int> starts;
        std::vector<float> strengths;

        for (int i = 0; i < track.size(); ++i)
        {
            float* channels[2] = { left.data(), right.data() };
            body.process (channels, 2, i);
            if (body.position == 144.0 + body.rate)
            {
                starts.push_back (i);
                strengths.push_back (body.hitStrength);
            }
        }

        ASSERT_EQ (starts.size(), 2u);
        EXPECT_NEAR ((starts[1] - starts[0]) / fs, 0.05, 0.003);

        for (size_t h = 0; h < 2; ++h)
        {
            const int end = h == 0 ? starts[1] : track.size();
            double position = 144.0, worst = 0.0;
            for (int i = starts[h]; i < end && position + 1.0 < body.samples.size(); ++i, position += body.rate)
            {
                const double expected = responseAt (body.samples, position) * strengths[h] * 1.7;
                worst = std::max (worst, std::abs ((left[(size_t) i] - track.x[(size_t) i]) - expected));
                EXPECT_EQ (left[(size_t) i] - track.x[(size_t) i], right[(size_t) i] - track.x[(size_t) i]);
            }
            EXPECT_LT (worst, 1.0e-6) << "hit " << h;
        }
    }
}

TEST (BodyLayer, IsSilentAndIdleAtThumpZeroOrWithoutAResponse)
{
    const auto wav = bodyWav (1000);
    const juce::MemoryBlock notAWav (1000, true);

    struct Case { const juce::MemoryBlock* data; float thump; };
    for (const auto& c : { Case { &wav, 0.0f }, Case { &notAWav, 12.0f } })
    {
        kick::BodyLayer body;
        body.load (c.data->getData(), c.data->getSize(), fs);
        body.setTuneAndThump (90.4f, c.thump);

        Track track (0.3);
        track.add (0.05, kickHit (0.5f));
        auto left = track.x;
        for (int i = 0; i < track.size(); ++i)
        {
            float* channels[1] = { left.data() };
            body.process (channels, 1, i);
        }
        EXPECT_EQ (left, track.x);
        EXPECT_EQ (body.detector.state[0].s1, 0.0f) << "the detector ran";
    }
}

// Blast is the last three intervals between hits all below 95 ms: with hits 80 ms apart it is
// recognised at the fourth (the first interval counts from the start); at 100 ms never.
TEST (BlastDetector, RecognisesBlastAtTheFourthHitEightyMillisecondsApart)
{
    struct Case { double spacing; int hits; int recognisedAt; };
    for (const auto& c : { Case { 0.080, 4, 4 }, Case { 0.100, 8, -1 } })
    {
        SCOPED_TRACE (c.spacing);
        Track track (0.3 + c.spacing * c.hits + 0.5);
        for (int h = 0; h < c.hits; ++h)
            track.add (0.3 + h * c.spacing, kickHit (0.6f, true, 0.03, h + 1));

        kick::BlastDetector blast;
        blast.prepare (1, fs);
        std::vector<int> reports;
        int recognisedAt = -1;

        for (int i = 0; i < track.size(); ++i)
        {
            const float* channels[1] = { track.x.data() + i };
            blast.detect (channels, 1, 0);
            if (blast.sinceHit == 0)
            {
                reports.push_back (i);
                if (blast.blastActive && recognisedAt < 0)
                    recognisedAt = (int) reports.size();
            }
        }

        EXPECT_EQ ((int) reports.size(), c.hits);
        EXPECT_EQ (recognisedAt, c.recognisedAt);
    }
}

// While blast lasts the cut ramps in over 30 ms, leaves each hit alone for 20 ms and then takes
// the low end down until the next; 300 ms after the last hit it ramps out again.
TEST (BlastDetector, CutRampsInHoldsEachHitAndReleasesAfterThreeHundredMilliseconds)
{
    Track track (0.3 + 0.08 * 6 + 0.6);
    for (int h = 0; h < 6; ++h)
        track.add (0.3 + h * 0.08, kickHit (0.6f, true, 0.03, h + 1));

    kick::BlastDetector blast;
    blast.prepare (1, fs);

    // A steady 60 Hz tone goes through the cut, keyed by the kick track.
    std::vector<float> tone ((size_t) track.size()), mix ((size_t) track.size());
    std::vector<int> reports;
    int recognised = -1, ended = -1;

    for (int i = 0; i < track.size(); ++i)
    {
        const float* key[1] = { track.x.data() + i };
        blast.detect (key, 1, 0);
        if (blast.sinceHit == 0)
            reports.push_back (i);
        if (recognised < 0 && blast.blastActive)
            recognised = i;
        if (recognised >= 0 && ended < 0 && ! blast.blastActive)
            ended = i;

        tone[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * i / fs);
        float* channels[1] = { tone.data() + i };
        blast.applyCut (channels, 1, 0);
        mix[(size_t) i] = blast.mix;
    }

    ASSERT_EQ (reports.size(), 6u);
    ASSERT_EQ (recognised, reports[3]);
    const int ramp = samples (0.030);
    EXPECT_LT (mix[(size_t) (recognised + ramp - 2)], 1.0f);
    EXPECT_EQ (mix[(size_t) (recognised + ramp)], 1.0f);

    // The fifth hit: untouched during its hold, cut before the sixth.
    const auto peakOf = [&] (double from, double to)
    {
        float m = 0.0f;
        for (int i = reports[4] + samples (from); i < reports[4] + samples (to); ++i)
            m = std::max (m, std::abs (tone[(size_t) i]));
        return m;
    };
    EXPECT_GT (peakOf (0.001, 0.018), 0.99f);
    EXPECT_LT (peakOf (0.065, 0.079), 0.6f);

    ASSERT_GT (ended, 0);
    EXPECT_NEAR ((ended - reports[5]) / fs, 0.300, 0.001);
    EXPECT_GT (mix[(size_t) ended], 0.9f);
    EXPECT_EQ (mix[(size_t) (ended + ramp + 1)], 0.0f);
}

// A confirmed kick hit holds the duck off from 15 ms before to 40 ms after it: a snare hit 10 ms
// before the kick passes, one 60 ms after is ducked.
TEST (SnareDuck, HoldsOffAroundTheKicksOwnHits)
{
    struct Case { double snareAfterKick; bool ducked; };
    for (const auto& c : { Case { -0.010, false }, Case { 0.060, true }, Case { 0.400, true } })
    {
        SCOPED_TRACE (c.snareAfterKick);
        constexpr double kickAt = 0.5;
        Track kickTrack (1.2), hub (1.2);
        kickTrack.add (kickAt, kickHit (0.6f));
        hub.add (kickAt + c.snareAfterKick, kickHit (0.5f, true, 0.02));
        for (auto& x : hub.x)
            x += 0.0005f;

        kick::SnareDuck duck;
        duck.prepare (fs);
        duck.depth = 12.0f;

        // The kick's own track is logged first, as the chain logs its input ahead of the duck.
        for (int i = 0; i < kickTrack.size(); ++i)
        {
            const float* channels[1] = { kickTrack.x.data() + i };
            duck.logKickHit (channels, 1, 0, i);
        }
        ASSERT_NEAR ((double) duck.kickHits[0] / fs, kickAt, 0.005) << "the kick hit was not confirmed";

        std::vector<float> tone ((size_t) hub.size());
        for (int i = 0; i < hub.size(); ++i)
        {
            tone[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2200.0 * i / fs);
            float* channels[1] = { tone.data() + i };
            duck.process (channels, 1, 0, i, hub.x[(size_t) i]);
        }

        // The band tone during the snare hit's first 20 ms.
        const int at = samples (kickAt + c.snareAfterKick);
        float lowest = 1.0f;
        for (int i = at; i < at + samples (0.020); i += 1)
            lowest = std::min (lowest, (float) rms (tone, i, i + 22) * std::sqrt (2.0f));
        if (c.ducked)
            EXPECT_LT (toDb (lowest), -6.0);
        else
            EXPECT_GT (toDb (lowest), -0.5);
    }
}

TEST (SnareDuck, AtZeroDepthTheSignalPassesUnchanged)
{
    kick::SnareDuck duck;
    duck.prepare (fs);
    Track hub (0.3);
    hub.add (0.05, kickHit (0.8f));
    juce::Random random (4);
    std::vector<float> in ((size_t) hub.size());
    for (auto& x : in)
        x = random.nextFloat() - 0.5f;
    auto out = in;

    for (int i = 0; i < hub.size(); ++i)
    {
        float* channels[1] = { out.data() + i };
        duck.process (channels, 1, 0, i, hub.x[(size_t) i]);
    }
    EXPECT_EQ (out, in);
    EXPECT_NE (duck.bands[0].state[0].s1, 0.0f) << "the bands stood still";
}

TEST (BodyLayer, OnlyHalvoBodyZeroSwitchesItOff)
{
    struct Case { const char* value; bool off; };
    for (const auto& c : { Case { nullptr, false }, Case { "0", true }, Case { "00", false }, Case { "false", false } })
    {
        if (c.value != nullptr)
            setenv ("HALVO_BODY", c.value, 1);
        else
            unsetenv ("HALVO_BODY");
        EXPECT_EQ (kick::bodyLayerSwitchedOff(), c.off) << (c.value != nullptr ? c.value : "unset");
    }
    unsetenv ("HALVO_BODY");
}

// The chain's stereo run forms of the snare duck and the body layer give the same bits as
// process sample by sample, over chunks of 64 with a partial one at the end.
TEST (KickLayers, RunFormsMatchSampleBySampleProcessing)
{
    Track left (0.8), right (0.8), hub (0.8);
    left.add (0.1, kickHit (0.6f)).add (0.45, kickHit (0.3f, false));
    right.add (0.101, kickHit (0.4f, true, 0.12, 4)).add (0.45, kickHit (0.5f, false, 0.05, 6));
    hub.add (0.25, kickHit (0.5f, true, 0.02));
    const int n = left.size() - 29;
    const auto wav = bodyWav (18720);

    kick::SnareDuck duck[2];
    kick::BodyLayer body[2];
    for (int k = 0; k < 2; ++k)
    {
        duck[k].prepare (fs);
        duck[k].depth = 12.0f;
        body[k].load (wav.getData(), wav.getSize(), fs);
        body[k].setTuneAndThump (70.0f, 9.0f);
    }

    auto byA = left.x, byB = right.x, runA = left.x, runB = right.x;
    for (int i = 0; i < n; ++i)
    {
        float* ch[2] = { byA.data(), byB.data() };
        duck[0].process (ch, 2, i, i, hub.x[(size_t) i]);
        body[0].process (ch, 2, i);
    }

    for (int start = 0; start < n; start += 64)
    {
        const int end = std::min (n, start + 64);
        float h[64];
        for (int i = start; i < end; ++i)
            h[i - start] = duck[1].duckStep (i, hub.x[(size_t) i]);
        float* ch[2] = { runA.data(), runB.data() };
        duck[1].bandsRun (ch, start, end, h);
        body[1].processRun (ch, start, end);
    }

    float changed = 0.0f;   // the duck and the layer did something
    for (int i = 0; i < n; ++i)
        changed = std::max (changed, std::abs (byA[(size_t) i] - left.x[(size_t) i]));
    ASSERT_GT (changed, 0.01f);
    EXPECT_EQ (0, std::memcmp (byA.data(), runA.data(), sizeof (float) * (size_t) n));
    EXPECT_EQ (0, std::memcmp (byB.data(), runB.data(), sizeof (float) * (size_t) n));
}
