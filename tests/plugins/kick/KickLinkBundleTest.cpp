// The built kick bundle beside the built tom bundle in one process, as a DAW holds them: both meet
// in one link segment, and the kick publishes its finished output on channel 5 for the drum bus.
// This test process maps the same segment with the engine's own code and reads what they write.

#include "tests/host/BundleHost.h"
#include "tests/host/BundleTestSupport.h"
#include "tests/host/LinkedSession.h"

#include "engine/link/LinkSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int outputChannel = 5;

// Host blocks of changing length, each at most the prepared size.
const std::vector<int> hostBlocks { 512, 300, 64, 448 };

// The suite's bundle libraries this process has loaded, and how many mappings of its link
// segment it holds (one per holder: each bundle's and this process's own).
struct ProcessMaps
{
    std::set<juce::String> bundles;
    int segmentMappings = 0;
};

ProcessMaps readProcessMaps()
{
    ProcessMaps maps;
    const auto segment = juce::String (LinkSegment::segmentName()).fromLastOccurrenceOf ("/", false, false);
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/maps").loadFileAsString());

    for (const auto& line : lines)
    {
        const auto path = line.fromFirstOccurrenceOf ("/", true, false).trim();
        if (path.endsWith ("/" + segment))
            ++maps.segmentMappings;
        else if (path.contains (".vst3/Contents/x86_64-linux/"))
            maps.bundles.insert (path);
    }
    return maps;
}
} // namespace

// A tom and a kick side by side in this process, which maps the same link segment.
class KickLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tom = bundletest::loadPrepared ("HalvoTom", sampleRate, preparedBlock);
        kick = bundletest::loadPrepared ("HalvoKick", sampleRate, preparedBlock);
        ASSERT_TRUE (tom != nullptr && kick != nullptr);
        ASSERT_FALSE (linkSegment().privateMemory) << "this process cannot map its link segment";

        timelineStart = bundletest::freshTimelineStretch();
    }

    // One host block of n samples of noise through the plug-in at its timeline; returns the
    // block's output and its timeline position.
    static juce::AudioBuffer<float> playBlock (BundleHost& host, int n, int seed, juce::int64& pos)
    {
        juce::AudioBuffer<float> buffer (2, n);
        bundletest::fillNoise (buffer, seed, 0.4f);
        pos = host.getTimelinePosition();
        host.processBlock (buffer);
        return buffer;
    }

    std::unique_ptr<BundleHost> tom, kick;
    juce::int64 timelineStart = 0;
};

// Both bundles map the one segment of the process, and every instance of either takes an id of
// its own from it: the tom's on channel 3, the kick's two on channels 1 and 5.
TEST_F (KickLink, TomAndKickAttachToOneSegmentAndTakeDistinctIds)
{
    auto& header = linkLayout().header;
    const auto maps = readProcessMaps();
    const auto isBundle = [&maps] (const char* name)
    {
        return std::any_of (maps.bundles.begin(), maps.bundles.end(),
                            [name] (const juce::String& path) { return path.endsWith (name); });
    };

    EXPECT_TRUE (isBundle ("/Halvoro Tom.so"));
    EXPECT_TRUE (isBundle ("/Halvoro Kick.so"));
    // Every mapping is counted once; all but this process's own are the bundles'.
    EXPECT_EQ (header.attachCount.load(), maps.segmentMappings);
    EXPECT_EQ (header.attachCount.load() - 1, (int) maps.bundles.size());

    tom->startTimeline (timelineStart);
    kick->startTimeline (timelineStart);
    juce::int64 pos = 0;
    playBlock (*tom, preparedBlock, 1, pos);
    playBlock (*kick, preparedBlock, 2, pos);

    const auto owner = [] (int channel) { return linkLayout().channels[channel].owner.load(); };
    const std::set<int32_t> ids { owner (3), owner (1), owner (outputChannel) };
    EXPECT_EQ (ids.size(), 3u);
    EXPECT_EQ (ids.count (0), 0u);
    EXPECT_EQ (owner (outputChannel), owner (1) + 1) << "the kick takes its second id right after its first";
    EXPECT_LE (std::max ({ owner (3), owner (1), owner (outputChannel) }), header.idCounter.load());
}

