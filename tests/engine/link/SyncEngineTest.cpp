#include "engine/link/SyncEngine.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

using virveli::SyncAnalyser;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

struct Settings
{
    const char* name;
    int channel;
    bool polarityAllowed;
    SyncBand band;
    float maxLagMs;
};

const Settings snare { "snare", 0, true, { 100.0f, 1500.0f }, 5.0f };
const Settings kick { "kick", 1, true, { 50.0f, 400.0f }, 5.0f };
const Settings tom { "tom", 3, false, { 150.0f, 2500.0f }, 5.0f };

void prepare (SyncEngine& e, const Settings& s)
{
    e.prepare (blockSize, std::max (1024, blockSize), s.channel, s.polarityAllowed, fs, s.band, s.maxLagMs);
}

// Processes one block of a mono signal given as two identical channels.
void processMono (SyncEngine& e, bool on, int64_t pos, const float* x, int n = blockSize)
{
    const float* channels[] = { x, x };
    e.process (on, pos, n, channels, 2);
}

struct Noise
{
    uint32_t state;
    float next() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 8388608.0f - 1.0f; }
};

// A drum recording: decaying hits at 120 bpm (one every 24000 samples at 48 kHz) with varying
// strength and colour, over a quiet noise bed.
std::vector<float> drumTrack (int length)
{
    std::vector<float> x ((size_t) length);
    Noise noise { 1234 };

    for (auto& v : x)
        v = 0.003f * noise.next();

    const float freqs[] = { 65.0f, 140.0f, 230.0f, 420.0f, 900.0f, 1700.0f };

    for (int start = 5000, hit = 0; start < length; start += 24000, ++hit)
    {
        const float strength = 0.4f + 0.1f * (float) (hit % 5);
        float phases[6];
        for (auto& p : phases)
            p = 3.14159265f * noise.next();

        for (int i = 0; start + i < length && i < 24000; ++i)
        {
            const float t = (float) i / (float) fs;
            float body = 0.0f;
            for (int k = 0; k < 6; ++k)
                body += std::sin (2.0f * 3.14159265f * freqs[k] * t + phases[k]) / (float) (1 + k / 2);
            const float burst = noise.next() * std::exp (-t / 0.01f);
            x[(size_t) (start + i)] += strength * (std::exp (-t / 0.09f) * body * 0.5f + burst);
        }
    }

    return x;
}

const std::vector<float>& sharedTrack()
{
    static const auto track = drumTrack (48000 * 24);
    return track;
}
} // namespace

TEST (SyncEngine, PreparesTheTomAt48k)
{
    SyncEngine e;
    prepare (e, tom);

    EXPECT_EQ (e.maxLag, 240);
    EXPECT_EQ (e.readDelay, 1024);
    for (const auto& line : e.alignDelay)
    {
        EXPECT_EQ (line.buffer.size(), 484u);
        EXPECT_EQ (line.delay, 240);
        EXPECT_EQ (line.fadeLength, 480);
        EXPECT_EQ (line.gain, 1.0f);
    }
    EXPECT_EQ (e.ownDelay.buffer.size(), 1026u);
    EXPECT_EQ (e.ownDelay.delay, 1024);
    EXPECT_EQ (e.hubBlock.size(), (size_t) blockSize);
    EXPECT_FALSE (e.analyser.isPolarityAllowed());
    EXPECT_EQ (e.analyser.getMaxLag(), 240);

    // A lag range below one sample still searches +-1.
    e.prepare (blockSize, 1024, tom.channel, false, fs, tom.band, 0.0f);
    EXPECT_EQ (e.maxLag, 1);
    EXPECT_EQ (e.analyser.getMaxLag(), 1);
    EXPECT_EQ (e.alignDelay[0].buffer.size(), 6u);
}

