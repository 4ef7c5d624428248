#include "plugins/kick/ClickPaths.h"

#include "engine/dsp/Keepers.h"

#include "tests/plugins/kick/KickSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace kicktest;

namespace
{
// Runs detect over a mono track (both channels the same) and gives the sample after which each
// hit's burst was started.
template <typename Layer>
std::vector<int> hitsOf (Layer& layer, const Track& track)
{
    std::vector<int> hits;
    for (int i = 0; i < track.size(); ++i)
    {
        const float* channels[2] = { track.x.data(), track.x.data() };
        layer.detect (channels, 2, i);
        if (layer.burstTarget == 1.0f)
        {
            hits.push_back (i);
            layer.burstTarget = 0.0f;
        }
    }
    return hits;
}

// Detects and renders a mono track on two channels in place; returns what the layer added to
// channel 0.
template <typename Layer>
std::vector<float> renderedOn (Layer& layer, const Track& track)
{
    auto left = track.x, right = track.x;
    for (int i = 0; i < track.size(); ++i)
    {
        float* channels[2] = { left.data(), right.data() };
        layer.detect (channels, 2, i);
        layer.render (channels, 2, i);
    }
    for (int i = 0; i < track.size(); ++i)
        left[(size_t) i] -= track.x[(size_t) i];
    return left;
}

float peakUpTo (const Track& track, int end)
{
    float m = 0.0f;
    for (int i = 0; i < end; ++i)
        m = std::max (m, std::abs (track.x[(size_t) i]));
    return m;
}
} // namespace

// The recent input level decays slowly from its resting -9 dBFS, so every case lets 12 s of
// silence pass before its single hit.
TEST (ClickPaths, SoftHitsAreDrivenHarderAndTurnedDownByAsMuchUpToSixteenTimes)
{
    constexpr double quiet = 12.0;
    const float amplitudes[] = { 0.5f, 0.1f, 0.03f, 0.006f }; // the last below the cap

    for (const float amplitude : amplitudes)
    {
        SCOPED_TRACE (amplitude);
        Track track (quiet + 0.3);
        track.add (quiet, kickHit (amplitude));

        kick::ClickGenerator click;
        kick::DetectorBank knock;
        click.prepare (fs, 90.0);
        knock.prepare (fs, 90.0);

        const auto clickHits = hitsOf (click, track);
        const auto knockHits = hitsOf (knock, track);
        ASSERT_EQ (clickHits.size(), 1u);
        ASSERT_EQ (knockHits.size(), 1u);

        const float peak = peakUpTo (track, clickHits[0] + 1);
        const float expected = std::clamp (0.17783f / peak, 1.0f, 16.0f);
        EXPECT_NEAR (click.levelBoost, expected, 0.01f * expected);
        EXPECT_NEAR (knock.levelBoost, expected, 0.01f * expected);
    }
}

// Two soft hits, one three times the other: each click, turned up by its hit's boost, is the same
// burst, so the click's character does not follow how hard the kick was played.
TEST (ClickPaths, SoftClicksHaveOneShapeWhateverTheirLevel)
{
    constexpr double quiet = 12.0;
    double scaled[2] {};
    float boosts[2] {};

    for (const int harder : { 0, 1 })
    {
        Track track (quiet + 0.3);
        track.add (quiet, kickHit (harder ? 0.09f : 0.03f));

        kick::ClickGenerator click;
        click.prepare (fs, 90.0);
        click.clickLevel = 1.1f;
        click.burstDecay = onePoleCoefficient (0.0135, fs);
        const auto added = renderedOn (click, track);
        boosts[harder] = click.levelBoost;
        scaled[harder] = rms (added, samples (quiet), samples (quiet + 0.1)) * click.levelBoost;
    }

    EXPECT_NEAR (boosts[0] / boosts[1], 3.0f, 0.05f);
    EXPECT_GT (scaled[1], 1.0e-3);
    EXPECT_NEAR (scaled[0] / scaled[1], 1.0, 0.04);
}

