#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Filters.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SyncAnalyser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

// BD Thru: takes the kick plug-in's finished output (sync channel 5 of the link) out of the bus, so
// that the bus processing works on everything but the kick, and hands the owner the removed part to
// add back afterwards. The kick is read 1024 samples behind the shared timeline and the bus is
// delayed by that plus the largest lag it follows (1536), so the kick's signal is always there
// before the bus needs it. Its own analyser measures how late the kick arrives in the bus; its gain
// per bus channel is estimated in a band around 150 Hz and the removal engages, with hysteresis,
// only while the kick explains a clear share of that band.
struct BdThruSeparator
{
    static constexpr int kickChannel = 5;
    static constexpr int readBehind = 1024;
    static constexpr int maxLag = 1536;
    static constexpr int kickRingSize = 16384;
    static constexpr int64_t kickRingMask = kickRingSize - 1;
    static constexpr int fineReach = 6; // the fine search looks this many samples either side

    // What the editor shows.
    enum Published : int32_t { noKick = 0, kickHeard = 1, removing = 2 };

    virveli::SyncAnalyser analyser; // own: the bus, reference: the kick
    StereoBiquad busFilter;         // band-pass 150 Hz, Q 0.35, per bus channel
    StereoBiquad kickFilter;        // the same; only its left filter runs, on the kick
    DelayLine busDelay[2];          // the bus, `latency` samples late
    DelayLine kickDelay[2];         // the removed kick, one lookahead late, for the add-back
    std::vector<float> kickRing;    // kick samples by timeline position p at p & kickRingMask
    std::vector<float> readBuffer;
    float fineCorrelation[2 * fineReach + 1] {};
    int32_t fineCount = 0;
    int32_t workingLag = 0;
    int32_t latency = readBehind + maxLag;
    int64_t blockPosition = 0;
    int64_t kickLead = 0; // how far the kick's timeline runs ahead of the bus's
    float crossPower[2] { 0.0f, 0.0f };
    float residualPower[2] { 0.0f, 0.0f };
    float busPower[2] { 0.0f, 0.0f };
    float kickGain[2] { 0.0f, 0.0f };
    float removedKick[2] { 0.0f, 0.0f };
    float kickPower = 0.0f;
    float kickBandSample = 0.0f;
    float smoothing = 0.0f;       // of the powers and correlations: 0.5 s
    float engageSmoothing = 0.0f; // of engage: 50 ms
    float engage = 0.0f;          // the removal's depth now, 0 .. depth
    float depth = 0.0f;           // asked for: 0 Off, 0.5 Half, 1 Full
    bool kickAlive = false;
    bool engaged = false;
    double sampleRate = 48000.0;
    ChannelReadState readState;
    std::atomic<int32_t> publishedState { noKick };
    std::atomic<float> publishedDepthDb { 0.0f }; // the residual in the kick's band, 0 or negative

    // A kick is silent between its hits, and the analyser finds no reference in a window of that
    // silence. So the kick counts as gone only after 1.5 s without a sound, and the lock is the
    // separator's: taken from the analyser when it locks (with its lag) and kept until the kick is gone.
    bool locked = false;
    int32_t lockedLag = 0;
    int32_t silentSamples = 0;
    int32_t silenceHold = 72000;

    // Sizes everything and restarts the analysis thread (waiting for it to stop, at most 2 s).
    void prepare (int blockSize, int lookahead, double fs);

    // Maps the link segment, which the kick is read from: never on the audio thread, which finds no
    // kick until this has happened.
    void mapLink();
    std::atomic<bool> linkMapped { false };

    // Clears the signal state; the analyser keeps its results.
    void reset() noexcept;

    // Once per sub-block of n samples at timeline position pos, before its samples: reads the kick
    // from the link. depth is how much of the kick BD Thru takes out (0 .. 1).
    //
    // The kick is read readBehind behind where its own timeline stands against the bus's. A host
    // that labels blocks with the time of their input gives both the same position in a cycle; one
    // that labels them with the time their output is heard gives the bus, whose input is the kick's
    // output already heard, positions that lag the kick's by the bus's own latency and more.
    void readKick (int64_t pos, int n, float depth) noexcept;

    // Channel 0 before channel 1 at every sample i of the sub-block: the bus `latency` samples late,
    // less the aligned kick.
    float separateKick (int channel, int i, float x) noexcept
    {
        const float c0 = smoothing;
        const float c1 = 1.0f - c0;

        const float e = busDelay[channel].push (x);
        const int64_t f = blockPosition - latency + i;
        const float g = kickRing[(size_t) ((f - workingLag) & kickRingMask)];

        if (channel == 0)
        {
            if (kickAlive && depth > 0.0f)
                analyser.pushPair (e, kickRing[(size_t) (f & kickRingMask)]);

            if (locked)
                searchFine (e, f);

            const float h = kickFilter.processSample (0, g);
            kickPower = c0 * kickPower + c1 * h * h;
            kickBandSample = h;
        }

        const float hb = busFilter.processSample (channel, e);
        crossPower[channel] = c0 * crossPower[channel] + c1 * kickBandSample * hb;

        const bool active = locked && kickAlive;
        const float m = active && kickPower > 1.0e-9f ? std::clamp (crossPower[channel] / kickPower, 0.0f, 4.0f) : 0.0f;
        kickGain[channel] = m;

        const float r = hb - kickBandSample * m;
        residualPower[channel] = c0 * residualPower[channel] + c1 * r * r;
        busPower[channel] = c0 * busPower[channel] + c1 * hb * hb;

        if (channel == 0)
            updateEngagement (active);

        removedKick[channel] = g * m * engage;
        return e - removedKick[channel];
    }

    // While BD Thru has never been used the bus still runs through the delay, so it holds the
    // recent bus when BD Thru latches.
    void delayBus (int channel, float x) noexcept { busDelay[channel].push (x); }

    // After the bus processing: what separateKick removed from the channel, one lookahead late.
    float addBack (int channel) noexcept { return kickDelay[channel].push (removedKick[channel]); }

    void flushDenormals() noexcept { flushAll (busFilter, kickFilter); }

private:
    void followKickTimeline (int64_t pos, int n) noexcept;
    void searchFine (float e, int64_t f) noexcept;
    void updateEngagement (bool active) noexcept;
};

// n samples of the kick's output from timeline position pos when the channel has a publisher, covers
// the window and is fresh; otherwise zeros and false.
bool readKickChannel (int64_t pos, float* dst, int n, ChannelReadState& state, double fs) noexcept;

// The kick's channel has a publisher that has written in the last 1.5 s.
bool kickPresent() noexcept;
