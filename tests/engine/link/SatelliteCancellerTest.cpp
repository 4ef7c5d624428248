#include "engine/link/SatelliteCanceller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = SatelliteCanceller::blockSize;

std::vector<float> whiteNoise (int length, float rms, unsigned seed)
{
    std::mt19937 gen (seed);
    std::normal_distribution<float> dist (0.0f, rms);
    std::vector<float> v ((size_t) length);
    for (auto& x : v)
        x = dist (gen);
    return v;
}

struct Tap
{
    int delay;
    float gain;
};

std::vector<float> throughTaps (const std::vector<float>& x, std::initializer_list<Tap> taps)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t n = 0; n < x.size(); ++n)
        for (const auto& t : taps)
            if (n >= (size_t) t.delay)
                y[n] += t.gain * x[n - (size_t) t.delay];
    return y;
}

// Decaying 180 Hz hits of the own drum, one a second.
std::vector<float> ownHits (int length)
{
    std::vector<float> v ((size_t) length, 0.0f);
    for (int start = 4000; start < length; start += (int) rate)
        for (int i = 0; i < (int) (0.15 * rate) && start + i < length; ++i)
            v[(size_t) (start + i)] = 0.5f * std::exp (-(float) i / (0.02f * (float) rate))
                                      * std::sin (2.0f * juce::MathConstants<float>::pi * 180.0f * (float) i / (float) rate);
    return v;
}

std::vector<float> run (SatelliteCanceller& c, const std::vector<float>& mic, const std::vector<float>& ref,
                        size_t from = 0, size_t to = (size_t) -1)
{
    std::vector<float> out (mic.size(), 0.0f);
    to = std::min (to, mic.size());
    for (size_t n = from; n < to; ++n)
        out[n] = c.processSample (mic[n], ref[n]);
    return out;
}

double power (const float* x, size_t length)
{
    double s = 0.0;
    for (size_t n = 0; n < length; ++n)
        s += (double) x[n] * x[n];
    return s / (double) std::max<size_t> (1, length);
}

// How far the bleed is down in the output between two times, once the own signal (delayed by the
// canceller's block) is taken out.
double removedDb (const std::vector<float>& out, const std::vector<float>& bleed, const std::vector<float>& own,
                  double fromSeconds, double toSeconds)
{
    double left = 0.0, there = 0.0;
    for (auto n = (size_t) (fromSeconds * rate); n < (size_t) (toSeconds * rate); ++n)
    {
        const double r = out[n] - own[n - block];
        left += r * r;
        there += (double) bleed[n - block] * bleed[n - block];
    }
    return 10.0 * std::log10 (there / left);
}

