#include "plugins/drum-bus/BdThruSeparator.h"

#include "tests/plugins/drum-bus/DrumTracks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace drumtracks;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int lookahead = 96;
constexpr int kickLag = 300;

// Publishes a track on the kick's channel the way the kick plug-in does: claim, then write the block
// at its timeline position.
struct KickPublisher
{
    enum Mode { playing, silent, stopped };

    int32_t id = newInstanceId();
    std::vector<float> track;
    Mode mode = playing;

    void publish (int64_t pos, int start, int n)
    {
        if (mode == stopped || ! claimChannel (BdThruSeparator::kickChannel, id))
            return;

        std::vector<float> block ((size_t) n, 0.0f);
        float peak = 0.0f;
        if (mode == playing)
            for (int i = 0; i < n; ++i)
            {
                block[(size_t) i] = delayed (track, start + i, 0);
                peak = std::max (peak, std::abs (block[(size_t) i]));
            }
        writeChannel (BdThruSeparator::kickChannel, pos, block.data(), n, peak);
    }

    ~KickPublisher() { releaseChannel (BdThruSeparator::kickChannel, id); }
};

// A stereo bus: the published kick kickLag samples late (right at 0.7 of the left), over the rest
// of the kit. Runs it through the separator in blocks at the timeline from `timeline` on.
struct SeparatorRun
{
    BdThruSeparator separator;
    KickPublisher publisher;
    std::vector<float> kickInBus, restLeft, restRight;
    std::vector<float> bus[2], out[2], back[2];
    int64_t timeline;
    int done = 0;

    SeparatorRun (double seconds, int64_t timelineStart, double gateFromSeconds = -1.0) : timeline (timelineStart)
    {
        const int length = (int) (seconds * fs);
        publisher.track = kick (length, fs, gateFromSeconds < 0.0 ? -1 : (int) (gateFromSeconds * fs));
        restLeft = rest (length, fs, 3);
        restRight = rest (length, fs, 4);
        kickInBus.resize ((size_t) length);
        for (int c = 0; c < 2; ++c)
        {
            bus[c].resize ((size_t) length);
            out[c].assign ((size_t) length, 0.0f);
            back[c].assign ((size_t) length, 0.0f);
        }

        for (int i = 0; i < length; ++i)
        {
            kickInBus[(size_t) i] = delayed (publisher.track, i, kickLag);
            bus[0][(size_t) i] = kickInBus[(size_t) i] + restLeft[(size_t) i];
            bus[1][(size_t) i] = 0.7f * kickInBus[(size_t) i] + restRight[(size_t) i];
        }

        separator.prepare (blockSize, lookahead, fs);
        separator.mapLink();
    }

    int length() const { return (int) bus[0].size(); }

    // Runs up to sample `to` (or until stop says so after a block); the analyser is given the time
    // it would have in real time.
    void runTo (int to, float depth, const std::function<bool()>& stop = {})
    {
        to = std::min (to, length());
        while (done < to)
        {
            const int n = std::min (blockSize, to - done);
            const int64_t pos = timeline + done;
            publisher.publish (pos, done, n);
            separator.readKick (pos, n, depth);

            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                {
                    out[c][(size_t) (done + i)] = separator.separateKick (c, i, bus[c][(size_t) (done + i)]);
                    back[c][(size_t) (done + i)] = separator.addBack (c);
                }

            done += n;
            keepUpWithTheAnalyser();

            if (stop && stop())
                return;
        }
    }