TEST (SyncEngine, CrossfadeDelayMovesOverItsFade)
{
    CrossfadeDelay line;
    line.prepare (240, 480);
    std::vector<float> out;

    for (int i = 0; i < 2000; ++i)
    {
        if (i == 1000)
            line.set (210, -1.0f);
        out.push_back (line.processSample ((float) i));
    }

    EXPECT_EQ (out[999], 999.0f - 240.0f);
    // t runs from 1 down: sample 1000 is still all old, sample 1240 half and half.
    EXPECT_FLOAT_EQ (out[1000], 1000.0f - 240.0f);
    EXPECT_FLOAT_EQ (out[1240], 0.5f * (1240.0f - 240.0f) - 0.5f * (1240.0f - 210.0f));
    EXPECT_EQ (out[1480], -(1480.0f - 210.0f));
    EXPECT_EQ (out[1999], -(1999.0f - 210.0f));

    line.set (5000, -1.0f); // clamped to the line's 483 samples
    EXPECT_EQ (line.delay, 483);
    const int fade = line.fadeRemaining;
    line.set (483, -1.0f); // unchanged: no new fade
    EXPECT_EQ (line.fadeRemaining, fade);
}

TEST (SyncEngine, EnvironmentSwitches)
{
    linktest::clearLinkRecords();

    {
        setenv ("HALVO_SYNC_BAND", "120,900", 1);
        SyncEngine e;
        prepare (e, tom);
        EXPECT_EQ (e.bandLow, 120.0f);
        EXPECT_EQ (e.bandHigh, 900.0f);

        for (const char* malformed : { "120", "1,2,3", "" })
        {
            setenv ("HALVO_SYNC_BAND", malformed, 1);
            prepare (e, kick);
            EXPECT_EQ (e.bandHigh, 400.0f) << malformed;
        }
        unsetenv ("HALVO_SYNC_BAND");
    }

    // "HALVO_SYNC_KANAVA": the analysed (and published) channel; out of range means the average.
    const std::vector<float> left (blockSize, 0.5f), right (blockSize, -0.25f);
    const float* stereo[] = { left.data(), right.data() };
    const float* mono[] = { left.data() };
    struct Case { const char* value; const float* const* channels; int numChannels; float expected; };
    const Case cases[] = {
        { nullptr, stereo, 2, 0.125f },
        { "1", stereo, 2, -0.25f },
        { "0", stereo, 2, 0.5f },
        { "1", mono, 1, 0.5f },
        { "x", stereo, 2, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "unset" : c.value);
        if (c.value != nullptr)
            setenv ("HALVO_SYNC_KANAVA", c.value, 1);
        SyncEngine e;
        prepare (e, tom);
        unsetenv ("HALVO_SYNC_KANAVA");

        e.process (false, 4096, blockSize, c.channels, c.numChannels);
        ASSERT_TRUE (e.ownChannelClaimed);
        std::vector<float> published (blockSize);
        ChannelReadState state;
        ASSERT_TRUE (readChannel (tom.channel, 4096, published.data(), blockSize, state, fs));
        EXPECT_EQ (published[7], c.expected);
        EXPECT_EQ (linkLayout().channels[tom.channel].peak.load(), std::abs (c.expected));
    }
}

TEST (SyncEngine, SavesAndLoadsTheLockAt48k)
{
    SyncEngine e;
    e.sampleRate = 96000.0;
    e.analyser.lag = 40;
    e.analyser.polarity = -1.0f;

    juce::ValueTree tree ("PARAMS");
    saveSyncState (tree, e);
    EXPECT_FALSE (tree.hasProperty ("syncLag")) << "nothing is saved without a lock";

    e.analyser.state = SyncAnalyser::locked;
    saveSyncState (tree, e);
    EXPECT_TRUE (tree.getProperty ("syncLag").isInt());
    EXPECT_EQ ((int) tree.getProperty ("syncLag"), 20);
    EXPECT_TRUE (tree.getProperty ("syncPol").isDouble());

    int32_t lag48 = 99;
    float polarity = 0.0f;
    ASSERT_TRUE (loadSyncState (tree, lag48, polarity));
    EXPECT_EQ (lag48, 20);
    EXPECT_EQ (polarity, -1.0f);

    juce::ValueTree bare ("PARAMS");
    bare.setProperty ("syncLag", 7, nullptr);
    ASSERT_TRUE (loadSyncState (bare, lag48, polarity));
    EXPECT_EQ (lag48, 7);
    EXPECT_EQ (polarity, 1.0f);

    lag48 = 5;
    polarity = 0.5f;
    EXPECT_FALSE (loadSyncState (juce::ValueTree ("PARAMS"), lag48, polarity));
    EXPECT_EQ (lag48, 5);
    EXPECT_EQ (polarity, 0.5f);
}

