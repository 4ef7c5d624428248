#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Keepers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (DelayLine, ReturnsTheSamplePushedDelayCallsEarlier)
{
    for (int d : { 0, 1, 5, 63 })
    {
        DelayLine line;
        line.prepare (64, d);
        for (int i = 0; i < 300; ++i)
        {
            const float got = line.push ((float) (i + 1));
            ASSERT_EQ (got, i < d ? 0.0f : (float) (i + 1 - d)) << "delay " << d << " call " << i;
        }
    }
}

TEST (DelayLine, DelayIsClampedToTheLength)
{
    DelayLine line;
    line.prepare (8, 3);
    line.setDelay (100);
    EXPECT_EQ (line.delay, 7);
    line.prepare (4, 10);  // grows to hold the delay
    EXPECT_GE ((int) line.buffer.size(), 12);
    EXPECT_EQ (line.delay, 10);
}

TEST (DelayLine, RunsMatchSampleBySamplePushes)
{
    // In place and into another buffer, across the wrap, with no delay, and unprepared.
    for (const int wanted : { 0, 5, 37 })
        for (const bool inPlace : { true, false })
        {
            DelayLine runs, samples;
            if (wanted > 0)
            {
                runs.prepare (wanted + 2, wanted);
                samples.prepare (wanted + 2, wanted);
            }
            std::vector<float> x (500), y (500), expected (500);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = std::sin (0.37f * (float) i) + (float) i;
            for (size_t i = 0; i < x.size(); ++i)
                expected[i] = samples.push (x[i]);
            for (int start = 0, length = 1; start < 500; start += length, length = length % 23 + 3)
            {
                const int count = std::min (500 - start, length);
                runs.pushRun (x.data() + start, (inPlace ? x.data() : y.data()) + start, count);
            }
            EXPECT_EQ (inPlace ? x : y, expected) << wanted;
        }
}

// The same samples as a delay line pushed sample by sample, for blocks of every length up to the
// prepared one, across the wrap, with delays shorter and longer than a block, and none.
TEST (BlockDelay, GivesTheSamplesOfASampleBySampleDelay)
{
    for (const int wanted : { 0, 1, 23, 64, 864 })
    {
        BlockDelay blocks;
        DelayLine samples;
        blocks.prepare (wanted, 64);
        samples.prepare (wanted + 2, wanted);

        std::vector<float> x (5000), expected (5000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin (0.37f * (float) i) + (float) i;
        for (size_t i = 0; i < x.size(); ++i)
            expected[i] = samples.push (x[i]);

        for (int start = 0, length = 1; start < 5000; start += length, length = length % 64 + 1)
            blocks.process (x.data() + start, std::min (5000 - start, length));
        EXPECT_EQ (x, expected) << wanted;
    }
}

TEST (LevelKeeper, TargetsOneOnSilenceAndKeepsItsLimits)
{
    LevelKeeper keeper;
    keeper.prepare (48000.0);
    for (int i = 0; i < 48000; ++i)
        keeper.step (0.5f, 0.0f);
    EXPECT_NEAR (keeper.gain, 1.0f, 1e-6f);

    struct Case { float pre, post, minGain, maxGain, want; };
    const Case cases[] = {
        { 0.5f, 0.25f, 1.0f, 4.0f, 2.0f },   // section halved the level: made up
        { 0.5f, 0.05f, 1.0f, 4.0f, 4.0f },   // capped at maxGain
        { 0.1f, 0.5f, 1.0f, 4.0f, 1.0f },    // raised to minGain
        { 0.1f, 0.5f, 0.1f, 4.0f, 0.2f },    // Channel keepers may cut
    };
    for (const auto& c : cases)
    {
        LevelKeeper k;
        k.prepare (48000.0);
        k.minGain = c.minGain;
        k.maxGain = c.maxGain;
        float g = 0.0f;
        for (int i = 0; i < 48000 * 6; ++i)
            g = k.step (c.pre, c.post);
        EXPECT_NEAR (g, c.want, 2e-3f * c.want) << c.pre << " " << c.post;
    }

    LevelKeeper k;
    k.prepare (48000.0);
    const float before = k.gain;
    const float g = k.step (1.0f, 0.25f);
    // One step moves the gain towards the target by the smoothing coefficient only.
    EXPECT_NEAR (g, (before - 4.0f) * k.gainSmoothing + 4.0f, 1e-6f);
}

TEST (RoomGate, HoldsExactlyItsLengthThenCloses)
{
    RoomGate gate;
    gate.prepare (48000.0);
    gate.setHold (1.0f);
    EXPECT_EQ (gate.holdLength, 48);
    EXPECT_FALSE (gate.enabled);
    gate.setHold (120.0f);
    EXPECT_EQ (gate.holdLength, 5760);
    EXPECT_TRUE (gate.enabled);

    for (int h : { 1, 2, 5 })
    {
        gate.reset();
        gate.holdLength = h;
        gate.slowEnv = 1.0f;
        gate.fastEnv = 1.0f;
        gate.step (0.0f);  // the fast envelope still stands above 0.28 of the slow one: trigger
        ASSERT_EQ (gate.holdCounter, h);

        // The trigger step and the next h - 1 steps target 1 (gain rises); the step in which the
        // counter reaches 0 already targets 0 (gain falls).
        int rising = 1;
        for (int i = 0; i < h + 3; ++i)
        {
            gate.fastEnv = 0.0f;  // no further trigger
            const float before = gate.gain;
            if (gate.step (0.0f) > before)
            {
                ++rising;
            }
        }
        EXPECT_EQ (rising, h) << "hold " << h;
        EXPECT_EQ (gate.holdCounter, 0);
    }
}

TEST (RoomGate, NeverTriggersOnANearSilentSlowEnvelope)
{
    RoomGate gate;
    gate.prepare (48000.0);
    gate.holdLength = 100;
    for (int i = 0; i < 1000; ++i)
        gate.step (1.0e-9f);
    EXPECT_LE (gate.slowEnv, 1.0e-6f);
    EXPECT_EQ (gate.holdCounter, 0);
    EXPECT_EQ (gate.gain, 0.0f);
}
