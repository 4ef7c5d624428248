/*
 * Checks RoomReverb: delay-line lengths for each rate and side, when the first output follows an
 * impulse, pre-delay clamping, different sides from mono input, decay to silence, stability at low
 * rates, reset, and whether processBlock gives the same bits as the per-sample process. The helper
 * firstArrival feeds an impulse and counts the samples until the first non-zero output. The helper
 * shortestPath adds up the length of the last line in every stage. The tests read the public lines
 * and preDelay members directly to learn buffer sizes and delays.
 */
#include "engine/dsp/RoomReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // Index of the first non-zero output of an impulse on one side, or -1.
    int firstArrival (RoomReverb& room, int side, int maxSamples)
    {
        // Each n calls process on the same room and side, so the caller must reset the room first
        // or earlier input will show up here.
        for (int n = 0; n < maxSamples; ++n)
            if (room.process (side, n == 0 ? 1.0f : 0.0f) != 0.0f)
                return n;
        return -1;
    }

    // Sums the length of the last line in every stage, which the expected tables show to be each
    // stage's shortest. At 44.1 kHz on side 0 that gives 126 + 175 + 607 = 908 samples.
    int shortestPath (double fs, int side)
    {
        int sum = 0;
        for (int stage = 0; stage < RoomReverb::numStages; ++stage)
            sum += RoomReverb::lineLength (fs, side, stage, RoomReverb::numLines - 1);
        return sum;
    }
}

TEST (RoomReverb, LineLengthsFollowRateAndSide)
{
    // expected is indexed by stage, then line. Side 1 lines are slightly longer than side 0's
    // (1343 against 1295). The 48 kHz lengths are the 44.1 kHz ones scaled by the rate: 1295 ×
    // 48000 / 44100 ≈ 1409.
    struct Case { double fs; int side; int expected[3][4]; };
    const Case cases[] = {
        { 44100.0, 0, { { 1295, 693, 326, 126 }, { 1824, 1105, 438, 175 }, { 2891, 1602, 862, 607 } } },
        { 44100.0, 1, { { 1343, 718, 338, 130 }, { 1892, 1146, 454, 182 }, { 2998, 1662, 894, 629 } } },
        { 48000.0, 0, { { 1409, 754, 355, 137 }, { 1986, 1203, 477, 191 }, { 3146, 1744, 938, 661 } } },
    };

    for (const auto& c : cases)
    {
        RoomReverb room;
        room.prepare (c.fs);
        for (int stage = 0; stage < 3; ++stage)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ ((int) room.lines[c.side][stage][j].samples.size(), c.expected[stage][j])
                    << c.fs << " side " << c.side << " stage " << stage << " line " << j;
    }

    RoomReverb room;
    room.prepare (48000.0);
    // Two sizes are checked: 7202 for side 0 at 48 kHz, and 28802 for side 1 at 192 kHz after
    // re-preparing. The 192 kHz buffer is four times larger, less the 2-sample excess.
    EXPECT_EQ (room.preDelay[0].samples.size(), 7202u);
    room.prepare (192000.0);
    EXPECT_EQ (room.preDelay[1].samples.size(), 28802u);
}

// The impulse passes the input filters at once and then the shortest line of each stage in series;
// every line delays by exactly its length.
TEST (RoomReverb, ImpulseArrivesAfterPreDelayAndShortestLines)
{
    struct Case { double fs; int requestedPreDelay; };
    // The cases cover zero, a negative request that is clamped to 0, 441 samples, and 1 << 20,
    // which lies beyond the buffer and is clamped to its size minus 1.
    const Case cases[] = { { 44100.0, 0 }, { 44100.0, -5 }, { 44100.0, 441 }, { 48000.0, 1 << 20 } };

    for (const auto& c : cases)
    {
        RoomReverb room;
        room.setSustain (1.0f);
        room.prepare (c.fs);
        room.setDamping (100.0f);
        room.setPreDelay (c.requestedPreDelay);

        // The expected pre-delay follows the same clamp: negative values go to 0, and anything
        // past the buffer's last index is pulled down to that index.
        const int maxPre = (int) room.preDelay[0].samples.size() - 1;
        const int pre = c.requestedPreDelay < 0 ? 0 : std::min (c.requestedPreDelay, maxPre);
        EXPECT_EQ (room.preDelay[0].delaySamples, pre);

        for (int side = 0; side < 2; ++side)
        {
            // Each side gets a reset, so the impulse sent on the other side leaves no trace.
            room.reset();
            EXPECT_EQ (firstArrival (room, side, 20000), pre + shortestPath (c.fs, side))
                << "fs " << c.fs << " pre " << c.requestedPreDelay << " side " << side;
        }
    }

    EXPECT_EQ (shortestPath (44100.0, 0), 126 + 175 + 607);
}