bool allFinite (const std::vector<float>& v)
{
    for (auto x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}

bool allZero (const std::vector<float>& v)
{
    for (auto x : v)
        if (x != 0.0f)
            return false;
    return true;
}

// Weights for taps within one partition, as the canceller stores them.
void setTaps (SatelliteCanceller& c, std::initializer_list<Tap> taps)
{
    std::fill (c.weights.begin(), c.weights.end(), 0.0f);
    const int p = taps.begin()->delay / block;
    std::vector<float> impulse (2 * SatelliteCanceller::fftSize, 0.0f);
    for (const auto& t : taps)
    {
        jassert (t.delay / block == p);
        impulse[(size_t) (t.delay % block)] = t.gain;
    }
    c.fft->performRealOnlyForwardTransform (impulse.data(), true);
    std::copy (impulse.begin(), impulse.begin() + SatelliteCanceller::spectrumFloats,
               c.weights.begin() + p * SatelliteCanceller::spectrumFloats);
}

void setSingleTap (SatelliteCanceller& c, int delay, float gain)
{
    setTaps (c, { { delay, gain } });
}

// Cancelling fully with whatever weights the test puts in: no learning, no holds.
void prepareWithFixedWeights (SatelliteCanceller& c)
{
    c.prepare (rate);
    c.amount = 1.0f;
    c.stepSize = 0.0f;
    c.leak = 1.0f;
    c.holdOnOnsets = false;
}

// Drum-like hits of noise: a sharp start, a decay of tau seconds, then silence until the next hit
// 0.3 to 0.7 s later.
std::vector<float> noiseHits (int length, float tau, unsigned seed)
{
    std::mt19937 gen (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::vector<float> v ((size_t) length, 0.0f);
    for (int start = 2000; start < length; start += (int) ((0.3f + 0.4f * uniform (gen)) * (float) rate))
    {
        const float peak = 0.3f * (0.4f + 0.6f * uniform (gen));
        for (int i = 0; i < (int) (12.0f * tau * (float) rate) && start + i < length; ++i)
            v[(size_t) (start + i)] = peak * std::exp (-(float) i / (tau * (float) rate)) * noise (gen);
    }
    return v;
}
} // namespace

//==============================================================================
TEST (SatelliteCanceller, RemovesSparseBleedPathBehindOwnHits)
{
    const int length = (int) (16.0 * rate);
    const auto ref = whiteNoise (length, 0.2f, 1);
    const auto bleed = throughTaps (ref, { { 97, 0.7f }, { 903, 0.2f }, { 2999, 0.1f } });
    const auto hits = ownHits (length);
    std::vector<float> mic ((size_t) length);
    for (size_t n = 0; n < mic.size(); ++n)
        mic[n] = bleed[n] + hits[n];

    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    const auto out = run (c, mic, ref);

    // 20 dB of the bleed is gone within 10 s and stays gone.
    EXPECT_GE (removedDb (out, bleed, hits, 9.0, 10.0), 20.0);
    EXPECT_GE (removedDb (out, bleed, hits, 15.0, 16.0), 20.0);
    EXPECT_GT (c.outputGain, 0.99f);
}

// Both microphones are compared over the same stretch of time, so a microphone that is the reference
// through a short path is coherent with it wherever it carries energy.
TEST (SatelliteCanceller, ShortPathIsCoherentWhereverTheMicrophoneHasEnergy)
{
    const int length = (int) (0.5 * rate);
    const auto ref = whiteNoise (length, 0.2f, 21);
    const auto mic = throughTaps (ref, { { 0, 0.6f }, { 3, 0.3f }, { 7, -0.2f } });

    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    run (c, mic, ref);

    double meanMic = 0.0;
    for (auto m : c.micAuto)
        meanMic += m / SatelliteCanceller::numBins;

    int energetic = 0, weakest = -1;
    double lowest = 1.0;
    for (int k = 0; k < SatelliteCanceller::numBins; ++k)
    {
        const auto i = (size_t) k;
        if (c.micAuto[i] < 0.25 * meanMic)
            continue;
        ++energetic;
        const double coherence = ((double) c.crossRe[i] * c.crossRe[i] + (double) c.crossIm[i] * c.crossIm[i])
                                 / ((double) c.micAuto[i] * c.refAuto[i]);
        if (coherence < lowest)
        {
            lowest = coherence;
            weakest = k;
        }
    }
    EXPECT_GE (lowest, 0.95) << "bin " << weakest;
    EXPECT_GT (energetic, SatelliteCanceller::numBins * 3 / 4);
}

// The same paths with a drum for a reference: hits of noise with silence between them. The canceller
// learns from every hit and never mistakes one for divergence.
TEST (SatelliteCanceller, LearnsFromDrumHitsWithoutStartingOver)
{
    const int length = (int) (20.0 * rate);
    const auto ref = noiseHits (length, 0.03f, 31);
    const auto bleed = throughTaps (ref, { { 97, 0.7f }, { 903, 0.2f }, { 2999, 0.1f } });
    const auto hits = ownHits (length);
    std::vector<float> mic ((size_t) length), out ((size_t) length);
    for (size_t n = 0; n < mic.size(); ++n)
        mic[n] = bleed[n] + hits[n];

    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    int resets = 0;
    bool learnt = false;
    for (size_t from = 0; from < (size_t) length; from += block)
    {
        for (size_t n = from; n < from + block; ++n)
            out[n] = c.processSample (mic[n], ref[n]);
        // A reset leaves the weights cleared at the end of its block.
        const bool cleared = allZero (c.weights);
        resets += learnt && cleared;
        learnt = ! cleared;
    }

    // Only the hits' tails teach it (each hit holds the adaptation as an own hit would), so it
    // learns slowly, but it keeps what it learnt.
    EXPECT_EQ (resets, 0);
    EXPECT_GE (removedDb (out, bleed, hits, 8.0, 10.0), 1.0);
    EXPECT_GE (removedDb (out, bleed, hits, 18.0, 20.0), 6.0);
}

struct LeadCase
{
    const char* name;
    float gain; // of the estimate's main tap; the path's is 0.7
    bool startsOver;
};

// After a quiet gap a hit reaches the reference a block before the microphone. An estimate that runs
// slightly early then meets a silent microphone: that is no divergence. An estimate three times too
// strong is still caught, on the block where the microphone answers.
TEST (SatelliteCanceller, JudgesAHitOnceTheMicrophoneHasIt)
{
    const LeadCase cases[] = { { "slightly early", 0.7f, false }, { "three times too strong", 2.1f, true } };

    for (const auto& lc : cases)
    {
        SCOPED_TRACE (lc.name);
        const int length = 130 * block, hit = 100 * block + 100;
        auto ref = whiteNoise (length, 0.2f, 13);
        std::fill (ref.begin() + 20 * block, ref.begin() + hit, 0.0f);
        const auto mic = throughTaps (ref, { { 200, 0.7f } });

        SatelliteCanceller c;
        prepareWithFixedWeights (c);
        setTaps (c, { { 0, 0.1f }, { 200, 0.7f } });
        run (c, mic, ref, 0, 100 * block);
        ASSERT_FALSE (allZero (c.weights));
        ASSERT_GT (c.outputGain, 0.8f);

        setTaps (c, { { 0, 0.1f }, { 200, lc.gain } });
        run (c, mic, ref, 100 * block, 101 * block);
        EXPECT_FALSE (allZero (c.weights)) << "the microphone has not had the hit yet";
        run (c, mic, ref, 101 * block, 102 * block);
        EXPECT_EQ (allZero (c.weights), lc.startsOver);

        if (! lc.startsOver)
        {
            run (c, mic, ref, 102 * block);
            EXPECT_FALSE (allZero (c.weights));
            EXPECT_GT (c.outputGain, 0.8f);
        }
    }
}

// A known response placed in the weights must give exactly that bleed as the estimate, wherever the
// tap falls among the partitions; a path that cancels from the first block raises the applied
// share by a tenth of the way per block.
TEST (SatelliteCanceller, WeightsActAsTapsOfTheirPartition)
{
    for (int delay : { 0, 100, 256 + 17, 3000, 4095 })
    {
        SCOPED_TRACE (delay);
        SatelliteCanceller c;
        prepareWithFixedWeights (c);
        setSingleTap (c, delay, 0.5f);

        const int length = 24 * block;
        const auto ref = whiteNoise (length, 0.3f, 2);
        const auto mic = throughTaps (ref, { { delay, 0.5f } });

        for (int b = 0; b < 24; ++b)
        {
            run (c, mic, ref, (size_t) (b * block), (size_t) ((b + 1) * block));
            if (delay == 0 && b == 9)
            {
                EXPECT_NEAR (c.outputGain, 1.0f - std::pow (0.9f, 10.0f), 1e-5f);
            }
        }

        EXPECT_LT (power (c.error.data(), block), 1e-9 * power (c.input.data(), block));
    }
}

// The removed share is the estimate times amount times the applied share, formed in that order.
// A silent microphone makes the error block the negated estimate, so the output can be checked
// to the bit.
TEST (SatelliteCanceller, RemovesEstimateTimesAmountTimesAppliedShare)
{
    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 0.7f;
    c.stepSize = 0.0f;
    c.holdOnOnsets = false;
    setSingleTap (c, 37, 0.45f);

    const auto ref = whiteNoise (block, 0.3f, 10);
    const std::vector<float> mic ((size_t) block, 0.0f);
    run (c, mic, ref, 0, block - 1);
    const float applied = 0.8f;
    c.outputGain = applied;
    run (c, mic, ref, block - 1, block);

    int compared = 0;
    for (int n = 0; n < block; ++n)
    {
        const float est = -c.error[(size_t) n];
        compared += est != 0.0f;
        ASSERT_EQ (c.output[(size_t) n], 0.0f - est * c.amount * applied) << n;
    }
    EXPECT_GT (compared, block / 2);
}

struct PassCase
{
    const char* name;
    float amountAfterLearning;
    bool silentReference;
};

// With amount 0, or with nothing to cancel against, the microphone comes out exactly one block late
// and what was learnt stays as it was.
TEST (SatelliteCanceller, PassesMicrophoneOneBlockLate)
{
    const PassCase cases[] = { { "amount 0 after learning", 0.0f, false },
                               { "silent reference", 1.0f, true } };

    for (const auto& pc : cases)
    {
        SCOPED_TRACE (pc.name);
        const int learn = 200 * block;
        const int length = learn + 100 * block;
        auto ref = whiteNoise (length, 0.2f, 3);
        if (pc.silentReference)
            std::fill (ref.begin(), ref.end(), 0.0f);
        auto mic = throughTaps (ref, { { 40, 0.7f } });
        const auto local = whiteNoise (length, 0.05f, 4);
        for (size_t n = 0; n < mic.size(); ++n)
            mic[n] += local[n];

        SatelliteCanceller c;
        c.prepare (rate);
        c.amount = 1.0f;
        run (c, mic, ref, 0, (size_t) learn);
        const auto learnt = c.weights;
        if (! pc.silentReference)
        {
            ASSERT_FALSE (allZero (learnt));
        }

        c.amount = pc.amountAfterLearning;
        const auto out = run (c, mic, ref, (size_t) learn);

        for (size_t n = (size_t) (learn + block); n < (size_t) length; ++n)
            ASSERT_EQ (out[n], mic[n - block]) << "at " << n;
        EXPECT_EQ (c.weights, learnt);
    }
}

TEST (SatelliteCanceller, NonFiniteReferenceCountsAsSilence)
{
    const int length = (int) rate;
    const int burst = length / 2, burstLength = 700;
    auto ref = whiteNoise (length, 0.2f, 5);
    const auto mic = throughTaps (ref, { { 60, 0.5f } });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < burstLength; ++i)
        ref[(size_t) (burst + i)] = i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);

    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    c.holdOnOnsets = false;
    setSingleTap (c, 60, 0.5f);
    const auto out = run (c, mic, ref);

    EXPECT_TRUE (allFinite (out));
    EXPECT_TRUE (allFinite (c.weights));
    EXPECT_TRUE (allFinite (c.history));

    // The burst was silence, not a failure: what was learnt survives it and keeps cancelling.
    const size_t from = (size_t) (burst + burstLength + 4 * block), to = from + 20 * block;
    EXPECT_LT (power (out.data() + from, to - from), 0.01 * power (mic.data() + from - block, to - from));
}

