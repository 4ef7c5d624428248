// The built hi-hat/cymbal bundle meets the rest of the suite through the link segment: this test
// process plays the snare hub with the engine's own sync engine, an overhead/room bundle in the
// same process competes for channel 4, and the test reads the hat's satellite slot directly.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"
#include "tests/host/BundleTestSupport.h"

#include "engine/link/LinkSegment.h"
#include "engine/link/SyncEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace bundletest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int readDelay = 1024;   // every reader's read-behind at this block size
constexpr int maxLag = 336;       // the hat's largest alignment, 7 ms
constexpr int duckOffset = 288;   // the snare is read 6 ms ahead
constexpr int tamerFrame = 1024;
constexpr int lookahead = 96;
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

juce::AudioBuffer<float> bothSides (const std::vector<float>& x)
{
    juce::AudioBuffer<float> buffer (2, (int) x.size());
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, x.data(), (int) x.size());
    return buffer;
}

double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

std::string slotName (int slot)
{
    char name[SatelliteSlot::nameBytes];
    readSatelliteName (slot, name);
    return name;
}

void clearName (int slot)
{
    std::memset (linkLayout().slots[slot].name, 0, SatelliteSlot::nameBytes);
}

// Pumps the message loop until the slot holds the name, for at most a second; returns the time it took.
double waitForName (int slot, const std::string& expected)
{
    const auto since = juce::Time::getMillisecondCounterHiRes();
    while (slotName (slot) != expected && juce::Time::getMillisecondCounterHiRes() - since < 1000.0)
        BundleHost::pumpMessages (5);
    return juce::Time::getMillisecondCounterHiRes() - since;
}
} // namespace

class HihatLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment";
        hihat = load ("HalvoHihat");
        ASSERT_NE (hihat, nullptr);
        timelineStart = freshTimelineStretch();
    }

    static std::unique_ptr<BundleHost> load (const char* target) { return loadPrepared (target, sampleRate, preparedBlock); }

    static void set (BundleHost& host, const char* id, float normalisedValue)
    {
        ASSERT_TRUE (host.setParameter (id, normalisedValue)) << id;
    }

    // Every module that has a switch off but the duck, and the tamer at rest: what comes out is the
    // input at the latency, times the duck.
    void neutralHihat()
    {
        for (const auto* id : { "eqOn", "glueOn", "transOn", "limOn", "syncOn", "nevadaOn" })
            set (*hihat, id, 0.0f);
        hihat->flushParameters();
        ASSERT_TRUE (hihat->prepare (sampleRate, preparedBlock));
    }

    std::unique_ptr<BundleHost> hihat;
    juce::int64 timelineStart = 0;
};

// A snare hub, run earlier in the host's order, publishes its hits on channel 0: the hat's steady
// tone dips by about "duckSnare" (4 dB) on every hit and comes back between them. Without a hub
// it never dips.
TEST_F (HihatLink, DipsByItsDuckAmountOnEachSnareHitOfTheHubAndNotWithoutOne)
{
    neutralHihat();
    EXPECT_EQ (hihat->getLatency(), lookahead + readDelay + maxLag + tamerFrame);

    const int length = (int) (2.6 * sampleRate);
    const auto snare = snareTrack (length, 61, 0.0f);
    const auto tone = sine (length, 1000.0, 0.25f);
    const int latency = hihat->getLatency();

    // The tone's level per period of 48 samples, in dB against the input.
    const auto levelAt = [] (const juce::AudioBuffer<float>& out, int from)
    {
        float m = 0.0f;
        for (int i = from; i < from + 48; ++i)
            m = std::max (m, std::abs (out.getSample (0, i)));
        return toDb (m / 0.25);
    };
    const auto deepestDip = [&] (const juce::AudioBuffer<float>& out, int from, int to)
    {
        double deepest = 0.0;
        for (int i = from; i < to; i += 16)
            deepest = std::min (deepest, levelAt (out, i));
        return deepest;
    };

    {
        SCOPED_TRACE ("no hub");
        auto buffer = bothSides (tone);
        hihat->startTimeline (timelineStart);
        play (*hihat, buffer, hostBlocks, {}, {});
        EXPECT_GT (deepestDip (buffer, latency + 1000, length - 48), -0.05);
    }

    auto buffer = bothSides (tone);
    SyncEngine hub;
    hub.prepare (preparedBlock, readDelay, 0, true, sampleRate, SyncBand { 100.0f, 1500.0f }, 5.0f);
    const Party snarePlugin = [&] (juce::int64 pos, int start, int n)
    {
        const float* channels[] = { snare.data() + start };
        hub.process (true, pos, n, channels, 1);
    };

    hihat->startTimeline (timelineStart + 2 * length);
    play (*hihat, buffer, hostBlocks, snarePlugin, {});
    EXPECT_EQ (linkLayout().channels[0].owner.load(), hub.instanceId);

    EXPECT_NEAR (levelAt (buffer, latency + 1000), 0.0, 0.05) << "ducked before the first hit";

    // The key runs 6 ms ahead of the aligned signal, which the tamer's frame and the limiter's
    // lookahead follow.
    const int keyToOutput = readDelay + maxLag - duckOffset + tamerFrame + lookahead;
    for (const int hit : snareHitStarts (length))
    {
        SCOPED_TRACE ("hit at " + juce::String (hit));
        const int from = hit + keyToOutput - 48;
        if (from + 12000 > length)
            break;

        EXPECT_GT (levelAt (buffer, hit + keyToOutput - 96), -0.5) << "ducked before the hit";
        EXPECT_NEAR (deepestDip (buffer, from, from + 12000), -4.0, 0.4);
    }
}

