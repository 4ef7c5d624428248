// BD Thru end to end: the built kick bundle and the built drum-bus bundle in one process, as a DAW
// holds them. The kick plays a kick microphone and publishes its finished output on channel 5; the
// bus gets that output 300 samples late over the rest of a kit, takes the kick out of its
// processing and adds it back.

#include "tests/host/BundleHost.h"
#include "tests/host/BundlePaths.h"
#include "tests/host/BundleTestSupport.h"
#include "tests/plugins/drum-bus/DrumTracks.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace bundletest;
using namespace drumtracks;

namespace
{
constexpr double fs = 48000.0;
constexpr int preparedBlock = 512;
constexpr int latency = 192 + 2560;

// Host blocks of changing length, each at most the prepared size.
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

// Where the Input and Level knobs (-24 .. 12 dB) stand for a gain in dB.
float levelKnob (float db)
{
    return (db + 24.0f) / 36.0f;
}

// Onsets of the kick's hits as they leave the bus, the kick reaching it kickLag late.
std::vector<int> kickOnsets (int length, int kickLag)
{
    std::vector<int> onsets;
    int k = 0;
    for (int at = firstHit; at + kickLag + latency < length; at += kickSpacings[k++ % 4])
        onsets.push_back (at + kickLag + latency);
    return onsets;
}

// The same for the snare hits between them.
std::vector<int> snareOnsets (int length)
{
    std::vector<int> onsets;
    int k = 0;
    for (int at = firstHit; at + latency < length; at += kickSpacings[k++ % 4])
        onsets.push_back (at + kickSpacings[k % 4] / 2 + latency);
    return onsets;
}

// How far a snare hit stands out of the quiet just before it: its first 10 ms against the 50 ms
// that end 10 ms before it, in dB. A bus compressor that keeps the level shrinks it.
double standOutDb (const std::vector<float>& x, int onset)
{
    const auto power = [&x, onset] (double fromSeconds, double toSeconds)
    {
        const int from = onset + (int) (fromSeconds * fs), to = onset + (int) (toSeconds * fs);
        double e = 0.0;
        for (int i = from; i < to; ++i)
            e += (double) x[(size_t) i] * x[(size_t) i];
        return e / (to - from);
    };

    return 10.0 * std::log10 (power (0.0, 0.01) / power (-0.06, -0.01));
}
} // namespace

class BdThruLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment";
        kickPlugin = loadPrepared ("HalvoKick");
        bus = loadPrepared ("HalvoDrumBus");
        ASSERT_TRUE (kickPlugin != nullptr && bus != nullptr);

        // Every module of the bus as neutral as the knobs allow, BD Thru Full, and the processed
        // path 24 dB down: what the bus outputs then tells the kick it removed from the rest.
        for (const auto* id : { "floorOn", "monoLowOn", "compOn", "ameOn", "tameOn", "loudOn" })
            set (id, 0.0f);
        set ("input", levelKnob (0.0f));
        set ("ceiling", 1.0f);
        set ("output", 0.0f);
        set ("bdThru", 1.0f);
        bus->flushParameters();
        ASSERT_TRUE (bus->prepare (fs, preparedBlock));
        ASSERT_EQ (bus->getLatency(), latency);

        startTimelines (HostTime::input);
    }

    // The kick plays a microphone from a fresh stretch of the timeline; the bus hears the kick's
    // output, which the host has moved back by the kick's latency.
    void startTimelines (HostTime hostTime)
    {
        const auto start = freshTimelineStretch();
        kickPlugin->startTimeline (start, hostTime);
        bus->startTimeline (start - (hostTime == HostTime::output ? kickPlugin->getLatency() : 0), hostTime);
    }

    void set (const char* id, float normalisedValue)
    {
        ASSERT_TRUE (bus->setParameter (id, normalisedValue)) << id;
    }

    // The kick microphone, silent in [silentFrom, silentTo), and the rest of the kit.
    void makeTracks (int length, int silentFrom, int silentTo)
    {
        kickMic = kick (length, fs);
        std::fill (kickMic.begin() + silentFrom, kickMic.begin() + silentTo, 0.0f);
        restTrack[0] = busy ? busyRest (length, fs, 3) : rest (length, fs, 3);
        restTrack[1] = busy ? busyRest (length, fs, 4) : rest (length, fs, 4);

        kickOut.setSize (2, length);
        input.setSize (2, length);
        output.setSize (2, length);
        published.assign ((size_t) length, 0.0f);
        for (int c = 0; c < 2; ++c)
            kickInBus[c].assign ((size_t) length, 0.0f);
    }

    // Plays up to sample `to`, the kick plug-in running before the bus in every host block: the
    // bus's input for the block is the kick's output kickLag samples late over the rest of the kit.
    // The analyser takes its windows from a queue every 40 ms; a host running many times faster
    // than real time would overflow it, so the feed gives it such a wake after every 16384 samples.
    void playTo (int to)
    {
        const Party kickFirst = [this] (juce::int64, int start, int n)
        {
            juce::AudioBuffer<float> block (kickOut.getArrayOfWritePointers(), 2, start, n);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, kickMic.data() + start, n);
            kickPlugin->processBlock (block);

            for (int i = start; i < start + n; ++i)
            {
                published[(size_t) i] = (kickOut.getSample (0, i) + kickOut.getSample (1, i)) / 2.0f;
                for (int c = 0; c < 2; ++c)
                {
                    kickInBus[c][(size_t) i] = i >= kickLag ? kickOut.getSample (c, i - kickLag) : 0.0f;
                    input.setSample (c, i, kickInBus[c][(size_t) i] + restTrack[c][(size_t) i]);
                    output.setSample (c, i, input.getSample (c, i));
                }
            }
        };

        while (done < to)
        {
            const int chunkEnd = std::min (to, done + 16384);
            play (*bus, output, hostBlocks, kickFirst, {}, done, chunkEnd);
            done = chunkEnd;
            BundleHost::pumpMessages (45);
        }
    }

    // Plays until what is left of the kick over the last half second is more than 20 dB below it,
    // but not beyond `limit`; returns where that was reached (or the limit).
    int playUntilEngaged (int limit)
    {
        const int window = (int) (0.5 * fs);
        playTo (done + 2 * window);
        while (done < limit && residualDb (done - window, done) > -20.0)
            playTo (done + window);
        return done;
    }

    float level() const { return std::pow (10.0f, -24.0f / 20.0f); }

    // With the neutral chain at -24 dB the output is level x (rest + r) + (kick - r), r being what
    // the separator left of the kick: r follows from the output.
    float residualAt (int c, int i) const
    {
        const float o = level();
        return -(output.getSample (c, i) - input.getSample (c, i - latency)
                 + (1.0f - o) * restTrack[c][(size_t) (i - latency)]) / (1.0f - o);
    }

    // What is left of the kick over [from, to), against the kick, in dB.
    double residualDb (int from, int to) const
    {
        double left = 0.0, whole = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < to; ++i)
            {
                const double r = residualAt (c, i);
                const double k = kickInBus[c][(size_t) (i - latency)];
                left += r * r;
                whole += k * k;
            }
        return toDb (left / whole);
    }

    // How late what was removed from channel 0 over [from, done) comes after the published kick,
    // searched within 12 samples of where it should be.
    int removedKickDelay (int from) const
    {
        std::vector<float> removed ((size_t) done, 0.0f);
        for (int i = from; i < done; ++i)
            removed[(size_t) i] = kickInBus[0][(size_t) (i - latency)] - residualAt (0, i);
        return bestDelay (removed.data(), published.data(), from, done, latency + kickLag - 12, latency + kickLag + 12);
    }

    // Against the kick, how far the output strays from the kick (as it went in, at the latency)
    // over the first 0.1 s of every kick hit in [from, to), in dB.
    double kickErrorDb (int from, int to) const
    {
        double error = 0.0, whole = 0.0;
        for (const int onset : kickOnsets (to, kickLag))
            if (onset >= from)
                for (int c = 0; c < 2; ++c)
                    for (int i = onset; i < std::min (to, onset + (int) (0.1 * fs)); ++i)
                    {
                        const double k = kickInBus[c][(size_t) (i - latency)];
                        const double e = output.getSample (c, i) - k;
                        error += e * e;
                        whole += k * k;
                    }
        return toDb (error / whole);
    }

    // How much less the snare hits in [from, to) stand out on their way through the bus, in dB,
    // channel 0: the rest of the kit as it went in against the output less the kick as it went in.
    double standOutLostDb (int from, int to) const
    {
        std::vector<float> rest ((size_t) to, 0.0f), processed ((size_t) to, 0.0f);
        for (int i = latency; i < to; ++i)
        {
            rest[(size_t) i] = restTrack[0][(size_t) (i - latency)];
            processed[(size_t) i] = output.getSample (0, i) - kickInBus[0][(size_t) (i - latency)];
        }

        double lost = 0.0;
        int hits = 0;
        for (const int onset : snareOnsets (to))
            if (onset >= from && onset + (int) (0.06 * fs) < to)
            {
                lost += standOutDb (rest, onset) - standOutDb (processed, onset);
                ++hits;
            }
        return hits > 0 ? lost / hits : 0.0;
    }

    std::unique_ptr<BundleHost> kickPlugin, bus;
    int kickLag = 300; // how late the kick's output reaches the bus
    bool busy = false; // the rest of the kit never leaves the bus quiet
    std::vector<float> kickMic, restTrack[2], kickInBus[2], published;
    juce::AudioBuffer<float> kickOut, input, output;
    int done = 0;
};