// A broken microphone sample that passed while amount was 0 stays out of the next block's coherence,
// so switching back on neither poisons nor resets what was learnt.
TEST (SatelliteCanceller, BrokenMicrophoneSampleWhilePassingLeavesNoTrace)
{
    const int length = 60 * block;
    const auto ref = whiteNoise (length, 0.2f, 9);
    auto mic = throughTaps (ref, { { 60, 0.5f } });
    const auto local = whiteNoise (length, 0.02f, 12);
    for (size_t n = 0; n < mic.size(); ++n)
        mic[n] += local[n];
    mic[(size_t) (30 * block + 200)] = std::numeric_limits<float>::quiet_NaN();

    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    c.holdOnOnsets = false;
    setSingleTap (c, 60, 0.5f);
    run (c, mic, ref, 0, 30 * block);
    c.amount = 0.0f;
    run (c, mic, ref, 30 * block, 31 * block);
    c.amount = 1.0f;
    const auto out = run (c, mic, ref, 31 * block);

    EXPECT_TRUE (allFinite (c.weights));
    EXPECT_FALSE (allZero (c.weights));
    EXPECT_GT (c.outputGain, 0.9f);
    const size_t from = 40 * block, to = (size_t) length;
    EXPECT_LT (power (out.data() + from, to - from), 0.05 * power (mic.data() + from - block, to - from));
}