// Within 60 ms of a reported hit a new one is ignored, unless blast keys the detector: then a
// fresh beater attack starts one once 20 ms have passed since the report.
TEST (ClickPaths, ASecondHitWithinTheRefractoryTimeNeedsBlastAndTwentyMilliseconds)
{
    struct Case { double gap; bool blast; int hits; };
    const Case cases[] = { { 0.040, false, 1 }, { 0.040, true, 2 }, { 0.014, true, 1 }, { 0.080, false, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gap * 1000.0) + " ms apart, blast " + (c.blast ? "on" : "off"));
        Track track (0.6);
        track.add (0.1, kickHit (0.5f, true, 0.006)).add (0.1 + c.gap, kickHit (0.5f, true, 0.006, 2));

        kick::ClickGenerator click;
        kick::SnapBurst snap;
        click.prepare (fs, 90.0);
        snap.prepare (fs);
        click.onset.keyed = snap.onset.keyed = c.blast;

        EXPECT_EQ ((int) hitsOf (click, track).size(), c.hits);
        EXPECT_EQ ((int) hitsOf (snap, track).size(), c.hits);
    }
}

TEST (ClickPaths, AtZeroLevelNothingIsAddedButHitsAreStillFound)
{
    Track track (0.5);
    track.add (0.1, kickHit (0.5f));

    kick::ClickGenerator click;
    kick::DetectorBank knock;
    kick::SnapBurst snap;
    click.prepare (fs, 90.0);
    knock.prepare (fs, 90.0);
    snap.prepare (fs);
    click.burstDecay = knock.burstDecay = snap.burstDecay = onePoleCoefficient (0.0135, fs);

    const auto silentClick = renderedOn (click, track);
    const auto silentKnock = renderedOn (knock, track);
    const auto silentSnap = renderedOn (snap, track);
    for (const auto* added : { &silentClick, &silentKnock, &silentSnap })
        EXPECT_EQ (rms (*added, 0, track.size()), 0.0);
    EXPECT_GT (click.hitStrength, 0.0f);
    EXPECT_GT (knock.hitStrength, 0.0f);
    EXPECT_GT (snap.hitStrength, 0.0f);

    // The noise never moved while the snap was silent: its sequence starts where it was made.
    EXPECT_EQ (snap.noise.nextInt(), juce::Random (20260912).nextInt());

    click.prepare (fs, 90.0);
    knock.prepare (fs, 90.0);
    snap.prepare (fs);
    click.clickLevel = 0.12f;
    knock.knockGain = 0.7f;
    snap.snapLevel = 0.33f;
    for (const auto& added : { renderedOn (click, track), renderedOn (knock, track), renderedOn (snap, track) })
        EXPECT_GT (rms (added, samples (0.1), samples (0.15)), 1.0e-3);
}

// The snap is one burst of noise, the same on both channels.
TEST (ClickPaths, TheSnapIsTheSameOnBothChannels)
{
    Track track (0.4);
    track.add (0.1, kickHit (0.5f));
    auto right = track.x;
    for (auto& x : right)
        x *= 0.5f;

    kick::SnapBurst snap;
    snap.prepare (fs);
    snap.snapLevel = 0.33f;
    auto left = track.x;
    for (int i = 0; i < track.size(); ++i)
    {
        float* channels[2] = { left.data(), right.data() };
        snap.detect (channels, 2, i);
        snap.render (channels, 2, i);
    }

    int different = 0;
    double energy = 0.0;
    for (int i = 0; i < track.size(); ++i)
    {
        const float a = left[(size_t) i] - track.x[(size_t) i];
        const float b = right[(size_t) i] - 0.5f * track.x[(size_t) i];
        different += std::abs (a - b) > 1.0e-6f;
        energy += (double) a * a;
    }
    EXPECT_EQ (different, 0);
    EXPECT_GT (energy, 1.0e-4);
}

TEST (ClickPaths, FiltersStayBelowTheNyquistAtLowRates)
{
    constexpr double low = 22050.0;
    kick::ClickGenerator click;
    click.prepare (low, 90.0);
    click.setTone (4000.0);

    EXPECT_EQ (click.airLowPass.coeffs.b0, BiquadCoefficients::lowPass (low, 9922.5f, 0.7071f).b0);
    EXPECT_EQ (click.keyHighPass.coeffs.a1, BiquadCoefficients::highPass (low, 1500.0f, 0.7071f).a1);
    EXPECT_EQ (click.tonePeak.coeffs.a1, BiquadCoefficients::peak (low, 4000.0f, 0.6f, 2.5118864f).a1);
}

