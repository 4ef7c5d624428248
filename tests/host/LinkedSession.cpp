/*
 * Runs several bundle hosts as the tracks of one linked session and checks how they line up. load
 * prepares each host with its settings and starts it on the session's shared stretch of the
 * timeline. feed writes each track's lagged, possibly inverted hits into its output buffer, and
 * play processes those buffers in place, block by block, the hub first. playUntilLocked plays in
 * steps and notes when each follower's saved state first shows a lag. The helpers then compare
 * each follower's saved lag, polarity and measured delay against the hub, and check a receiver
 * listening to a satellite slot.
 */
#include "tests/host/LinkedSession.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace bundletest
{
namespace
{
// Host blocks of changing length, each at most the prepared size.
const std::vector<int> hostBlocks { 512, 300, 64, 448 };
} // namespace

bool Track::isLocked()
{
    // A track counts as locked once its saved state holds any syncLag property; the value itself
    // is not checked here.
    return ! savedProperty (*host, "syncLag").isVoid();
}

void Track::process (int start, int n)
{
    // The view wraps output's own channel pointers from sample start, so processBlock writes
    // straight into output.
    juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
    host->processBlock (view);
}

//==============================================================================
LinkedSession::LinkedSession (HostTime time) : hostTime (time), start (freshTimelineStretch())
{
}

std::unique_ptr<BundleHost> LinkedSession::load (const char* target, const Settings& settings) const
{
    auto host = loadPrepared (target, sampleRate, preparedBlock);
    if (host == nullptr)
        return nullptr;

    // Prepared again with the settings, so their ramps start at their targets.
    applySettings (*host, settings);
    host->flushParameters();
    // EXPECT rather than ASSERT, so a failed prepare is reported and the host is still returned
    // and started.
    EXPECT_TRUE (host->prepare (sampleRate, preparedBlock));
    host->startTimeline (start, hostTime);
    return host;
}

Track& LinkedSession::add (const char* name, int lag, bool inverted)
{
    tracks.push_back (std::make_unique<Track> (name, lag, inverted));
    return *tracks.back();
}

void LinkedSession::feed (const std::vector<float>& hits)
{
    const int length = (int) hits.size();

    for (auto& t : tracks)
    {
        t->output.setSize (2, length);
        t->output.clear();
        // Samples outside the shifted range stay at the cleared zero. With length 1000 and lag
        // 100, i runs 100..999 and reads hits[0..899]; with lag -50, i runs 0..949 and reads
        // hits[50..999].
        for (int i = std::max (0, t->lag); i < std::min (length, length + t->lag); ++i)
            for (int c = 0; c < 2; ++c)
                t->output.setSample (c, i, (t->inverted ? -1.0f : 1.0f) * hits[(size_t) (i - t->lag)]);
        // Read after feeding; compensatedDelay uses it to undo each host's delay.
        t->latency = t->host->getLatency();
    }
}

void LinkedSession::play (int from, int to)
{
    for (int s = from; s < to;)
    {
        // nextBlock persists across calls, so the block pattern carries on from the last call; the
        // final block is clipped. play(0, 1000) from a fresh session gives blocks 512, 300, 64 and
        // 124.
        const int n = std::min (hostBlocks[nextBlock++ % hostBlocks.size()], to - s);
        for (auto& t : tracks)
            t->process (s, n);
        s += n;
    }
}

int LinkedSession::playUntilLocked()
{
    const int length = tracks.front()->output.getNumSamples();
    // Only followers are checked; the front track is the hub. tracks must be non-empty and already
    // fed.
    const auto allLocked = [this]
    { return std::all_of (tracks.begin() + 1, tracks.end(), [] (const auto& t) { return t->lockedAt >= 0; }); };

    // The analysers take their windows from a queue every 40 ms; a wake after every 8192 samples
    // keeps a host running many times faster than real time from overflowing them.
    constexpr int step = 8192;
    int end = 0;

    while (end < length && ! allLocked())
    {
        const int from = end;
        end = std::min (length, end + step);
        play (from, end);
        BundleHost::pumpMessages (45);

        for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
        {
            auto& t = **it;
            if (t.lockedAt >= 0)
                continue;
            // Both marks are the end of the step, so they are accurate only to one step of up to
            // 8192 samples; lockedAt is set once and never moved.
            if (t.isLocked())
                t.lockedAt = end;
            else
                t.lastUnlocked = end;
        }
    }

    // 1.5 s at 48 kHz is 72000 samples, clipped to the fed length.
    const int stop = std::min (length, end + (int) (1.5 * sampleRate));
    play (end, stop);
    return stop;
}

int compensatedDelay (const Track& follower, const Track& hub, int from, int to, float sign)
{
    // Sample i of each vector is that track's output at i plus its latency, so the usable length
    // is the shorter of the two remainders.
    const int length = std::min (follower.output.getNumSamples() - follower.latency,
                                 hub.output.getNumSamples() - hub.latency);
    std::vector<float> a ((size_t) length), b ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        a[(size_t) i] = sign * follower.output.getSample (0, i + follower.latency);
        b[(size_t) i] = hub.output.getSample (0, i + hub.latency);
    }

    const int margin = LinkedSession::maxLag + 8;
    // The margin is 248 samples. The range is trimmed by it at both ends, so every shift in [-248,
    // 248] stays inside the vectors.
    return bestDelay (a.data(), b.data(), std::max (from, margin), std::min (to, length - margin), -margin, margin);
}