TEST (SatelliteCanceller, BrokenEstimateOutputsDelayedInputAndStartsOver)
{
    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    c.holdOnOnsets = false;
    const auto ref = whiteNoise (3 * block, 0.2f, 6);
    const auto mic = throughTaps (ref, { { 10, 0.5f } });

    run (c, mic, ref, 0, block);
    c.outputGain = 1.0f;
    c.weights[100] = std::numeric_limits<float>::quiet_NaN();
    run (c, mic, ref, block, 2 * block);
    EXPECT_TRUE (allZero (c.weights));
    EXPECT_EQ (c.outputGain, 0.0f);

    const auto out = run (c, mic, ref, 2 * block, 3 * block);
    for (int n = 2 * block; n < 3 * block; ++n)
        ASSERT_EQ (out[(size_t) n], mic[(size_t) (n - block)]);
}

// Divergence and a non-finite microphone both start the canceller over, but the block computed
// when that happens still comes out (it is not replaced by silence).
TEST (SatelliteCanceller, ResetKeepsTheBlockJustComputed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (bool nonFiniteMic : { false, true })
    {
        SCOPED_TRACE (nonFiniteMic);
        SatelliteCanceller c;
        c.prepare (rate);
        c.amount = 1.0f;
        c.holdOnOnsets = false;
        const auto ref = whiteNoise (2 * block, 0.2f, 7);
        auto mic = ref;
        if (nonFiniteMic)
            mic[5] = nan;
        else
            setSingleTap (c, 0, 3.0f); // error = -2 x microphone: more than twice its power

        run (c, mic, ref, 0, block);
        EXPECT_TRUE (allZero (c.weights));
        EXPECT_TRUE (allZero (c.history));
        EXPECT_EQ (c.outputGain, 0.0f);
        EXPECT_EQ (c.errorPower, 0.0f);

        const auto out = run (c, mic, ref, block, 2 * block);
        for (int n = block; n < 2 * block; ++n)
        {
            if (n - block != 5 || ! nonFiniteMic)
            {
                ASSERT_EQ (out[(size_t) n], mic[(size_t) (n - block)]) << "at " << n;
            }
            else
            {
                ASSERT_EQ (out[(size_t) n], 0.0f) << "a broken microphone sample leaves as silence";
            }
        }
    }
}

