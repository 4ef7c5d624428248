#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A drum kit in a room, recorded with every microphone a session has: each microphone hears every
// drum, the one it is placed at loudest and the others later and softer, by its distance to each.
// The kit plays a 120 bpm groove with tom fills, so the sync tests can hear what a real kit gives
// the link: bleed everywhere, and drums that take turns being loudest.
namespace drumkit
{
enum Drum { kick, snare, hat, rackTom, floorTom, crash, numDrums };

enum Mic { kickMic, snareTop, snareBottom, rackTomMic, floorTomMic, hatMic, overheadLeft, overheadRight, numMics };

const char* nameOf (Mic mic);

struct Options
{
    double sampleRate = 48000.0;
    double seconds = 30.0;
    bool invertKickAndHat = false; // the kick and hi-hat microphones wired the other way round
    uint32_t seed = 29;
};

struct Hit
{
    Drum drum;
    int64_t at;     // sample at the drum (before any distance)
    float velocity; // peak amplitude at its own microphone
};

struct Kit
{
    double sampleRate = 48000.0;
    std::array<std::vector<float>, numMics> mics; // what each microphone records
    std::vector<Hit> hits;                        // in time order

    // How many samples after the hit a microphone hears a drum (the sound's path through the
    // room), and at what gain (negative: that microphone hears the drum inverted).
    int delay (Mic mic, Drum drum) const { return delays[(size_t) mic][(size_t) drum]; }
    float gain (Mic mic, Drum drum) const { return gains[(size_t) mic][(size_t) drum]; }

    // How much later than the snare-top microphone a microphone hears the snare: the lag its sync
    // should lock to.
    int snareLag (Mic mic) const { return delay (mic, snare) - delay (snareTop, snare); }

    // Where the tom fills are: [start, end) in samples at the drums.
    std::vector<std::pair<int64_t, int64_t>> fills;

    int length() const { return (int) mics[0].size(); }

    std::array<std::array<int, numDrums>, numMics> delays {};
    std::array<std::array<float, numDrums>, numMics> gains {};
};

// What a follower's lock was at one moment of a kit's playing.
struct LockPoll
{
    int at;               // samples played
    bool locked = false;
    int lag = 0;          // samples at the kit's rate
    float polarity = 1.0f;
};

// What a follower's polls add up to against the lock it should hold.
struct LockRecord
{
    int firstLock = -1;        // samples played at the first poll that found a lock; -1 never
    LockPoll first;            // that poll
    double shareOnSnare = 0.0; // of the polls from the first lock on, those within a sample of the lag, in its polarity
    std::map<std::string, int> held; // "lag" or "lag inverted" -> polls from the first lock on
};

LockRecord recordOf (const std::vector<LockPoll>& polls, int lag, float polarity);

// One line of a table of locks: the follower, the lag it should hold, when it first locked and
// what it held from then on.
std::string describe (const std::string& name, int lag, const LockRecord& record, double sampleRate);

// The groove: kick on 1 and 3 (and on the "and" of 3 in every second bar), snare on 2 and 4,
// eighth-note hats, and in every fourth bar a fill of eight sixteenth strokes (on the toms, the
// second fill starting on the snare) in place of its last two beats and their hats, and a crash
// and kick on the next downbeat; the third bar of every four opens with a crash on kick and snare
// together.
// Each stroke is a little early or late and louder or softer, as a drummer plays.
Kit makeKit (const Options& options);
} // namespace drumkit