TEST (RoomReverb, PreDelayKeptWithinBufferWhenRateDrops)
{
    // 14000 samples fit the 96 kHz buffer. Re-preparing at 44.1 kHz must pull the delay down to
    // the new buffer's last index, and the impulse must then arrive on that clamped delay.
    RoomReverb room;
    room.prepare (96000.0);
    room.setPreDelay (14000);
    room.prepare (44100.0);
    EXPECT_EQ (room.preDelay[0].delaySamples, (int) room.preDelay[0].samples.size() - 1);
    EXPECT_EQ (firstArrival (room, 0, 20000), room.preDelay[0].delaySamples + shortestPath (44100.0, 0));
}

TEST (RoomReverb, MonoInputGivesDifferentSides)
{
    RoomReverb room;
    room.prepare (48000.0);
    room.setSustain (0.5f);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    // The normalised cross-correlation is sumLR / sqrt(sumL × sumR). Below 0.5 means the sides
    // differ even though both are fed identical input.
    double sumL = 0.0, sumR = 0.0, sumLR = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        // The input is 0.1 s of noise followed by 0.9 s of tail, and each sample goes to both
        // sides.
        const float x = n < 4800 ? dist (rng) : 0.0f;
        const double l = room.process (0, x);
        const double r = room.process (1, x);
        sumL += l * l;
        sumR += r * r;
        sumLR += l * r;
    }

    ASSERT_GT (sumL, 0.0);
    ASSERT_GT (sumR, 0.0);
    EXPECT_LT (std::abs (sumLR) / std::sqrt (sumL * sumR), 0.5);
}

// Full sustain, full-scale noise: the tail must die away completely, not hang on rounding noise.
TEST (RoomReverb, LoudNoiseTailDecaysBelowMinus120dB)
{
    // Denormals are flushed twice over: by the FPU mode for this scope, and by a call to
    // flushDenormals every 512 samples.
    juce::ScopedNoDenormals noDenormals;
    const double fs = 48000.0;
    RoomReverb room;
    room.prepare (fs);
    room.setSustain (1.0f);
    room.setDamping (120.0f);
    room.setPreDelay (0);

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    // The input is 5 s of full-scale noise followed by 20 s of silence. Only the final second must
    // peak below 1e-6, which is -120 dB.
    const int loud = (int) (5 * fs);
    const int total = loud + (int) (20 * fs);
    float peakDuringNoise = 0.0f;
    float peakLastSecond = 0.0f;
    bool allFinite = true;

    for (int n = 0; n < total; ++n)
    {
        const float x = n < loud ? dist (rng) : 0.0f;
        for (int side = 0; side < 2; ++side)
        {
            const float y = room.process (side, x);
            allFinite = allFinite && std::isfinite (y);
            if (n < loud)
                peakDuringNoise = std::max (peakDuringNoise, std::abs (y));
            else if (n >= total - (int) fs)
                peakLastSecond = std::max (peakLastSecond, std::abs (y));
        }
        // The test n & 511 == 0 is true once every 512 samples.
        if ((n & 511) == 0)
            room.flushDenormals();
    }

    EXPECT_TRUE (allFinite);
    EXPECT_GT (peakDuringNoise, 0.05f);
    EXPECT_LT (peakLastSecond, 1.0e-6f);
}