TEST (SatelliteCanceller, OwnHitHoldsAdaptationButKeepsCancelling)
{
    const int learn = 200 * block;
    const int length = learn + 40 * block;
    const auto ref = whiteNoise (length, 0.1f, 8);
    const auto bleed = throughTaps (ref, { { 30, 0.5f } });
    auto mic = bleed;
    // One sharp local hit at the start of a block.
    for (int i = 0; i < 2000; ++i)
        mic[(size_t) (learn + i)] += 0.9f * std::exp (-(float) i / 300.0f) * (i % 2 == 0 ? 1.0f : -1.0f);

    SatelliteCanceller c;
    c.prepare (rate);
    c.amount = 1.0f;
    setSingleTap (c, 30, 0.5f);
    run (c, mic, ref, 0, (size_t) learn);
    ASSERT_EQ (c.holdCount, 0);
    ASSERT_GT (c.outputGain, 0.99f);
    const auto learnt = c.weights;

    // 0.12 s is 22.5 blocks: frozen for 22 blocks at least.
    const auto out = run (c, mic, ref, (size_t) learn, (size_t) (learn + 22 * block));
    EXPECT_EQ (c.weights, learnt);
    EXPECT_GT (c.holdCount, 0);

    // The estimate is still applied while holding.
    std::vector<float> residual;
    for (int n = learn + block; n < learn + 22 * block; ++n)
        residual.push_back (out[(size_t) n] - mic[(size_t) (n - block)] + bleed[(size_t) (n - block)]);
    EXPECT_LT (power (residual.data(), residual.size()), 1e-4 * power (bleed.data() + learn, 21 * block));

    run (c, mic, ref, (size_t) (learn + 22 * block));
    EXPECT_EQ (c.holdCount, 0);
    EXPECT_NE (c.weights, learnt);
}