    void keepUpWithTheAnalyser()
    {
        auto& analyser = separator.analyser;
        for (int waited = 0; analyser.pendingPairs() >= virveli::SyncAnalyser::windowSize && waited < 2000; ++waited)
        {
            analyser.wake();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    bool locked() const { return separator.analyser.state.load() == virveli::SyncAnalyser::locked; }

    // Energy of what is left of the kick in channel c over [from, to), relative to the kick there,
    // in dB; `kept` is the share of the kick the separator should have left in.
    double residualDb (int c, int from, int to, float kept = 0.0f) const
    {
        const auto& restTrack = c == 0 ? restLeft : restRight;
        const float scale = c == 0 ? 1.0f : 0.7f;
        double left = 0.0, whole = 0.0;
        for (int i = from; i < to; ++i)
        {
            const float k = scale * delayed (kickInBus, i, separator.latency);
            const float r = out[c][(size_t) i] - delayed (restTrack, i, separator.latency) - kept * k;
            left += (double) r * r;
            whole += (double) k * k;
        }
        return toDb (left / whole);
    }
};

int64_t nextTimeline()
{
    static int64_t next = 50'000'000;
    next += 20'000'000;
    return next;
}
} // namespace

// The kick publishes; the bus carries it 300 samples late with the rest of the kit. The analyser
// locks at 300, the gains converge to those of each channel, the removal engages, and the kick
// leaves the bus (all of it with Full, half with Half, none once switched Off). What the separator
// removes comes back one lookahead later for the add-back.
TEST (BdThruSeparator, LocksOntoTheKicksLagAndTakesItOutOfTheBus)
{
    SeparatorRun run (10.0, nextTimeline());

    run.runTo (run.length(), 1.0f, [&run] { return run.locked(); });
    ASSERT_TRUE (run.locked()) << "no lock within " << run.length() / fs << " s";
    const int lockedAt = run.done;
    EXPECT_LT (lockedAt, (int) (3.0 * fs));
    EXPECT_EQ (run.separator.analyser.lag.load(), kickLag);

    // The next block takes the lag.
    const auto& s = run.separator;
    run.runTo (run.done + blockSize, 1.0f);
    EXPECT_EQ (s.workingLag, kickLag);

    run.runTo (lockedAt + (int) (2.0 * fs), 1.0f);
    EXPECT_EQ (s.workingLag, kickLag) << "the fine search moved off the lag";
    EXPECT_NEAR (s.kickGain[0], 1.0f, 0.1f);
    EXPECT_NEAR (s.kickGain[1], 0.7f, 0.1f);
    EXPECT_EQ (s.publishedState.load(), BdThruSeparator::removing);
    EXPECT_LT (s.publishedDepthDb.load(), -6.0f);

    struct Phase { const char* name; float depth; float kept; double maxResidualDb; };
    const Phase phases[] = { { "Full", 1.0f, 0.0f, -20.0 }, { "Half", 0.5f, 0.5f, -20.0 }, { "Off", 0.0f, 1.0f, -60.0 } };

    for (const auto& phase : phases)
    {
        SCOPED_TRACE (phase.name);
        const int from = run.done + (int) (0.5 * fs);
        run.runTo (from + (int) (1.5 * fs), phase.depth);

        for (int c = 0; c < 2; ++c)
            EXPECT_LT (run.residualDb (c, from, run.done, phase.kept), phase.maxResidualDb) << "channel " << c;
    }

    // Taken out and added back, one lookahead apart, the bus is whole again.
    int broken = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = lockedAt; i + lookahead < run.done; ++i)
        {
            const float whole = run.out[(size_t) c][(size_t) i] + run.back[(size_t) c][(size_t) (i + lookahead)];
            broken += std::abs (whole - delayed (run.bus[(size_t) c], i, s.latency)) > 1.0e-6f;
        }
    EXPECT_EQ (broken, 0);
}

