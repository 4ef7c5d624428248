// The built overhead/room bundle meets the rest of the suite through the link segment: a tom
// bundle in the same process receives its satellite slot, and this test process plays the snare
// and kick publishers with the engine's own code, each at the host's timeline.

#include "tests/engine/link/LinkTestSupport.h"
#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"
#include "tests/host/BundleTestSupport.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

using namespace bundletest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int readDelay = 1024;                  // every reader's read-behind at this block size
constexpr int overheadSlot = 1;                  // "Link" 2, the overhead's default
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

// Kick hits: decaying 60 Hz bursts with silence between them, at the snare track's spacing.
std::vector<float> kickTrack (int numSamples)
{
    std::vector<float> x ((size_t) numSamples, 0.0f);
    const int spacings[] = { 17000, 23000, 19500 };
    int k = 0;

    for (int hit = (int) (0.5 * sampleRate); hit < numSamples; hit += spacings[k++ % 3])
        for (int i = 0; i < 9600 && hit + i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            x[(size_t) (hit + i)] = (float) (0.8 * std::exp (-t / 0.05) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t));
        }

    return x;
}

// Amplitude of the frequency over x[from .. from + length), a whole number of its periods.
double amplitudeAt (const float* x, int from, int length, double frequency)
{
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
        sum += (double) x[from + i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * (from + i) / sampleRate);
    return 2.0 * std::abs (sum) / length;
}

double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

std::string slotName (int slot)
{
    char name[SatelliteSlot::nameBytes];
    readSatelliteName (slot, name);
    return name;
}

// A publisher on a sync channel, as the snare (0) or the kick (1) plug-in: claims it and writes
// each block at the host's position. Gives the channel back when it goes.
struct ChannelPublisher
{
    int channel;
    const std::vector<float>& track;
    int32_t id = newInstanceId();

    void operator() (juce::int64 pos, int start, int n) const
    {
        ASSERT_TRUE (claimChannel (channel, id));
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (track[(size_t) (start + i)]));
        writeChannel (channel, pos, track.data() + start, n, peak);
    }

    ~ChannelPublisher() { releaseChannel (channel, id); }
};
} // namespace

class OverheadLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment";
        // Earlier tests of the process leave their signals in the rings, where a reader behind the
        // start of its fresh stretch of timeline would hear them.
        linktest::clearLinkRecords();
        overhead = load ("HalvoOverhead");
        ASSERT_NE (overhead, nullptr);
        timelineStart = freshTimelineStretch();
    }

    static std::unique_ptr<BundleHost> load (const char* target) { return loadPrepared (target, sampleRate, preparedBlock); }

    static void set (BundleHost& host, const char* id, float normalisedValue)
    {
        ASSERT_TRUE (host.setParameter (id, normalisedValue)) << id;
    }

    // The overhead with every module that has a switch off and no Slam: what comes out is its
    // input at the latency, times the ducks and the centring.
    void neutralOverhead()
    {
        for (const auto* id : { "eqOn", "dynOn", "glueOn", "transOn", "monoLowOn", "limOn", "syncOn", "slam" })
            set (*overhead, id, 0.0f);
        overhead->flushParameters();
        ASSERT_TRUE (overhead->prepare (sampleRate, preparedBlock));
    }

    // The tom as neutral as its knobs allow, receiving the overhead's slot.
    void neutralTom (BundleHost& tom, bool satOn, float listen)
    {
        for (const auto* id : { "gateOn", "eqOn", "stickOn", "dynOn", "transOn", "revOn", "limOn", "syncOn", "slam",
                                "orgasm", "bleed", "tune" })
            set (tom, id, 0.0f);
        set (tom, "tomType", 1.0f);
        set (tom, "satOn", satOn ? 1.0f : 0.0f);
        set (tom, "satSlot", (float) overheadSlot / 7.0f);
        set (tom, "satListen", listen);
        tom.flushParameters();
        ASSERT_TRUE (tom.prepare (sampleRate, preparedBlock));
    }

    std::unique_ptr<BundleHost> overhead;
    juce::int64 timelineStart = 0;
};