//==============================================================================
TEST (ListenMonitor, RampsOverTwelveMillisecondsFloored)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        const int steps = (int) std::floor (0.012 * fs);
        const int n = steps + 10;
        ListenMonitor lm;
        lm.prepare (fs);
        lm.setMode (1, true);

        juce::AudioBuffer<float> out (2, n);
        out.clear();
        std::vector<float> sat ((size_t) n, 1.0f), bleed ((size_t) n, 0.0f);
        const float* bleedPtrs[] = { bleed.data(), bleed.data() };
        lm.process (out, sat.data(), bleedPtrs, 2, n);

        EXPECT_FALSE (out.hasBeenCleared());
        EXPECT_LT (out.getSample (1, steps - 2), 1.0f);
        EXPECT_EQ (out.getSample (1, steps - 1), 1.0f);
        EXPECT_NEAR (out.getSample (0, 0), 1.0f / (float) steps, 1e-6f);
    }
}

TEST (ListenMonitor, CrossfadesSatToBleedAndStaysOffWhileReceiverIsOff)
{
    const double fs = 44100.0;
    const int steps = (int) std::floor (0.012 * fs);
    const int n = 2 * steps;
    std::vector<float> sat ((size_t) n, 2.0f), bleed0 ((size_t) n, 3.0f), bleed1 ((size_t) n, 5.0f);
    const float* bleedPtrs[] = { bleed0.data(), bleed1.data() };
    juce::AudioBuffer<float> out (2, n);

    ListenMonitor lm;
    lm.prepare (fs);

    // "Sat" while the receiver is off: untouched.
    lm.setMode (1, false);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 1.0f, n);
    lm.process (out, sat.data(), bleedPtrs, 2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (out.getSample (c, i), 1.0f);

    // Fully on "Sat", then over to "Bleed".
    lm.setMode (1, true);
    lm.process (out, sat.data(), bleedPtrs, 2, n);
    lm.setMode (2, true);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 1.0f, n);
    lm.process (out, sat.data(), bleedPtrs, 2, n);

    for (int i = 0; i < n; ++i)
    {
        const float m = std::min (1.0f, (float) (i + 1) / (float) steps);
        const float h = 1.0f - m;
        const float normal = std::max (0.0f, 1.0f - h - m);
        ASSERT_NEAR (out.getSample (0, i), 3.0f * m + normal + 2.0f * h, 1e-4f) << i;
        ASSERT_NEAR (out.getSample (1, i), 5.0f * m + normal + 2.0f * h, 1e-4f) << i;
    }
    EXPECT_EQ (out.getSample (1, n - 1), 5.0f);

    // Back to "Off": the normal output returns over the same length.
    lm.setMode (0, true);
    lm.process (out, sat.data(), bleedPtrs, 0, steps);
    EXPECT_EQ (lm.bleedRamp.getCurrentValue(), 0.0f);
}