void expectFollowersAlignToTheHub (LinkedSession& session, double maxSeconds)
{
    constexpr double fs = LinkedSession::sampleRate;
    const int stop = session.playUntilLocked();
    auto& hub = *session.tracks.front();

    // The hub writes no lock into its state.
    EXPECT_TRUE (savedProperty (*hub.host, "syncLag").isVoid());
    // Channel 0 of the link layout must have a nonzero owner.
    EXPECT_NE (linkLayout().channels[0].owner.load(), 0);

    for (auto it = session.tracks.begin() + 1; it != session.tracks.end(); ++it)
    {
        auto& t = **it;
        SCOPED_TRACE (t.name);
        ASSERT_GE (t.lockedAt, 0) << "no lock within " << hub.output.getNumSamples() / fs << " s";
        std::cout << "[   lock   ] " << t.name << " locked after " << t.lockedAt / fs << " s of hits\n";
        EXPECT_LT (t.lockedAt / fs, maxSeconds);

        EXPECT_EQ ((int) savedProperty (*t.host, "syncLag"), t.lag);
        EXPECT_EQ ((double) savedProperty (*t.host, "syncPol"), (double) t.lockPolarity);

        // Before the lock the output keeps the microphone's own timing...
        const int unaligned = t.lastUnlocked - LinkedSession::readDelay - 2 * LinkedSession::maxLag;
        ASSERT_GT (unaligned, (int) fs) << "locked too soon to see the unaligned output";
        // The window ends readDelay + 2 * maxLag, which is 1504 samples, before the last step that
        // was seen unlocked. It must exceed one second.
        EXPECT_EQ (compensatedDelay (t, hub, 0, unaligned, t.signBeforeLock), t.lag);

        // ...and once the lines have moved (a 10 ms crossfade) it meets the hub's.
        EXPECT_EQ (compensatedDelay (t, hub, t.lockedAt + 480, stop), 0);
    }
}

void expectListeningToSatPlaysTheSlot (BundleHost& receiver, juce::int64 timelineStart, int pathLatency)
{
    applySettings (receiver, { { "satOn", 1.0f }, { "satSlot", 4.0f / 7.0f }, { "satListen", 0.5f } });
    // Flushed before startTimeline, so the listen settings are in force from the first block.
    receiver.flushParameters();
    receiver.startTimeline (timelineStart);

    const int length = 30000;
    const auto cymbals = noise (length, 31, 0.7f), room = noise (length, 32, 0.2f);
    juce::AudioBuffer<float> buffer (2, length);
    const auto own = noise (length, 33, 0.5f);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, own.data(), length);

    // For each block, slot indices 4 and 0 each get one mono channel at that block's timeline
    // position.
    play (receiver, buffer, hostBlocks, {}, [&] (juce::int64 pos, int start, int n)
    {
        const float* first[] = { cymbals.data() + start };
        const float* other[] = { room.data() + start };
        transmitSatellite (4, pos, first, 1, n, false);
        transmitSatellite (0, pos, other, 1, n, false);
    });

    // The listen monitor's 12 ms crossfade ends well within the first readDelay samples.
    const int readDelay = std::max (1024, receiver.getBlockSize()) + receiver.getLatency() - pathLatency;
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + juce::String (c));
        int wrong = 0;

        // Every sample from readDelay on must equal the slot's signal exactly. Any trace of the
        // receiver's own noise counts as wrong.
        for (int i = readDelay; i < length; ++i)
            wrong += buffer.getSample (c, i) != cymbals[(size_t) (i - readDelay)];

        EXPECT_EQ (wrong, 0);
    }

    EXPECT_EQ (linkLayout().slots[4].present.load(), 1);
}
} // namespace bundletest