// HALVO_CLICK_DET moves the click and knock hit band; its value is clamped by the band.
TEST (ClickPaths, TheClickDetectorSwitchReadsANumberOrZero)
{
    struct Case { const char* value; std::optional<double> read; float band; };
    const Case cases[] = { { nullptr, std::nullopt, 90.0f }, { "120", 120.0, 120.0f }, { "abc", 0.0, 30.0f },
                           { "1e6", 1.0e6, 0.4f * 48000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr)
            setenv ("HALVO_CLICK_DET", c.value, 1);
        else
            unsetenv ("HALVO_CLICK_DET");

        EXPECT_EQ (kick::clickDetectorFrequency(), c.read);

        kick::DetectorBank knock;
        knock.prepare (fs, 90.0);
        if (const auto f = kick::clickDetectorFrequency())
            knock.setHitBand (*f);
        EXPECT_EQ (knock.detector.coeffs.a1, BiquadCoefficients::bandPass (fs, c.band, 0.45f).a1);
    }
    unsetenv ("HALVO_CLICK_DET");
}

// The chain's stereo run form (levels and sources over a chunk, then detection and rendering with
// the filters in registers) gives the same bits as detect and render sample by sample, soft and
// hard hits on two different channels included.
TEST (ClickPaths, RunFormsMatchSampleBySampleProcessing)
{
    Track left (1.2), right (1.2);
    left.add (0.05, kickHit (0.8f));
    left.add (0.6, kickHit (0.02f, true, 0.12, 3));
    right.add (0.051, kickHit (0.5f, true, 0.12, 5));
    right.add (0.6, kickHit (0.04f, false));
    const int n = left.size() - 37; // a partial chunk at the end

    const auto layers = [] (auto& click, auto& knock)
    {
        click.prepare (fs, 90.0);
        knock.prepare (fs, 90.0);
        click.clickLevel = 1.0f;
        knock.knockGain = 0.7f;
    };

    kick::ClickGenerator click[2];
    kick::DetectorBank knock[2];
    layers (click[0], knock[0]);
    layers (click[1], knock[1]);

    auto byA = left.x, byB = right.x, runA = left.x, runB = right.x;
    for (int i = 0; i < n; ++i)
    {
        const float early[2] = { left.x[(size_t) i], right.x[(size_t) i] };
        const float* e[2] = { &early[0], &early[1] };
        float* ch[2] = { byA.data(), byB.data() };
        click[0].detect (e, 2, 0);
        click[0].render (ch, 2, i);
        knock[0].detect (e, 2, 0);
        knock[0].render (ch, 2, i);
    }

    constexpr int chunk = 64;
    for (int start = 0; start < n; start += chunk)
    {
        const int end = std::min (n, start + chunk);
        const float* e[2] = { left.x.data() + start, right.x.data() + start };
        float* ch[2] = { runA.data(), runB.data() };
        float levels[chunk], keys[chunk], peaks[chunk];
        for (int k = 0; k < end - start; ++k)
            peaks[k] = std::max (std::abs (e[0][k]), std::abs (e[1][k]));

        click[1].levelsOf (e, 2, end - start, levels, keys);
        click[1].runPairs (ch, start, end, levels, keys, peaks, true);
        knock[1].levelsOf (e, 2, end - start, levels, keys);
        knock[1].runPairs (ch, start, end, levels, keys, peaks, true);
    }

    // The stereo curve against the per-channel one, driven into it as the click drives it.
    kick::ClickGenerator one, pair;
    one.prepare (fs, 90.0);
    pair.prepare (fs, 90.0);
    for (int i = 0; i < n; ++i)
    {
        const float l = 100.0f * left.x[(size_t) i], r = 100.0f * right.x[(size_t) i];
        const StereoPair y = pair.bendPair (StereoPair::of (l, r));
        const float expected[2] = { one.bend (0, l), one.bend (1, r) };
        const float got[2] = { y.left(), y.right() };
        ASSERT_EQ (0, std::memcmp (expected, got, sizeof (got))) << "sample " << i;
    }

    float added = 0.0f;   // the layers did add something
    for (int i = 0; i < n; ++i)
        added = std::max (added, std::abs (byA[(size_t) i] - left.x[(size_t) i]));
    ASSERT_GT (added, 0.01f);
    EXPECT_EQ (0, std::memcmp (byA.data(), runA.data(), sizeof (float) * (size_t) n));
    EXPECT_EQ (0, std::memcmp (byB.data(), runB.data(), sizeof (float) * (size_t) n));
}