// A kick plug-in that is not running or stops writing counts as absent: within the first block that
// finds no fresh data the lock and the published state drop to 0 and the bus passes whole, 2560
// samples late. One that goes silent keeps its lock through 1.5 s of silence (a kick is silent
// between its hits) but has nothing left to remove once its last sound has passed the bus. When the
// kick comes back, its lock returns from the kept vote history.
TEST (BdThruSeparator, AnAbsentOrSilentKickIsNeverRemoved)
{
    for (const auto mode : { KickPublisher::stopped, KickPublisher::silent })
    {
        SCOPED_TRACE (mode == KickPublisher::stopped ? "stopped" : "silent");
        SeparatorRun run (20.0, nextTimeline());
        const auto& s = run.separator;

        const auto passesWhole = [&run, &s] (int from, int to)
        {
            int changed = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = from; i < to; ++i)
                    changed += run.out[(size_t) c][(size_t) i] != delayed (run.bus[(size_t) c], i, s.latency);
            return changed;
        };

        // Not running yet.
        run.publisher.mode = KickPublisher::stopped;
        run.runTo ((int) (0.5 * fs), 1.0f);
        EXPECT_EQ (s.publishedState.load(), BdThruSeparator::noKick);
        EXPECT_EQ (passesWhole (0, run.done), 0);

        run.publisher.mode = KickPublisher::playing;
        run.runTo (run.length(), 1.0f, [&run] { return run.locked(); });
        ASSERT_TRUE (run.locked());
        run.runTo (run.done + (int) (1.0 * fs), 1.0f);
        ASSERT_EQ (s.publishedState.load(), BdThruSeparator::removing);

        // The bus keeps its kick; the kick's channel stops at stopAt.
        run.publisher.mode = mode;
        const int stopAt = run.done;

        if (mode == KickPublisher::stopped)
        {
            // The last block written ends at stopAt - 1; the first read past it fails.
            run.runTo (run.length(), 1.0f, [&] { return run.done > stopAt + BdThruSeparator::readBehind + 1; });
            EXPECT_EQ (s.analyser.state.load(), virveli::SyncAnalyser::noReference);
            EXPECT_EQ (s.publishedState.load(), BdThruSeparator::noKick);
            const int firstBlockSeen = run.done - blockSize;
            run.runTo (run.done + (int) (1.0 * fs), 1.0f);
            EXPECT_EQ (passesWhole (firstBlockSeen, run.done), 0);
        }
        else
        {
            run.runTo (stopAt + (int) (1.4 * fs), 1.0f);
            EXPECT_NE (s.publishedState.load(), BdThruSeparator::noKick);
            EXPECT_EQ (passesWhole (stopAt + s.latency + kickLag, run.done), 0);
            run.runTo (stopAt + (int) (1.6 * fs), 1.0f);
            EXPECT_EQ (s.publishedState.load(), BdThruSeparator::noKick);
            EXPECT_EQ (s.analyser.state.load(), virveli::SyncAnalyser::noReference);
        }

        // Back: the vote history still holds the lag.
        run.publisher.mode = KickPublisher::playing;
        run.runTo (run.length(), 1.0f, [&run] { return run.locked(); });
        EXPECT_TRUE (run.locked());
        run.runTo (run.done + blockSize, 1.0f);
        EXPECT_EQ (s.workingLag, kickLag);
    }
}

// A gate that leaves digital silence between the kick's hits: the analyser finds no reference in
// those windows, and the kick's blocks are silent, but the kick is still there; its lock and its
// removal hold through the gaps.
TEST (BdThruSeparator, AGatedKickKeepsItsLockThroughTheSilenceBetweenHits)
{
    const double gateFrom = 5.0;
    SeparatorRun run (12.0, nextTimeline(), gateFrom);

    run.runTo ((int) (gateFrom * fs), 1.0f);
    ASSERT_EQ (run.separator.publishedState.load(), BdThruSeparator::removing);

    int silentWindows = 0;
    run.runTo (run.length(), 1.0f, [&]
    {
        silentWindows += run.separator.analyser.state.load() == virveli::SyncAnalyser::noReference;
        return false;
    });
    EXPECT_GT (silentWindows, 0) << "the gaps never emptied an analysis window";

    EXPECT_TRUE (run.separator.locked);
    EXPECT_EQ (run.separator.workingLag, kickLag);
    const int from = (int) ((gateFrom + 2.0) * fs);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (run.residualDb (c, from, run.done), -20.0) << "channel " << c;
}

// The removal engages when the kick lowers the bus's band by more than 2 dB and lets go only when
// that falls to 0.7 dB or less; in between it keeps what it was.
TEST (BdThruSeparator, EngagementHasHysteresis)
{
    BdThruSeparator s;
    s.prepare (blockSize, lookahead, fs);
    s.locked = s.kickAlive = true;
    s.depth = 1.0f;
    s.kickPower = 1.0f;

    struct Step { float depthDb; bool engaged; };
    const Step steps[] = { { -1.5f, false }, { -0.5f, false }, { -2.5f, true }, { -1.5f, true },
                           { -0.8f, true }, { -0.6f, false }, { -1.9f, false }, { -2.1f, true } };

    for (const auto& step : steps)
    {
        s.busPower[0] = 1.0f;
        s.residualPower[0] = std::pow (10.0f, step.depthDb / 10.0f);
        s.separateKick (0, 0, 0.0f);
        EXPECT_EQ (s.engaged, step.engaged) << step.depthDb << " dB";
        EXPECT_NEAR (s.publishedDepthDb.load(), step.depthDb, 0.01f);
    }

    s.kickAlive = false;
    s.separateKick (0, 0, 0.0f);
    EXPECT_FALSE (s.engaged);
    EXPECT_EQ (s.publishedDepthDb.load(), 0.0f);
}