// The tom, run before the overhead in each host cycle, listens to "Sat" on the overhead's slot:
// it outputs the average of the overhead's two input channels, read readDelay behind its own time
// and padded, like the rest of its output, from its own path (1856) to the latency it reports.
TEST_F (OverheadLink, ATomOnItsSlotHearsExactlyTheOverheadsInputReadDelayLate)
{
    auto tom = load ("HalvoTom");
    ASSERT_NE (tom, nullptr);
    neutralTom (*tom, true, 0.5f);

    const int length = 30000;
    const auto left = noise (length, 41, 0.6f), right = noise (length, 42, 0.3f);
    juce::AudioBuffer<float> room (2, length), toms (2, length);
    room.copyFrom (0, 0, left.data(), length);
    room.copyFrom (1, 0, right.data(), length);
    fillNoise (toms, 43);

    overhead->startTimeline (timelineStart);
    tom->startTimeline (timelineStart);

    play (*tom, toms, hostBlocks, {}, [&] (juce::int64 pos, int start, int n)
    {
        ASSERT_EQ (overhead->getTimelinePosition(), pos);
        juce::AudioBuffer<float> view (room.getArrayOfWritePointers(), 2, start, n);
        overhead->processBlock (view);
    });

    const int late = readDelay + tom->getLatency() - 1856;
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        int wrong = 0;
        for (int i = late; i < length; ++i)
        {
            const float sent = 0.0f + left[(size_t) (i - late)] * 0.5f + right[(size_t) (i - late)] * 0.5f;
            wrong += toms.getSample (c, i) != sent;
        }
        EXPECT_EQ (wrong, 0);
    }

    const auto& slot = linkLayout().slots[overheadSlot];
    EXPECT_EQ (slot.present.load(), 1);
    EXPECT_EQ (slot.lastWritten.load(), timelineStart + length - 1);
}

// The tom's microphone hears the overheads a little later and with a reflection. With its
// canceller on, what is left of that bleed at its output lies at least 10 dB below what it is with
// the canceller off.
TEST_F (OverheadLink, ATomsCancellerRemovesTheOverheadsBleed)
{
    const int length = (int) (6.0 * sampleRate);
    const auto x = noise (length, 51, 0.4f);

    // A 2 ms direct path and a weaker reflection 19 ms later.
    std::vector<float> bleed ((size_t) length, 0.0f);
    for (int i = 0; i < length; ++i)
        bleed[(size_t) i] = (i >= 97 ? 0.5f * x[(size_t) (i - 97)] : 0.0f) + (i >= 903 ? -0.2f * x[(size_t) (i - 903)] : 0.0f);

    const auto residual = [&] (bool cancellerOn)
    {
        auto tom = load ("HalvoTom");
        neutralTom (*tom, cancellerOn, 0.0f);

        juce::AudioBuffer<float> room (2, length), toms (2, length);
        for (int c = 0; c < 2; ++c)
        {
            room.copyFrom (c, 0, x.data(), length);
            toms.copyFrom (c, 0, bleed.data(), length);
        }

        const auto start = freshTimelineStretch();
        overhead->startTimeline (start);
        tom->startTimeline (start);

        play (*tom, toms, hostBlocks, alongside (*overhead, room), {});
        return energyOf (toms, length - (int) sampleRate, length);
    };

    const double off = residual (false), on = residual (true);
    ASSERT_GT (off, 0.0);
    EXPECT_GE (10.0 * std::log10 (off / std::max (on, 1.0e-30)), 10.0);
}

