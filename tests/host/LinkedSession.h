#pragma once

#include "tests/host/BundleTestSupport.h"

#include <memory>
#include <vector>

namespace bundletest
{
// Several bundles in one process as a DAW holds them, all on one timeline and meeting through the
// link segment: the first track is the snare hub, the others microphones that follow it.

// One microphone of the session, played by a bundle.
struct Track
{
    Track (const char* trackName, int trackLag, bool trackInverted) : name (trackName), lag (trackLag), inverted (trackInverted) {}

    const char* name;
    int lag;                   // how much later than the snare's it hears each hit (negative: earlier)
    bool inverted;             // wired the other way round
    float lockPolarity = 1.0f; // the polarity its lock should report
    float signBeforeLock = 1.0f; // its output against the snare's while it keeps its own timing

    std::unique_ptr<BundleHost> host;
    juce::AudioBuffer<float> output; // the microphone's signal, processed in place
    int latency = 0;
    int lockedAt = -1;
    int lastUnlocked = 0;

    bool isLocked();

    // One host block, [start, start + n) of the output, in place.
    void process (int start, int n);
};

class LinkedSession
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int preparedBlock = 512;
    static constexpr int maxLag = 240; // 5 ms, every follower's reach
    static constexpr int readDelay = 1024;

    // The session's start on the timeline: a stretch no earlier session of this process wrote.
    // hostTime is what the host labels each instance's blocks with.
    explicit LinkedSession (HostTime hostTime = HostTime::input);

    // A bundle with the settings applied, prepared at 48 kHz / 512 and on the session's timeline;
    // null (and a failure) when it does not load.
    std::unique_ptr<BundleHost> load (const char* target, const Settings& settings) const;

    Track& add (const char* name, int lag, bool inverted);

    // Every track gets the hits as its microphone hears them (both channels).
    void feed (const std::vector<float>& hits);

    // Plays [from, to) in host blocks; the tracks of a block run one after another, the hub first.
    void play (int from, int to);

    // Plays in steps of 8192 samples until every follower is locked (or the hits end), noting when
    // each locked; then 1.5 s more. Returns where it stopped.
    int playUntilLocked();

    std::vector<std::unique_ptr<Track>> tracks;

    const HostTime hostTime;

private:
    juce::int64 start = 0;
    size_t nextBlock = 0;
};

// Where the follower's output, moved back by its latency as a host's delay compensation does,
// best meets the hub's, moved back by the hub's latency, over [from, to) of that compensated
// time; sign -1 looks for the follower inverted.
int compensatedDelay (const Track& follower, const Track& hub, int from, int to, float sign = 1.0f);

// Every follower of a session played until locked: it locks within maxSeconds of hits to its lag
// and polarity (reporting when), keeps its own timing before the lock and, from the lock on,
// comes out aligned with the hub to the sample, in the hub's polarity.
void expectFollowersAlignToTheHub (LinkedSession& session, double maxSeconds);

// A transmitter later in the host's order (a cymbal or room microphone) sends on satellite slot 5
// and another on slot 1. A receiver switched to slot 5 and listening to "Sat", running on the
// host's timeline from timelineStart, outputs exactly that slot's signal, read readDelay behind
// its own position, in place of its own, and then padded like the rest of its output from its own
// path's latency (pathLatency) to the latency it reports.
void expectListeningToSatPlaysTheSlot (BundleHost& receiver, juce::int64 timelineStart, int pathLatency);
} // namespace bundletest