// The overhead/room and the hat both publish on channel 4. Whichever claims it first keeps it
// while it keeps writing, even when the other writes after it in every host cycle; the other's
// writes are refused.
TEST_F (HihatLink, OfAnOverheadAndAHatTheFirstToClaimChannelFourKeepsIt)
{
    const int length = 20000;
    const auto hatSignal = noise (length, 81, 0.5f), overheadSignal = noise (length, 82, 0.5f);
    auto& channel = linkLayout().channels[4];

    for (const bool hatFirst : { false, true })
    {
        SCOPED_TRACE (hatFirst ? "the hat claims first" : "the overhead claims first");
        auto hat = load ("HalvoHihat");
        auto overhead = load ("HalvoOverhead");
        ASSERT_TRUE (hat != nullptr && overhead != nullptr);
        ASSERT_EQ (channel.owner.load(), 0) << "channel 4 held before either played";

        auto& first = hatFirst ? *hat : *overhead;
        auto& second = hatFirst ? *overhead : *hat;
        const auto& kept = hatFirst ? hatSignal : overheadSignal;
        auto firstBuffer = bothSides (kept), secondBuffer = bothSides (hatFirst ? overheadSignal : hatSignal);

        const auto start = freshTimelineStretch();
        first.startTimeline (start);
        second.startTimeline (start);

        int32_t owner = 0;
        int wrong = 0, ownerChanges = 0;
        play (first, firstBuffer, hostBlocks, {}, [&] (juce::int64 pos, int from, int n)
        {
            if (owner == 0)
                owner = channel.owner.load();

            juce::AudioBuffer<float> view (secondBuffer.getArrayOfWritePointers(), 2, from, n);
            second.processBlock (view);

            ownerChanges += channel.owner.load() != owner;
            for (int i = 0; i < n; ++i)
                wrong += channel.ring[(size_t) ((pos + i) & SyncChannel::ringMask)].load() != kept[(size_t) (from + i)];
        });

        EXPECT_NE (owner, 0);
        EXPECT_EQ (ownerChanges, 0);
        EXPECT_EQ (wrong, 0);
        EXPECT_EQ (channel.lastWritten.load(), start + length - 1);

        // Gone, they give the channel back.
        hat.reset();
        overhead.reset();
        EXPECT_EQ (channel.owner.load(), 0);
    }
}

