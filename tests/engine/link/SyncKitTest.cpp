// The sync engines of a whole kit's session, fed as the plug-ins feed them: a snare hub and every
// follower, each microphone hearing every drum (tests/support/DrumKit). Faster than the bundles and
// with a view into the analysers, so it also counts the windows they take.

#include "engine/link/SyncEngine.h"
#include "tests/engine/link/LinkTestSupport.h"
#include "tests/support/DrumKit.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using virveli::SyncAnalyser;
using namespace drumkit;

namespace
{
constexpr int blockSize = 512;
constexpr int readDelay = 1024;
constexpr int pollStep = 8192;

// Each follower's engine settings as its plug-in prepares them.
struct Role
{
    const char* name;
    Mic left, right;
    int channel;
    bool polarityAllowed;
    SyncBand band;
    float maxLagMs;
    bool linkHearsInverted; // the snare bottom's polarity switch, on by default
};

const Role roles[] = {
    { "kick", kickMic, kickMic, 1, true, { 50.0f, 400.0f }, 5.0f, false },
    { "rack tom", rackTomMic, rackTomMic, 3, false, { 150.0f, 2500.0f }, 5.0f, false },
    { "floor tom", floorTomMic, floorTomMic, 3, false, { 150.0f, 2500.0f }, 5.0f, false },
    { "snare bottom", snareBottom, snareBottom, 2, false, { 80.0f, 400.0f }, 5.0f, true },
    { "hi-hat", hatMic, hatMic, 4, true, { 200.0f, 1500.0f }, 7.0f, false },
    { "overhead", overheadLeft, overheadRight, 4, true, { 200.0f, 3000.0f }, 10.0f, false },
};

struct Follower
{
    const Role& role;
    SyncEngine engine;
    int64_t pairs = 0;
    std::vector<LockPoll> polls;

    // The overhead's centring: its channels after the input delay and the hub alignment, left
    // against right.
    bool centres = false;
    SyncAnalyser centre;
    DelayLine inputDelay[2];
    int64_t centrePairs = 0;
    std::vector<LockPoll> centrePolls;
    std::vector<float> feed[2];
    std::vector<uint8_t> marks;

    explicit Follower (const Role& r) : role (r) {}
};

int windowsOf (int64_t pairs)
{
    return pairs < SyncAnalyser::windowSize ? 0 : (int) ((pairs - SyncAnalyser::windowSize) / SyncAnalyser::hopSize + 1);
}

LockPoll pollOf (const SyncAnalyser& a, int at)
{
    LockPoll p { at };
    p.locked = a.state.load() == SyncAnalyser::locked;
    p.lag = a.lag.load();
    p.polarity = a.polarity.load();
    return p;
}

double share (int part, int whole) { return whole > 0 ? (double) part / whole : 0.0; }

struct KitCase
{
    const char* name;
    double sampleRate;
    bool invertKickAndHat;
};

void PrintTo (const KitCase& c, std::ostream* os) { *os << c.name; }

class SyncKit : public testing::TestWithParam<KitCase>
{
};
} // namespace