// At low rates the input smoother's coefficient would pass 1 (and from 2 on grow without bound).
TEST (RoomReverb, StaysBoundedAtLowSampleRates)
{
    for (const double fs : { 8000.0, 16000.0, 32000.0 })
    {
        SCOPED_TRACE (fs);
        RoomReverb room;
        room.prepare (fs);
        room.setSustain (1.0f);
        room.setPreDelay (0);

        std::mt19937 rng (5);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        float peak = 0.0f;
        // One second of full-scale noise is followed by two seconds of silence. The peak must stay
        // finite and below 10.
        for (int n = 0; n < (int) (3 * fs); ++n)
            for (int side = 0; side < 2; ++side)
                peak = std::max (peak, std::abs (room.process (side, n < (int) fs ? dist (rng) : 0.0f)));

        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LT (peak, 10.0f);
    }
}

TEST (RoomReverb, ResetSilencesTheRoom)
{
    RoomReverb room;
    room.prepare (44100.0);
    // 100 samples at 0.7 are followed by a ringing tail. After reset, 10000 samples on both sides
    // must be exact zeros.
    for (int n = 0; n < 4000; ++n)
        for (int side = 0; side < 2; ++side)
            room.process (side, n < 100 ? 0.7f : 0.0f);

    room.reset();
    for (int n = 0; n < 10000; ++n)
        for (int side = 0; side < 2; ++side)
            ASSERT_EQ (room.process (side, 0.0f), 0.0f) << n;
}

// The block form runs the lines over whole chunks and the curves as vectors: it must give the
// per-sample form's bits, whatever the call sizes (across chunk and line boundaries), at short
// lines (low rates), with hot input (curve inputs beyond the table) and through decaying tails.
TEST (RoomReverb, BlockFormMatchesPerSampleBitForBit)
{
    struct Case { double fs; int preDelay; float sustain; float level; };
    // Level 40 drives the curves beyond their table, and 16 kHz makes the lines short. The
    // pre-delays of 0, 300 and 3 move where the chunks split.
    const Case cases[] = { { 48000.0, 0, 0.5f, 0.5f }, { 44100.0, 300, 1.0f, 40.0f }, { 16000.0, 3, 0.2f, 1.0f } };

    for (const auto& c : cases)
    {
        RoomReverb perSample, block;
        for (auto* room : { &perSample, &block })
        {
            // Both rooms get the same calls in the same order, so they start in identical states.
            room->setSustain (c.sustain);
            room->prepare (c.fs);
            room->setPreDelay (c.preDelay);
        }

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> dist (-c.level, c.level);
        // Random call sizes from 1 to 700 make the calls cross chunk and line boundaries at
        // varying points.
        std::uniform_int_distribution<int> size (1, 700);
        const int total = (int) c.fs * 3;
        std::vector<float> x ((size_t) total), expected[2], actual[2];
        for (int n = 0; n < total; ++n)
            x[(size_t) n] = (n % 12000) < 300 ? dist (rng) : 0.0f;

        for (int side = 0; side < 2; ++side)
        {
            expected[side].resize ((size_t) total);
            for (int n = 0; n < total; ++n)
                expected[side][(size_t) n] = perSample.process (side, x[(size_t) n]);

            actual[side] = x; // the right side runs in place
            for (int start = 0; start < total;)
            {
                const int n = std::min (size (rng), total - start);
                float* out = actual[side].data() + start;
                // Side 0 reads from x and writes to a separate buffer, while side 1 passes the
                // same pointer as both input and output.
                block.processBlock (side, side == 1 ? out : x.data() + start, out, n);
                start += n;
            }
            // memcmp compares the raw bits, so even a sign difference on zero counts as a
            // mismatch.
            ASSERT_EQ (std::memcmp (expected[side].data(), actual[side].data(), sizeof (float) * (size_t) total), 0)
                << "fs " << c.fs << " side " << side;
        }
    }
}