// A snare on the hub channel, run earlier in the host's order: the overhead's steady tone dips by
// about "duckSnare" (4 dB) on every hit and comes back between the hits.
TEST_F (OverheadLink, ASnareOnTheHubChannelDucksTheWholeSignalOnEachHit)
{
    neutralOverhead();
    set (*overhead, "duckKick", 0.0f);
    overhead->flushParameters();

    const int length = (int) (2.6 * sampleRate);
    const auto snare = snareTrack (length, 61, 0.0f);
    const auto tone = sine (length, 1000.0, 0.25f);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, tone.data(), length);

    ChannelPublisher snarePlugin { 0, snare };
    overhead->startTimeline (timelineStart);
    play (*overhead, buffer, hostBlocks, std::ref (snarePlugin), {});

    // The tone's level per period of 48 samples, in dB against the input.
    const auto levelAt = [&] (int from)
    {
        float m = 0.0f;
        for (int i = from; i < from + 48; ++i)
            m = std::max (m, std::abs (buffer.getSample (0, i)));
        return toDb (m / 0.25);
    };

    const int latency = overhead->getLatency();
    EXPECT_NEAR (levelAt (latency + 1000), 0.0, 0.1) << "ducked before the first hit";

    // The key runs 6 ms ahead of the aligned signal, which the limiter's lookahead follows.
    const int keyToOutput = readDelay + 480 - 288 + 96;
    for (const int hit : snareHitStarts (length))
    {
        SCOPED_TRACE ("hit at " + juce::String (hit));
        const int from = hit + keyToOutput - 48;
        if (from + 12000 > length)
            break;

        double deepest = 0.0;
        for (int i = from; i < from + 12000; i += 16)
            deepest = std::min (deepest, levelAt (i));

        EXPECT_NEAR (deepest, -4.0, 0.4);
        EXPECT_GT (levelAt (hit + keyToOutput - 96), -1.0) << "not released before the hit";
    }
}

// A kick on channel 1: the overhead's 50 Hz tone dips by about "duckKick" (3 dB) on each kick hit,
// its 3 kHz tone stays.
TEST_F (OverheadLink, AKickOnItsChannelDucksOnlyTheBandBelow200Hz)
{
    neutralOverhead();
    set (*overhead, "duckSnare", 0.0f);
    overhead->flushParameters();

    const int length = (int) (2.6 * sampleRate);
    const auto kick = kickTrack (length);
    const auto low = sine (length, 50.0, 0.25f), high = sine (length, 3000.0, 0.25f);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, low[(size_t) i] + high[(size_t) i]);

    ChannelPublisher kickPlugin { 1, kick };
    overhead->startTimeline (timelineStart);
    play (*overhead, buffer, hostBlocks, std::ref (kickPlugin), {});

    const float* out = buffer.getReadPointer (0);
    const int window = 960; // one period of 50 Hz
    const int keyToOutput = readDelay + 480 - 288 + 96;

    for (const int hit : snareHitStarts (length))
    {
        SCOPED_TRACE ("hit at " + juce::String (hit));
        const int from = hit + keyToOutput;
        if (from + 12000 > length)
            break;

        double lowDip = 0.0, highDip = 0.0;
        for (int i = from - window; i < from + 12000; i += 120)
        {
            lowDip = std::min (lowDip, toDb (amplitudeAt (out, i, window, 50.0) / 0.25));
            highDip = std::min (highDip, toDb (amplitudeAt (out, i, window, 3000.0) / 0.25));
        }

        EXPECT_LT (lowDip, -2.3);
        EXPECT_GT (lowDip, -3.2);
        EXPECT_GT (highDip, -0.3);
    }
}