TEST_F (BdThruLink, TakesTheKickOutOfTheProcessingAndBringsItBackWhole)
{
    const int length = (int) (18.0 * fs), silentFrom = (int) (7.0 * fs), silentTo = (int) (10.0 * fs);
    makeTracks (length, silentFrom, silentTo);
    const int window = (int) (0.5 * fs);

    // The bus locks onto the kick 300 samples late and engages: what is left of the kick in the bus
    // falls more than 20 dB below it.
    const int engagedAt = playUntilEngaged ((int) (5.0 * fs));
    playTo (engagedAt + 3 * window);
    EXPECT_LT (residualDb (engagedAt, done), -20.0) << "engaged at " << engagedAt / fs << " s";

    // What it removes is the published kick exactly 300 samples late.
    EXPECT_EQ (removedKickDelay (engagedAt), latency + kickLag);

    // The kick stops: once its last sound has passed, nothing is removed from the bus, which comes
    // out as the rest of the kit at the processed path's level.
    ASSERT_LT (done, silentFrom);
    playTo (silentTo);
    {
        int changed = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = silentFrom + (int) (0.5 * fs) + latency; i < silentTo; ++i)
                changed += std::abs (output.getSample (c, i) - level() * restTrack[c][(size_t) (i - latency)]) > 1.0e-6f;
        EXPECT_EQ (changed, 0);
    }

    // The kick is back; once the bus has it again, a heavy Squash at full level: the kick comes out
    // as it went in while the rest is squashed, its snare hits standing out far less of the quiet.
    const int reengagedAt = playUntilEngaged ((int) (14.0 * fs));
    EXPECT_LT (residualDb (reengagedAt - window, reengagedAt), -20.0);
    set ("compOn", 1.0f);
    set ("swell", 1.0f);
    set ("violence", 1.0f);
    set ("mode", 0.5f);
    set ("output", levelKnob (0.0f));
    const int squashFrom = done + window;
    playTo (squashFrom + 3 * window);
    EXPECT_LT (kickErrorDb (squashFrom, done), -20.0);
    EXPECT_GT (standOutLostDb (squashFrom, done), 10.0);

    // Mix 0: the dry rest of the kit, and still the kick as it went in.
    set ("mix", 0.0f);
    const int dryFrom = done + window;
    playTo (dryFrom + 3 * window);
    EXPECT_LT (kickErrorDb (dryFrom, done), -20.0);
    EXPECT_LT (std::abs (standOutLostDb (dryFrom, done)), 3.0);
}

// Whether the host labels a block with the time of its input or with the time its output is
// heard (the kick's output then reaching the bus at a later position than the bus's own), the bus
// locks onto the kick at the lag it really arrives with and takes it out.
class BdThruUnderHostTime : public BdThruLink, public ::testing::WithParamInterface<std::tuple<HostTime, int>>
{
};

TEST_P (BdThruUnderHostTime, LocksOnTheKickAtItsLagAndTakesItOut)
{
    const auto [hostTime, lag] = GetParam();
    kickLag = lag;
    startTimelines (hostTime);

    const int length = (int) (8.0 * fs);
    makeTracks (length, length, length);
    const int window = (int) (0.5 * fs);

    const int engagedAt = playUntilEngaged ((int) (5.0 * fs));
    playTo (engagedAt + 2 * window);
    EXPECT_LT (residualDb (engagedAt, done), -20.0) << "engaged at " << engagedAt / fs << " s";

    EXPECT_EQ (removedKickDelay (engagedAt), latency + kickLag);
}

// A bus that is never quiet: hats on every sixteenth and a room under everything. The kick's hits
// stand out of the kick's own channel, not of the bus; the bus still locks onto the kick and takes
// it out.
TEST_F (BdThruLink, LocksOnTheKickInABusThatIsNeverQuiet)
{
    busy = true;
    kickLag = 517;
    const int length = (int) (8.0 * fs);
    makeTracks (length, length, length);

    // The room in the kick's band leaves the kick's gain a little less sure than over a quiet bus.
    const int engagedAt = playUntilEngaged ((int) (5.0 * fs));
    playTo (engagedAt + (int) fs);
    EXPECT_LT (residualDb (engagedAt, done), -15.0) << "engaged at " << engagedAt / fs << " s";
    EXPECT_EQ (removedKickDelay (engagedAt), latency + kickLag);
}

INSTANTIATE_TEST_SUITE_P (Hosts, BdThruUnderHostTime,
                          ::testing::Combine (::testing::Values (HostTime::input, HostTime::output), ::testing::Values (211, 1203)),
                          [] (const auto& info)
                          {
                              return juce::String (std::get<0> (info.param) == HostTime::input ? "InputTime" : "OutputTime")
                                         .toStdString()
                                     + "Lag" + std::to_string (std::get<1> (info.param));
                          });
