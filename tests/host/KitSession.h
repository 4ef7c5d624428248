#pragma once

#include "tests/host/BundleTestSupport.h"
#include "tests/support/DrumKit.h"

#include <memory>
#include <string>
#include <vector>

namespace bundletest
{
// A whole kit's session in one process, as a DAW holds it: every microphone of a drumkit::Kit on
// a track of its own with the suite's plug-in for it at its defaults (Sync on), the snare top the
// hub, the two toms on two Tom instances, the overhead pair on one Overhead/Room, and a Drum Bus on
// the mix; all on one timeline at the kit's rate. While it plays it notes, every 8192 samples,
// which lock each follower (and the overhead's centring) holds, read from their saved states.

struct KitTrack
{
    const char* name;
    drumkit::Mic left, right; // the microphone on each channel (the same one for a mono source)
    std::unique_ptr<BundleHost> host;
    juce::AudioBuffer<float> output; // its microphone's signal, processed in place

    // What a lock on the snare is here, at the kit's rate.
    int snareLag = 0;
    float snarePolarity = 1.0f;
    bool centres = false; // the overhead: its centring too
    int snareCentre = 0;  // how much later the left channel hears the snare than the right

    std::vector<drumkit::LockPoll> syncPolls;   // "syncLag" and "syncPol" in its saved state
    std::vector<drumkit::LockPoll> centrePolls; // "keskiLag"

    drumkit::LockRecord syncRecord() const { return drumkit::recordOf (syncPolls, snareLag, snarePolarity); }
    drumkit::LockRecord centreRecord() const { return drumkit::recordOf (centrePolls, snareCentre, 1.0f); }
};

class KitSession
{
public:
    // Every bundle loaded and prepared at the kit's rate with 512-sample blocks; a failure, and no
    // tracks, when one does not load.
    explicit KitSession (const drumkit::Kit& kit);

    // Plays the whole kit in host blocks of changing length, the hub first in each, noting the
    // locks every 8192 samples (after the analysers have had time to take their windows).
    void run();

    // The table of locks and shares, one line per follower (and the centring).
    std::string report() const;

    const drumkit::Kit& kit;
    std::vector<std::unique_ptr<KitTrack>> tracks; // the hub first
    std::unique_ptr<BundleHost> bus;
    juce::AudioBuffer<float> busInput;

private:
    void play (int from, int to);
    void poll (int at);

    size_t nextBlock = 0;
};
} // namespace bundletest