// The host's track name reaches the slot on the timer's next tick (every 250 ms; the bound leaves
// room for a busy machine's message loop), once per change; a name longer than the 63 bytes the
// slot holds is cut at a character boundary.
TEST_F (OverheadLink, TheHostsTrackNameAppearsInTheSlotWithinAQuarterSecond)
{
    constexpr int slot = 5;
    set (*overhead, "satSlot", (float) slot / 7.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    overhead->processBlock (buffer); // the slot follows "satSlot" from the next block on

    std::memset (linkLayout().slots[slot].name, 0, SatelliteSlot::nameBytes);

    const auto arrival = [&] (const juce::String& name, const std::string& expected)
    {
        const auto sent = juce::Time::getMillisecondCounterHiRes();
        overhead->setTrackProperties (name, juce::Colours::blue, 0);
        while (slotName (slot) != expected && juce::Time::getMillisecondCounterHiRes() - sent < 1000.0)
            BundleHost::pumpMessages (5);
        return juce::Time::getMillisecondCounterHiRes() - sent;
    };

    EXPECT_LE (arrival ("Overheads", "Overheads"), 400.0);
    EXPECT_LE (arrival ("Room L/R", "Room L/R"), 400.0);

    // 62 ASCII bytes, then a character of two bytes that would end at byte 64.
    const std::string longName = std::string (62, 'a') + "\xc3\xa9" + "bcdef";
    EXPECT_LE (arrival (juce::String::fromUTF8 (longName.c_str()), std::string (62, 'a')), 400.0);

    // Written once: a name cleared behind the transmitter's back stays cleared...
    std::memset (linkLayout().slots[slot].name, 0, SatelliteSlot::nameBytes);
    BundleHost::pumpMessages (300);
    EXPECT_EQ (slotName (slot), "");

    // ...until the slot changes: the name follows it.
    constexpr int next = 6;
    std::memset (linkLayout().slots[next].name, 0, SatelliteSlot::nameBytes);
    set (*overhead, "satSlot", (float) next / 7.0f);
    overhead->processBlock (buffer);
    const auto moved = juce::Time::getMillisecondCounterHiRes();
    while (slotName (next).empty() && juce::Time::getMillisecondCounterHiRes() - moved < 1000.0)
        BundleHost::pumpMessages (5);
    EXPECT_EQ (slotName (next), std::string (62, 'a'));
    EXPECT_EQ (slotName (slot), "");
}

// A spaced pair with the snare nearer the left capsule: the right channel is the left one 10
// samples later. Once the centring locks, the two leave aligned, the correction split between the
// sides, and the latency stays.
TEST_F (OverheadLink, CentringAlignsARightChannelTenSamplesLate)
{
    neutralOverhead();
    const int latency = overhead->getLatency();
    EXPECT_EQ (latency, 2480);

    const int length = (int) (8.0 * sampleRate);
    const auto snare = snareTrack (length + 10, 71);
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        buffer.setSample (0, i, snare[(size_t) (i + 10)]);
        buffer.setSample (1, i, snare[(size_t) i]);
    }

    // The analyser takes its windows every 40 ms; the feed gives it one such wake per 8192 samples.
    constexpr int step = 8192;
    int end = 0, lastUnlocked = 0, lockedAt = -1;
    while (end < length && lockedAt < 0)
    {
        const int from = end;
        end = std::min (length, end + step);
        play (*overhead, buffer, hostBlocks, {}, {}, from, end);
        BundleHost::pumpMessages (45);

        if (savedProperty (*overhead, "keskiLag").isVoid())
            lastUnlocked = end;
        else
            lockedAt = end;
    }

    ASSERT_GE (lockedAt, 0) << "no lock within " << length / sampleRate << " s";
    EXPECT_EQ ((int) savedProperty (*overhead, "keskiLag"), -10);

    end = std::min (length, lockedAt + (int) sampleRate);
    play (*overhead, buffer, hostBlocks, {}, {}, lockedAt, end);

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (1);
    ASSERT_GT (lastUnlocked, latency + 20000) << "locked too soon to see the unaligned output";
    EXPECT_EQ (bestDelay (right, left, latency, lastUnlocked, -20, 20), 10);
    EXPECT_EQ (bestDelay (right, left, lockedAt + 4800, end, -20, 20), 0);
    EXPECT_EQ (overhead->getLatency(), latency);
}