TEST (SyncEngine, SecondSnareFollowsUntilTheHubSwitchesOff)
{
    linktest::clearLinkRecords();
    SyncEngine first, second;
    prepare (first, snare);
    prepare (second, snare);
    const std::vector<float> x (blockSize, 0.1f);
    int64_t pos = 0;

    for (int block = 0; block < 8; ++block, pos += blockSize)
    {
        processMono (first, true, pos, x.data());
        processMono (second, true, pos, x.data());
        EXPECT_TRUE (first.holdsHubClaim.load());
        EXPECT_EQ (first.analyser.state.load(), SyncAnalyser::hub);
        EXPECT_FALSE (second.holdsHubClaim.load()) << "refused while the first writes";
        EXPECT_TRUE (second.hubReadOk) << "it follows the first instead";
        EXPECT_EQ (linkLayout().hubMarks.writer.load(), first.instanceId) << "only the hub marks its hits";
    }

    processMono (first, false, pos, x.data());
    EXPECT_FALSE (first.holdsHubClaim.load());
    EXPECT_EQ (linkLayout().channels[0].owner.load(), 0) << "given back in the block it switched off";
    EXPECT_EQ (first.analyser.state.load(), SyncAnalyser::noReference);
    EXPECT_EQ (first.alignDelay[0].delay, first.maxLag);

    processMono (second, true, pos, x.data());
    EXPECT_TRUE (second.holdsHubClaim.load()) << "hub in its next block";
    EXPECT_EQ (linkLayout().channels[0].owner.load(), second.instanceId);
    EXPECT_EQ (second.analyser.state.load(), SyncAnalyser::hub);
    EXPECT_EQ (linkLayout().hubMarks.writer.load(), second.instanceId);

    second.release();
    EXPECT_EQ (linkLayout().channels[0].owner.load(), 0);
}

