/*
 * Builds and drives a whole kit's session. The constructor loads one prepared instance per
 * microphone row, snare first as the hub, and starts them all, plus the drum bus, on one fresh
 * timeline stretch. Each track's output starts as its microphones' signals, and the bus input as
 * their mix. run plays the kit in stretches of pollStep samples and polls after each one. Each
 * poll reads the lock attributes from every follower's saved state, and report turns those polls
 * into one line per follower.
 */
#include "tests/host/KitSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace bundletest
{
namespace
{
const std::vector<int> hostBlocks { 512, 300, 64, 448 };
constexpr int preparedBlock = 512;
constexpr int pollStep = 8192;

// A lag saved at 48 kHz, at the rate fs (as a restore converts it).
int atRate (const juce::String& saved48, double fs)
{
    // Rounded to the nearest sample, e.g. a saved "96" at 44100 Hz gives 96 * 44100 / 48000 =
    // 88.2, so 88.
    return (int) std::nearbyint (saved48.getDoubleValue() * fs / 48000.0);
}

} // namespace

KitSession::KitSession (const drumkit::Kit& k) : kit (k)
{
    using namespace drumkit;
    const double fs = kit.sampleRate;
    const auto start = freshTimelineStretch();

    struct Row { const char* name; const char* target; Mic left, right; };
    const Row rows[] = {
        { "snare", "HalvoSnare", snareTop, snareTop },
        { "kick", "HalvoKick", kickMic, kickMic },
        { "rack tom", "HalvoTom", rackTomMic, rackTomMic },
        { "floor tom", "HalvoTom", floorTomMic, floorTomMic },
        { "snare bottom", "HalvoBottom", snareBottom, snareBottom },
        { "hi-hat", "HalvoHihat", hatMic, hatMic },
        { "overhead", "HalvoOverhead", overheadLeft, overheadRight },
    };

    for (const auto& row : rows)
    {
        auto t = std::make_unique<KitTrack>();
        t->name = row.name;
        t->left = row.left;
        t->right = row.right;
        t->host = loadPrepared (row.target, fs, preparedBlock);
        if (t->host == nullptr)
        {
            // One failed load empties the whole session, so a test sees no tracks rather than a
            // partial kit; the bus is then never loaded.
            tracks.clear();
            return;
        }
        t->host->startTimeline (start);

        t->output.setSize (2, kit.length());
        t->output.copyFrom (0, 0, kit.mics[(size_t) row.left].data(), kit.length());
        t->output.copyFrom (1, 0, kit.mics[(size_t) row.right].data(), kit.length());

        // A stereo pair is followed through the louder of its two sides, the nearer one; the
        // snare-bottom microphone, inverted by its polarity switch, through the switch.
        t->snareLag = kit.snareLag (row.left);
        t->snarePolarity = kit.gain (row.left, snare) < 0.0f && row.left != snareBottom ? -1.0f : 1.0f;
        t->centres = row.left != row.right;
        t->snareCentre = kit.delay (row.left, snare) - kit.delay (row.right, snare);
        tracks.push_back (std::move (t));
    }

    bus = loadPrepared ("HalvoDrumBus", fs, preparedBlock);
    if (bus == nullptr)
    {
        tracks.clear();
        return;
    }
    bus->startTimeline (start);

    // The bus hears the mix of the microphones, the overheads on their sides.
    busInput.setSize (2, kit.length());
    busInput.clear();
    // Every microphone is added at 0.25 to both channels, except the overhead pair, whose left
    // feeds only channel 0 and whose right feeds only channel 1.
    for (int m = 0; m < numMics; ++m)
        for (int c = 0; c < 2; ++c)
            if (! (m == overheadLeft && c == 1) && ! (m == overheadRight && c == 0))
                busInput.addFrom (c, 0, kit.mics[(size_t) m].data(), kit.length(), 0.25f);
}

void KitSession::play (int from, int to)
{
    for (int s = from; s < to;)
    {
        // nextBlock persists across calls, so the length cycle carries over poll boundaries. One
        // 8192 stretch holds six full cycles of 1324 samples (7944); the next 512 is then cut to
        // 248, and the following stretch opens with 300.
        const int n = std::min (hostBlocks[nextBlock++ % hostBlocks.size()], to - s);

        for (auto& t : tracks)
        {
            // The view refers to the track's own samples at offset s, so processing writes the
            // result back into output.
            juce::AudioBuffer<float> view (t->output.getArrayOfWritePointers(), 2, s, n);
            t->host->processBlock (view);
        }

        juce::AudioBuffer<float> view (busInput.getArrayOfWritePointers(), 2, s, n);
        bus->processBlock (view);
        s += n;
    }
}

void KitSession::poll (int at)
{
    const double fs = kit.sampleRate;

    // Starts past the first track, the hub; only followers are polled.
    for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
    {
        auto& t = **it;
        const auto chunk = BundleHost::pluginChunkOf (t.host->saveState());
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        // Without readable XML, both polls keep only their position at and default to unlocked.
        drumkit::LockPoll sync { at }, centre { at };

        if (xml != nullptr)
        {
            sync.locked = xml->hasAttribute ("syncLag");
            sync.lag = atRate (xml->getStringAttribute ("syncLag"), fs);
            // Negative polarity is noted only for a locked follower whose stored syncPol is below
            // zero; an absent value reads as 1.0.
            sync.polarity = sync.locked && xml->getDoubleAttribute ("syncPol", 1.0) < 0.0 ? -1.0f : 1.0f;
            centre.locked = xml->hasAttribute ("keskiLag");
            centre.lag = atRate (xml->getStringAttribute ("keskiLag"), fs);
        }

        t.syncPolls.push_back (sync);
        if (t.centres)
            t.centrePolls.push_back (centre);
    }
}

void KitSession::run()
{
    for (int end = 0; end < kit.length();)
    {
        const int from = end;
        // The last stretch is cut at the kit's end, so it may be shorter than pollStep.
        end = std::min (kit.length(), end + pollStep);
        play (from, end);

        // The analysers look for windows every 40 ms.
        BundleHost::pumpMessages (45);
        poll (end);
    }
}

std::string KitSession::report() const
{
    std::string text;

    for (auto it = tracks.begin() + 1; it != tracks.end(); ++it)
    {
        const auto& t = **it;
        text += "[   kit    ] " + drumkit::describe (t.name, t.snareLag, t.syncRecord(), kit.sampleRate) + "\n";
        if (t.centres)
            text += "[   kit    ] " + drumkit::describe (std::string (t.name) + " centring", t.snareCentre, t.centreRecord(), kit.sampleRate) + "\n";
    }

    return text;
}
} // namespace bundletest
