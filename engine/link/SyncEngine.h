#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SyncAnalyser.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// One channel of the alignment delay: moves between 0 and 2 x maxLag samples around the neutral
// maxLag, crossfading from the old delay and gain to the new ones at every change.
struct CrossfadeDelay
{
    std::vector<float> buffer;
    int32_t writeIndex = 0;
    int32_t previousDelay = 0;
    int32_t delay = 0;
    int32_t fadeRemaining = 0;
    int32_t fadeLength = 480;
    float previousGain = 1.0f;
    float gain = 1.0f;

    // Sizes the line for lags of up to +-maxLag and parks it at the neutral delay maxLag.
    void prepare (int maxLag, int fadeSamples);

    // Starts a crossfade to delay d (clamped to the line) and gain g when either differs.
    void set (int d, float g) noexcept;

    // Moves to delay d and gain g at once: for a line that has carried no signal yet, where a
    // crossfade would only fade in from the neutral delay.
    void jump (int d, float g) noexcept;

    float processSample (float x) noexcept
    {
        const int32_t size = (int32_t) buffer.size();
        const int32_t w = writeIndex;
        const auto at = [&] (int32_t d) { const int32_t r = w - d; return buffer[(size_t) (r < 0 ? r + size : r)]; };

        buffer[(size_t) w] = x;
        float y;

        if (fadeRemaining > 0)
        {
            const float t = (float) fadeRemaining / (float) fadeLength;
            y = t * previousGain * at (previousDelay) + (1.0f - t) * gain * at (delay);
            --fadeRemaining;
        }
        else
        {
            y = gain * at (delay);
        }

        writeIndex = w + 1 == size ? 0 : w + 1;
        return y;
    }
};

// The hub's ear for its own drum: marks each hit of it from its onset through its decay. The
// hub's microphone is the snare's, so its loudest sound is the snare and every other drum reaches
// it 15 dB or more down as bleed: a sound within 10 dB of the loudest moment of the last 8 s starts
// a mark, which lasts until the hit has decayed by 30 dB or the signal rises again by 6 dB without
// coming that near (another drum's bleed over the snare's tail). Until the first hit, the loudest
// sound heard so far counts as the hub's own.
struct HitMarker
{
    static constexpr int numSlots = 16; // the loudest moment of each half second, for 8 s
    std::array<float, numSlots> slotPeaks {};
    float othersPeak = 0.0f; // the loudest of the slots but the current one
    float envelope = 0.0f;
    float release = 0.0f;    // per sample: a 20 ms fall
    float hitPeak = 0.0f;    // the marked hit's loudest moment
    float lowest = 0.0f;     // the envelope's lowest since then
    bool inHit = false;
    int32_t slot = 0, slotFill = 0, slotLength = 24000;

    void prepare (double fs) noexcept;
    void reset() noexcept;

    // marks[i] = 1 where x[i] belongs to a hit of the hub's own drum, else 0.
    void process (const float* x, uint8_t* marks, int n) noexcept;
};

// Aligns this instance's microphone in time (and, where allowed, polarity) to the hub, the snare's
// signal on sync channel 0. Once per sub-block it publishes the own mono signal on the own channel,
// reads the hub a fixed delay behind the shared timeline, feeds both to the analyser and, once that
// has locked, moves the two alignment lines that the processor runs its output through. An engine
// on channel 0 is a hub candidate: it becomes the hub while it holds the channel.
class SyncEngine
{
public:
    SyncEngine();
    ~SyncEngine();

    SyncEngine (const SyncEngine&) = delete;
    SyncEngine& operator= (const SyncEngine&) = delete;

    // From prepareToPlay; restarts the analyser thread.
    void prepare (int blockSize, int readDelay, int channel, bool polarityAllowed, double fs,
                  SyncBand band, float maxLagMs);

    // Audio thread, once per sub-block of n samples (at most the prepared block size) at timeline
    // position pos, with the processor's input channels at that point of its chain.
    void process (bool syncOn, int64_t pos, int n, const float* const* channels, int numChannels) noexcept;

    // Gives back the claims; the next block claims again.
    void release() noexcept;

    // A lock from a saved state (lag at 48 kHz); call after prepare. From its next block the
    // instance plays at that lock, whether or not the hub has been read yet, and holds it until the
    // analyser finds a lock of its own, or until no hub has been read for restoredHoldSeconds of
    // this instance's processing (the snare was removed). Counting processed samples, not the
    // clock, an offline render behaves as real-time playback does.
    void restoreLock (int32_t lag48, float polarity) noexcept;
    static constexpr double restoredHoldSeconds = 2.0;

    // A restored lock is in force (the state save and the lamp read it from the message thread).
    bool holdsRestoredLock() const noexcept { return restoredHeld.load (std::memory_order_relaxed); }

    // The lock a saved state should carry while it holds: the restored one as it was loaded (unless
    // it had to be clamped), else the analyser's lock, also while a silent hub leaves the lines at
    // it. False when no lock holds: Sync off, the hub role, or no hub read for restoredHoldSeconds.
    bool lockToSave (int32_t& lag48, float& polarity) const noexcept;

    int32_t instanceId;
    virveli::SyncAnalyser analyser;
    CrossfadeDelay alignDelay[2];
    DelayLine ownDelay;
    ChannelReadState hubRead;
    std::vector<float> hubBlock;
    std::vector<float> monoBlock;
    std::vector<uint8_t> markBlock; // the hub's marks: written as hub, read as follower
    HitMarker marker;
    int32_t channel = 1;
    float bandLow = 50.0f, bandHigh = 400.0f;
    bool polarityAllowed = true;
    double sampleRate = 48000.0;
    int32_t maxLag = 480;
    int32_t readDelay = 1024;
    int32_t analysedInput = -1; // -1: the average of the input channels
    std::atomic<bool> holdsHubClaim { false };
    std::atomic<bool> syncOn { false };
    bool hubReadOk = false;
    bool ownChannelClaimed = false;
    int32_t hubMissingSamples = 0; // processed since the hub was last read (counted up to the hold)

private:
    void setLines (int d, float g) noexcept;
    void applyLock (int lag, float polarity) noexcept;
    void takeRestoredLock() noexcept;

    // The restored lock, handed from the thread that restores it to the audio thread: the values
    // first, then a new request count.
    std::atomic<int32_t> restoredLag { 0 };   // at the engine's rate, clamped to maxLag
    std::atomic<int32_t> restoredLag48 { 0 }; // as it is saved again
    std::atomic<float> restoredPolarity { 1.0f };
    std::atomic<uint32_t> restoreRequests { 0 };
    std::atomic<bool> restoredHeld { false };
    // The lines play the analyser's lock. It stays in force while the hub falls silent (the
    // analyser then reports no reference), so a project saved then still carries it.
    std::atomic<bool> measuredHeld { false };
    // The audio thread's side.
    uint32_t restoresTaken = 0;
    int32_t locksBeforeRestore = 0;
    int32_t restoredHoldSamples = 96000;
    bool linesStarted = false; // a sub-block has passed through the lines since prepare
    bool linesJump = false;    // this is the first
};

// The lock as a saved state carries it: "syncLag" (at 48 kHz) and "syncPol".
void writeSyncLock (juce::ValueTree& tree, int32_t lag48, float polarity);

// Adds the locked lag (at 48 kHz) and polarity to a state tree (a restored lock in force counts);
// nothing when no lock holds.
void saveSyncState (juce::ValueTree& tree, const SyncEngine& engine);

// Reads them back; false, outputs untouched, when the tree holds no lock.
bool loadSyncState (const juce::ValueTree& tree, int32_t& lag48, float& polarity);