// The hub's microphone is the snare's: its own hits are the loudest sound in it and every other
// drum reaches it as bleed 15 dB or more down. A hit of its own is marked from its first sample
// until it has decayed by 30 dB, or until bleed rises over its tail; bleed alone never is; and
// samples that are no finite number do not keep the marker from marking the next hit.
TEST (SyncEngine, TheHubMarksItsOwnHitsFromOnsetThroughDecayButNotTheBleed)
{
    constexpr double twoPi = 6.283185307179586;
    std::vector<float> x ((size_t) (5.0 * fs), 0.0f);
    const auto add = [&] (double at, float level, double decay, double frequency)
    {
        for (auto i = (size_t) (at * fs); i < x.size(); ++i)
        {
            const double t = (double) i / fs - at;
            x[i] += (float) (level * std::exp (-t / decay) * std::sin (twoPi * frequency * t));
        }
    };
    const auto snareHit = [&] (double at) { add (at, 0.8f, 0.1, 185.0); };
    const auto tomBleed = [&] (double at) { add (at, 0.8f * 0.16f, 0.3, 140.0); }; // 16 dB down

    snareHit (0.2);
    tomBleed (1.0);
    snareHit (2.0);
    tomBleed (2.29); // the snare's tail is 25 dB down by then
    snareHit (3.0);
    x[(size_t) (4.0 * fs)] = std::numeric_limits<float>::quiet_NaN();
    x[(size_t) (4.1 * fs)] = std::numeric_limits<float>::infinity();
    snareHit (4.5);

    HitMarker marker;
    marker.prepare (fs);
    std::vector<uint8_t> marks (x.size());
    for (size_t start = 0; start < x.size(); start += blockSize)
        marker.process (x.data() + start, marks.data() + start, (int) std::min ((size_t) blockSize, x.size() - start));

    struct Case { const char* what; double at; bool marked; };
    const Case cases[] = {
        { "silence", 0.1, false },
        { "a hit from its start", 0.2 + 0.001, true },
        { "its decay 25 dB down", 0.2 + 0.25, true },
        { "decayed by more than 30 dB", 0.2 + 0.4, false },
        { "bleed alone", 1.0 + 0.01, false },
        { "bleed ringing on", 1.0 + 0.3, false },
        { "a hit over the bleed's tail", 2.0 + 0.01, true },
        { "its tail just before more bleed", 2.28, true },
        { "the bleed over its tail", 2.29 + 0.01, false },
        { "the bleed ringing on", 2.29 + 0.3, false },
        { "silence after a NaN and an infinity", 4.3, false },
        { "the next hit", 4.5 + 0.001, true },
        { "that hit decayed", 4.5 + 0.4, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (marks[(size_t) (c.at * fs)] == 1, c.marked) << c.what << " at " << c.at << " s";

    // The marks run unbroken through each hit.
    for (double t = 3.001; t < 3.3; t += 0.001)
        ASSERT_EQ (marks[(size_t) (t * fs)], 1) << t;
}

// The hub publishes its marks beside each block of channel 0, as its marker gives them for its
// mono signal; publishing, reading and passing them on, hub and follower allocate nothing.
TEST (SyncEngine, TheHubPublishesItsMarksBesideChannelZeroWithoutAllocating)
{
    linktest::clearLinkRecords();
    SyncEngine hub, follower;
    prepare (hub, snare);
    prepare (follower, kick);
    const auto& track = sharedTrack();
    HitMarker reference;
    reference.prepare (fs);
    std::vector<uint8_t> expected ((size_t) blockSize), published ((size_t) blockSize);
    int marked = 0;

    for (int64_t pos = 0; pos + blockSize <= 48000 * 2; pos += blockSize)
    {
        allocations::startCounting();
        processMono (hub, true, pos, track.data() + pos);
        processMono (follower, true, pos, track.data() + pos);
        ASSERT_EQ (allocations::stopCounting(), 0) << "at " << pos;

        reference.process (track.data() + pos, expected.data(), blockSize);
        ASSERT_TRUE (readHubMarks (pos, published.data(), blockSize));
        ASSERT_EQ (published, expected) << "at " << pos;
        for (auto m : published)
            marked += m;
    }

    EXPECT_GT (marked, 0);
    EXPECT_TRUE (follower.hubReadOk);
}

// A snare hub and one follower in one process: the follower's microphone hears the hub's drum
// hits `delay` samples later (and inverted when sign < 0). It must lock to the exact lag and set
// its lines so that its output is its input delayed by maxLag - lag.
struct LockCase
{
    const Settings* follower;
    int delay;
    float sign;
    int expectedLineDelay;
    float expectedGain;
};

void PrintTo (const LockCase& c, std::ostream* os)
{
    *os << c.follower->name << " lag " << c.delay << (c.sign < 0 ? " inverted" : "");
}

class SyncLock : public testing::TestWithParam<LockCase>
{
};

TEST_P (SyncLock, FollowerLocksAndAligns)
{
    const auto& c = GetParam();
    linktest::clearLinkRecords();
    const auto& track = sharedTrack();
    constexpr int margin = 64;
    const int length = (int) track.size() - 2 * margin;

    // Hub hears x[t], the follower sign * x[t - delay] plus a little noise of its own.
    std::vector<float> hubIn ((size_t) length), ownIn ((size_t) length);
    Noise own { 77 };
    for (int t = 0; t < length; ++t)
    {
        hubIn[(size_t) t] = track[(size_t) (margin + t)];
        ownIn[(size_t) t] = c.sign * track[(size_t) (margin + t - c.delay)] + 0.0005f * own.next();
    }

    SyncEngine hub, follower;
    prepare (hub, snare);
    prepare (follower, *c.follower);
    ASSERT_EQ (follower.maxLag, 240);

    int64_t pos = 0, pairs = 0;
    bool locked = false;

    for (; pos + blockSize <= length && ! locked; pos += blockSize)
    {
        processMono (hub, true, pos, hubIn.data() + pos);
        processMono (follower, true, pos, ownIn.data() + pos);
        ASSERT_TRUE (hub.holdsHubClaim.load());
        ASSERT_TRUE (follower.ownChannelClaimed);

        if (follower.hubReadOk)
            pairs += blockSize;

        const int windows = pairs < SyncAnalyser::windowSize ? 0 : (int) ((pairs - SyncAnalyser::windowSize) / SyncAnalyser::hopSize + 1);
        linktest::waitForAnalysis (follower.analyser, windows);
        locked = follower.analyser.state.load() == SyncAnalyser::locked;
    }

    ASSERT_TRUE (locked) << "no lock within " << (double) length / fs << " s";
    const double seconds = (double) pos / fs;
    std::printf ("[ lock     ] %s, lag %+d%s: locked after %.2f s of 120 bpm hits (%d windows)\n",
                 c.follower->name, c.delay, c.sign < 0 ? " inverted" : "", seconds, follower.analyser.analysedWindows());
    RecordProperty ("lockSeconds", juce::String (seconds, 2).toStdString());

    EXPECT_EQ (follower.analyser.lag.load(), c.delay);
    EXPECT_EQ (follower.analyser.polarity.load(), c.sign);

    // The next block moves the lines; the processor then runs its output through them.
    processMono (hub, true, pos, hubIn.data() + pos);
    processMono (follower, true, pos, ownIn.data() + pos);

    for (auto& line : follower.alignDelay)
    {
        EXPECT_EQ (line.delay, c.expectedLineDelay);
        EXPECT_EQ (line.gain, c.expectedGain);

        std::vector<float> out ((size_t) blockSize * 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = line.processSample (ownIn[(size_t) pos + i]);

        // Once the crossfade has run out the output is the input, delayed and signed exactly.
        for (size_t i = (size_t) line.fadeLength; i < out.size(); ++i)
            ASSERT_EQ (out[i], c.expectedGain * ownIn[(size_t) pos + i - (size_t) c.expectedLineDelay]) << i;
    }

    // Switching Sync off parks the lines at the neutral delay again.
    processMono (follower, false, pos, ownIn.data() + pos);
    EXPECT_EQ (follower.alignDelay[0].delay, follower.maxLag);
    EXPECT_EQ (follower.alignDelay[0].gain, 1.0f);
    EXPECT_EQ (follower.analyser.state.load(), SyncAnalyser::noReference);
}

INSTANTIATE_TEST_SUITE_P (
    HubAndFollower, SyncLock,
    testing::Values (LockCase { &kick, 30, 1.0f, 210, 1.0f },
                     LockCase { &kick, -17, 1.0f, 257, 1.0f },
                     LockCase { &kick, 30, -1.0f, 210, -1.0f },
                     LockCase { &tom, 30, 1.0f, 210, 1.0f },
                     LockCase { &tom, -17, 1.0f, 257, 1.0f },
                     // No polarity flip: an inverted follower is neither flipped nor aligned.
                     LockCase { &tom, 30, -1.0f, 240, 1.0f }),
    [] (const testing::TestParamInfo<LockCase>& info)
    {
        const auto& c = info.param;
        return std::string (c.follower->name) + (c.delay < 0 ? "Minus" : "Plus") + std::to_string (std::abs (c.delay))
               + (c.sign < 0 ? "Inverted" : "");
    });
