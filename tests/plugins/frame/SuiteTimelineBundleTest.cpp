// The suite meets on the host's timeline whichever instant the host labels a block with: the time
// of its input, or the time at which its output is heard (its input then lying its latency later).
// The built bundles in one process, under both.

#include "tests/host/LinkedSession.h"
#include "tests/host/NeutralSettings.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace bundletest;

namespace
{
constexpr double sampleRate = LinkedSession::sampleRate;

// Host blocks of changing length, each at most the prepared size.
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

using neutral::with;

const Settings hihatNeutral = with (neutral::hihat, { { "syncOn", 0.0f } });
const Settings tomNeutral = with (neutral::tom, { { "syncOn", 0.0f } });
const Settings snareNeutral = with (neutral::snare, { { "syncOn", 1.0f } });

juce::AudioBuffer<float> bothSides (const std::vector<float>& x)
{
    juce::AudioBuffer<float> buffer (2, (int) x.size());
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, x.data(), (int) x.size());
    return buffer;
}

const char* nameOf (const ::testing::TestParamInfo<HostTime>& info)
{
    return info.param == HostTime::input ? "InputTime" : "OutputTime";
}
} // namespace

// Every bundle that meets the others on the link reports one latency at each sample rate and block
// size, which no switch moves: the hat's path, the longest, which the others pad theirs to.
TEST (SuiteLatency, EveryLinkedBundleReportsOneLatencyAtEveryRateAndBlock)
{
    struct Case { double rate; int block; int latency; };
    const Case cases[] = { { 44100.0, 64, 88 + 1024 + 309 + 1024 }, { 48000.0, 512, 2480 }, { 48000.0, 1024, 2480 },
                           { 48000.0, 2048, 96 + 2048 + 336 + 1024 }, { 88200.0, 512, 176 + 1024 + 617 + 2048 },
                           { 96000.0, 4096, 192 + 4096 + 672 + 2048 }, { 192000.0, 512, 384 + 1024 + 1344 + 4096 } };

    for (const auto* target : { "HalvoTom", "HalvoKick", "HalvoSnare", "HalvoBottom", "HalvoHihat", "HalvoOverhead" })
    {
        SCOPED_TRACE (target);
        auto host = loadPrepared (target);
        ASSERT_NE (host, nullptr);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.block));
            ASSERT_TRUE (host->prepare (c.rate, c.block));
            EXPECT_EQ (host->getLatency(), c.latency);
        }
    }
}

class SuiteUnderHostTime : public ::testing::TestWithParam<HostTime>
{
protected:
    void SetUp() override { ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment"; }
};

// A hi-hat microphone transmits on satellite slot 3; a tom microphone hears the hat 131 samples
// later and a reflection 880 samples later. With the tom's canceller listening on slot 3, what is left of
// that bleed lies at least 10 dB below what it is with the canceller off.
TEST_P (SuiteUnderHostTime, AReceiverTakesATransmittersBleedOut)
{
    const int length = (int) (6.0 * sampleRate);
    const auto hat = noise (length, 57, 0.4f);
    std::vector<float> bleed ((size_t) length, 0.0f);
    for (int i = 0; i < length; ++i)
        bleed[(size_t) i] = (i >= 131 ? 0.5f * hat[(size_t) (i - 131)] : 0.0f) + (i >= 880 ? -0.2f * hat[(size_t) (i - 880)] : 0.0f);

    const float slot3 = 2.0f / 7.0f;
    const auto residual = [&] (bool cancellerOn)
    {
        LinkedSession session (GetParam());
        auto hihat = session.load ("HalvoHihat", with (hihatNeutral, { { "satOn", 1.0f }, { "satSlot", slot3 } }));
        auto tom = session.load ("HalvoTom", with (tomNeutral, { { "satOn", cancellerOn ? 1.0f : 0.0f }, { "satSlot", slot3 } }));
        if (hihat == nullptr || tom == nullptr)
            return -1.0;

        auto hats = bothSides (hat), toms = bothSides (bleed);
        play (*tom, toms, hostBlocks, alongside (*hihat, hats), {});
        return energyOf (toms, length - (int) sampleRate, length);
    };

    const double off = residual (false), on = residual (true);
    ASSERT_GT (off, 0.0);
    ASSERT_GE (on, 0.0);
    EXPECT_GE (10.0 * std::log10 (off / std::max (on, 1.0e-30)), 10.0);
}

// A snare hub and a hi-hat whose microphone holds a steady tone: with every latency compensated,
// the tone starts to dip on each snare hit as the duck's 6 ms lookahead has it, just before the hit.
TEST_P (SuiteUnderHostTime, AHubsHitsDuckAFollowerWhereTheHitsAre)
{
    const int length = (int) (2.6 * sampleRate);
    LinkedSession session (GetParam());
    auto snare = session.load ("HalvoSnare", snareNeutral);
    auto hihat = session.load ("HalvoHihat", with (hihatNeutral, { { "satOn", 0.0f }, { "duckOn", 1.0f } }));
    ASSERT_TRUE (snare != nullptr && hihat != nullptr);

    auto snares = bothSides (snareTrack (length, 61, 0.0f)), hats = bothSides (sine (length, 1000.0, 0.25f));
    play (*hihat, hats, hostBlocks, alongside (*snare, snares), {});

    // The tone's level per period of 48 samples, in dB against the input, at compensated time t.
    const int latency = hihat->getLatency();
    const auto levelAt = [&] (int t)
    {
        float m = 0.0f;
        for (int i = t + latency; i < t + latency + 48; ++i)
            m = std::max (m, std::abs (hats.getSample (0, i)));
        return (double) juce::Decibels::gainToDecibels (m / 0.25f, -240.0f);
    };

    int hits = 0;
    for (const int hit : snareHitStarts (length))
    {
        if (hit + latency + 12000 > length)
            break;
        SCOPED_TRACE ("hit at " + juce::String (hit));
        ++hits;

        int dipStart = -1;
        for (int t = hit - (int) (0.02 * sampleRate); t < hit + (int) (0.02 * sampleRate) && dipStart < 0; t += 8)
            if (levelAt (t) < -1.0)
                dipStart = t;

        ASSERT_GE (dipStart, 0) << "no dip within 20 ms of the hit";
        EXPECT_GE (dipStart - hit, -(int) (0.007 * sampleRate));
        EXPECT_LE (dipStart - hit, 0);
    }
    EXPECT_GE (hits, 2);
}

INSTANTIATE_TEST_SUITE_P (Hosts, SuiteUnderHostTime, ::testing::Values (HostTime::input, HostTime::output), nameOf);