// A snare hub and the six followers of a kit. Every follower's first lock is the snare's lag and
// polarity, and it holds it at least 95 % of the time from then on; the overhead's centring
// likewise holds the snare's left-right difference.
TEST_P (SyncKit, EveryFollowerHoldsTheSnaresLagThroughTheGroove)
{
    linktest::clearLinkRecords();
    Options options;
    options.seconds = 30.0;
    options.sampleRate = GetParam().sampleRate;
    options.invertKickAndHat = GetParam().invertKickAndHat;
    const auto kit = makeKit (options);
    const double fs = kit.sampleRate;
    const int length = kit.length();

    SyncEngine hub;
    hub.prepare (blockSize, readDelay, 0, true, fs, { 100.0f, 1500.0f }, 5.0f);

    std::vector<std::unique_ptr<Follower>> followers;
    for (const auto& role : roles)
    {
        auto f = std::make_unique<Follower> (role);
        f->engine.prepare (blockSize, readDelay, role.channel, role.polarityAllowed, fs, role.band, role.maxLagMs);
        if (role.left != role.right)
        {
            const int d = (int) std::nearbyint (0.005 * fs);
            f->centres = true;
            f->centre.prepare (2 * d, false, fs, { 200.0f, 3000.0f });
            for (auto& line : f->inputDelay)
                line.prepare (readDelay + 2, readDelay);
            for (auto& v : f->feed)
                v.resize (blockSize);
            f->marks.resize (blockSize);
        }
        followers.push_back (std::move (f));
    }

    std::vector<float> inverted (blockSize);
    const int64_t origin = 1 << 20;

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        const int64_t pos = origin + start;
        const float* top = kit.mics[snareTop].data() + start;
        const float* hubChannels[] = { top, top };
        hub.process (true, pos, n, hubChannels, 2);

        for (auto& f : followers)
        {
            const float* left = kit.mics[(size_t) f->role.left].data() + start;
            const float* right = kit.mics[(size_t) f->role.right].data() + start;

            if (f->role.linkHearsInverted)
            {
                for (int i = 0; i < n; ++i)
                    inverted[(size_t) i] = -left[i];
                left = right = inverted.data();
            }

            const float* channels[] = { left, right };
            f->engine.process (true, pos, n, channels, 2);
            if (f->engine.hubReadOk)
                f->pairs += n;

            if (f->centres)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        f->feed[c][(size_t) i] = f->engine.alignDelay[c].processSample (f->inputDelay[c].push (channels[c][i]));
                // The hub's marks where the pairs stand once aligned, as the overhead reads them.
                const bool marked = readHubMarks (pos - readDelay - f->engine.maxLag, f->marks.data(), n);
                f->centrePairs += f->centre.pushPairs (f->feed[0].data(), f->feed[1].data(), marked ? f->marks.data() : nullptr, n);
            }
        }

        if ((start + n) % pollStep == 0 || start + n == length)
            for (auto& f : followers)
            {
                linktest::waitForAnalysis (f->engine.analyser, windowsOf (f->pairs));
                f->polls.push_back (pollOf (f->engine.analyser, start + n));
                if (f->centres)
                {
                    linktest::waitForAnalysis (f->centre, windowsOf (f->centrePairs));
                    f->centrePolls.push_back (pollOf (f->centre, start + n));
                }
            }
    }

    // One line per analyser: the lock it held and the share of windows it took and voted with.
    const auto report = [&] (const std::string& name, int lag, const LockRecord& record, const SyncAnalyser& a)
    {
        std::cout << "[   kit    ] " << describe (name, lag, record, fs) << "; windows taken "
                  << (int) std::lround (100.0 * share (a.acceptedWindows(), a.analysedWindows())) << " %, voting "
                  << (int) std::lround (100.0 * share (a.votingWindows(), a.analysedWindows())) << " % of "
                  << a.analysedWindows() << "\n";
    };

    for (auto& f : followers)
    {
        const auto& r = f->role;
        SCOPED_TRACE (r.name);
        const int lag = kit.snareLag (r.left);
        const float polarity = r.linkHearsInverted || kit.gain (r.left, snare) > 0.0f ? 1.0f : -1.0f;
        const auto sync = recordOf (f->polls, lag, polarity);
        report (r.name, lag, sync, f->engine.analyser);

        ASSERT_GE (sync.firstLock, 0);
        EXPECT_NEAR (sync.first.lag, lag, 1);
        EXPECT_EQ (sync.first.polarity, polarity);
        EXPECT_GE (sync.shareOnSnare, 0.95);

        if (f->centres)
        {
            const int centreLag = kit.delay (r.left, snare) - kit.delay (r.right, snare);
            const auto centre = recordOf (f->centrePolls, centreLag, 1.0f);
            report (std::string (r.name) + " centring", centreLag, centre, f->centre);
            ASSERT_GE (centre.firstLock, 0);
            EXPECT_NEAR (centre.first.lag, centreLag, 1);
            EXPECT_GE (centre.shareOnSnare, 0.95);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Kits, SyncKit,
                          testing::Values (KitCase { "At48k", 48000.0, false }, KitCase { "At44k1", 44100.0, false },
                                           KitCase { "KickAndHatInvertedAt48k", 48000.0, true }),
                          [] (const testing::TestParamInfo<KitCase>& info) { return std::string (info.param.name); });