// What the kick publishes on channel 5 is its output's mono average, bit for bit, at the host's
// positions, one write per sub-block.
TEST_F (KickLink, PublishesItsOutputOnChannelFiveBitForBit)
{
    auto& own = linkLayout().channels[outputChannel];
    kick->startTimeline (timelineStart);

    int wrong = 0, wrongEnds = 0, wrongCounts = 0, wrongPeaks = 0;
    for (int block = 0; block < 40; ++block)
    {
        const int n = hostBlocks[(size_t) block % hostBlocks.size()];
        const auto before = own.writeCounter.load();
        juce::int64 pos = 0;
        const auto out = playBlock (*kick, n, 10 + block, pos);

        wrongCounts += own.writeCounter.load() != before + 1;
        wrongEnds += own.lastWritten.load() != pos + n - 1;
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float mono = (out.getSample (0, i) + out.getSample (1, i)) / 2.0f;
            wrong += own.ring[(size_t) ((pos + i) & SyncChannel::ringMask)].load() != mono;
            peak = std::max (peak, std::abs (mono));
        }
        wrongPeaks += own.peak.load() != peak;
    }

    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (wrongEnds, 0);
    EXPECT_EQ (wrongCounts, 0);
    EXPECT_EQ (wrongPeaks, 0);
}

// The first kick keeps channel 5 while it writes; a second kick's output appears there only once
// the first has stopped and given the channel back.
TEST_F (KickLink, ASecondKickTakesChannelFiveOnlyAfterTheFirstReleasesIt)
{
    auto second = bundletest::loadPrepared ("HalvoKick", sampleRate, preparedBlock);
    ASSERT_NE (second, nullptr);
    auto& channel = linkLayout().channels[outputChannel];

    kick->startTimeline (timelineStart);
    second->startTimeline (timelineStart + 5'000'000);

    juce::int64 pos = 0;
    playBlock (*kick, preparedBlock, 1, pos);
    const auto first = channel.owner.load();
    ASSERT_NE (first, 0);

    for (int block = 0; block < 6; ++block)
    {
        juce::int64 firstPos = 0, secondPos = 0;
        playBlock (*kick, preparedBlock, 20 + block, firstPos);
        playBlock (*second, preparedBlock, 30 + block, secondPos);
        EXPECT_EQ (channel.owner.load(), first);
        EXPECT_EQ (channel.lastWritten.load(), firstPos + preparedBlock - 1) << "the second kick wrote";
    }

    kick->release();
    EXPECT_EQ (channel.owner.load(), 0);

    juce::int64 secondPos = 0;
    const auto out = playBlock (*second, preparedBlock, 40, secondPos);
    EXPECT_NE (channel.owner.load(), 0);
    EXPECT_NE (channel.owner.load(), first);
    EXPECT_EQ (channel.owner.load(), linkLayout().channels[1].owner.load() + 1);
    EXPECT_EQ (channel.lastWritten.load(), secondPos + preparedBlock - 1);
    EXPECT_EQ (channel.ring[(size_t) (secondPos & SyncChannel::ringMask)].load(),
               (out.getSample (0, 0) + out.getSample (1, 0)) / 2.0f);
}

// A transmitter later in the host's order sends on satellite slot 5 and another on slot 1. The kick
// receives slot 5 and, listening to "Sat", outputs exactly that signal, read readDelay behind its
// own position, in place of its own (and then padded from its path's 1904 samples to the latency).
TEST_F (KickLink, ListeningToItsSatelliteItOutputsThatSlotsSignal)
{
    bundletest::expectListeningToSatPlaysTheSlot (*kick, timelineStart, 1904);
}