// With "satOn" the slot carries the average of the trimmed input channels at the host's
// positions, before any alignment; off, nothing is written, and the hat sounds exactly the same.
TEST_F (HihatLink, TransmitsItsInputWhileSatOnAndSoundsTheSameEitherWay)
{
    const int length = 30000;
    const auto left = noise (length, 91, 0.6f), right = noise (length, 92, 0.3f);
    juce::AudioBuffer<float> input (2, length);
    input.copyFrom (0, 0, left.data(), length);
    input.copyFrom (1, 0, right.data(), length);
    auto& slot = linkLayout().slots[0];

    const auto run = [&] (bool satOn, juce::int64 start)
    {
        set (*hihat, "satOn", satOn ? 1.0f : 0.0f);
        hihat->flushParameters();
        EXPECT_TRUE (hihat->prepare (sampleRate, preparedBlock));
        hihat->startTimeline (start);

        juce::AudioBuffer<float> buffer (input);
        play (*hihat, buffer, hostBlocks, {}, {});
        return buffer;
    };

    const auto countBefore = slot.writeCounter.load();
    const auto on = run (true, timelineStart);
    EXPECT_EQ (slot.present.load(), 1);
    EXPECT_EQ (slot.lastWritten.load(), timelineStart + length - 1);
    EXPECT_GE (slot.writeCounter.load() - countBefore, (juce::int64) (length / preparedBlock));

    int wrong = 0;
    for (int i = 0; i < length; ++i)
    {
        const float sent = left[(size_t) i] * 0.5f + right[(size_t) i] * 0.5f;
        wrong += slot.ring[(size_t) ((timelineStart + i) & SatelliteSlot::ringMask)].load() != sent;
    }
    EXPECT_EQ (wrong, 0);

    const auto countAfter = slot.writeCounter.load();
    const auto off = run (false, timelineStart);
    EXPECT_EQ (slot.writeCounter.load(), countAfter) << "written while off";

    int different = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            different += on.getSample (c, i) != off.getSample (c, i);
    EXPECT_EQ (different, 0);
}

// The host's track name reaches the chosen slot on the timer's next tick (every 250 ms; the bound
// leaves room for a busy machine's message loop) and follows a change of slot. With "satOn" off
// the slot stays where the hat last transmitted. Names longer than the slot's 63 bytes are cut at
// a character boundary.
TEST_F (HihatLink, TheHostsTrackNameAppearsInTheChosenSlotAndFollowsItWithinAQuarterSecond)
{
    constexpr int firstSlot = 2, nextSlot = 4, unusedSlot = 7;
    for (const int s : { 0, firstSlot, nextSlot, unusedSlot })
        clearName (s);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    const auto chooseSlot = [&] (int index)
    {
        set (*hihat, "satSlot", (float) index / 7.0f);
        hihat->processBlock (buffer); // the slot follows "satSlot" from the next block on
    };

    chooseSlot (firstSlot);
    BundleHost::pumpMessages (300);
    EXPECT_EQ (slotName (firstSlot), "") << "no name from the host, none published";
    EXPECT_EQ (slotName (0), "");

    hihat->setTrackProperties ("Hi-Hat", juce::Colours::gold, 0);
    EXPECT_LE (waitForName (firstSlot, "Hi-Hat"), 400.0);

    chooseSlot (nextSlot);
    EXPECT_LE (waitForName (nextSlot, "Hi-Hat"), 400.0);
    EXPECT_EQ (slotName (firstSlot), "Hi-Hat") << "the old slot keeps its name";

    set (*hihat, "satOn", 0.0f);
    chooseSlot (unusedSlot);
    BundleHost::pumpMessages (300);
    EXPECT_EQ (slotName (unusedSlot), "");

    hihat->setTrackProperties ("Ride", juce::Colours::gold, 0);
    EXPECT_LE (waitForName (nextSlot, "Ride"), 400.0);

    struct Case { std::string name, kept; };
    const Case longNames[] = {
        { std::string (70, 'h'), std::string (63, 'h') },
        // 62 ASCII bytes, then a character of two bytes that would end at byte 64.
        { std::string (62, 'c') + "\xc3\xa9" + "bcdef", std::string (62, 'c') },
        // 60 ASCII bytes, then a character of four bytes.
        { std::string (60, 'r') + "\xf0\x9f\xa5\x81", std::string (60, 'r') },
    };
    for (const auto& c : longNames)
    {
        hihat->setTrackProperties (juce::String::fromUTF8 (c.name.c_str()), juce::Colours::gold, 0);
        EXPECT_LE (waitForName (nextSlot, c.kept), 400.0) << c.name;
    }
}
