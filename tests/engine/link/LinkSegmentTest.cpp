/*
 * Tests the shared memory segment through which instances exchange audio. It holds a 16-byte
 * header with an attach count, an instance id counter and a fallback timeline. After the header
 * come eight satellite slots that carry a mono average and a name, then six channel rings each
 * claimed by one owner, and last the hub's marks. The tests read raw bytes at fixed offsets to pin
 * that layout. They run scripted freshness and ownership rules against a hand-moved fake clock.
 * They also check how a segment opens, grows, shares and unlinks POSIX shared memory objects
 * depending on their owner, mode and size.
 */
#include "engine/link/LinkSegment.h"
#include "tests/engine/link/LinkTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using linktest::FakeClock;

namespace
{
// Each channel is a 32-byte header followed by a ring of 131072 floats, 32 + 4 × 131072 = 524320
// bytes. Channels start after the header and eight slots: 16 + 8 × 1048680 = 8389456.
constexpr size_t channelOffset (int c) { return 8389456 + (size_t) c * 524320; }
// Each slot is 104 bytes of header and name followed by a ring of 262144 floats, 104 + 4 × 262144
// = 1048680 bytes.
constexpr size_t slotOffset (int k) { return 16 + (size_t) k * 1048680; }
// 8389456 + 6 × 524320 = 11535376.
constexpr size_t marksOffset = 11535376; // after the six channels, where the first layout ended

// Reads a little-endian value straight from the segment's bytes.
template <typename T>
T readLE (size_t offset)
{
    // Assembling the value from bytes checks the layout in little-endian order on any host, and
    // avoids an unaligned read.
    const auto* bytes = static_cast<const unsigned char*> (segmentBase()) + offset;
    uint64_t raw = 0;

    for (size_t i = 0; i < sizeof (T); ++i)
        raw |= (uint64_t) bytes[i] << (8 * i);

    T value;
    std::memcpy (&value, &raw, sizeof (T));
    return value;
}

// A play head whose position carries a sample time only when time is set; an empty time leaves it
// out.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<int64_t> time;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (time);
        return info;
    }
};

std::vector<float> ramp (int n, float start)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = start + (float) i;
    return v;
}

// Opens the object without O_CREAT, so it only reports whether the name still exists.
bool shmExists (const std::string& name)
{
    const int fd = shm_open (name.c_str(), O_RDWR, 0);
    if (fd >= 0)
        close (fd);
    return fd >= 0;
}
} // namespace

TEST (LinkSegment, ApiWritesStandAtTheDocumentedOffsets)
{
    FakeClock clock;
    linktest::clearLinkRecords();

    // The process-wide segment's name ends in this process's id.
    EXPECT_EQ (linkSegment().name, "/halvo-35376-" + std::to_string (getpid()));
    // privateMemory means the segment fell back to memory of its own instead of a shared object,
    // so the offset checks below would mean nothing.
    ASSERT_FALSE (linkSegment().privateMemory) << "shared memory unavailable on this machine";
    EXPECT_GE (readLE<int32_t> (0), 1); // this executable's attachment

    // Offset 4 holds the last id handed out; the next call returns one more.
    const int32_t id = newInstanceId();
    EXPECT_EQ (readLE<int32_t> (4), id);
    EXPECT_EQ (newInstanceId(), id + 1);

    // With no play head, the call takes a range of 256 samples from the shared timeline at offset
    // 8 and returns where that range starts.
    const int64_t before = readLE<int64_t> (8);
    EXPECT_EQ (timelinePosition (nullptr, 256, 0), before);
    EXPECT_EQ (readLE<int64_t> (8), before + 256);

    // Sync channel 4, across the ring's wrap.
    const size_t c4 = channelOffset (4);
    ASSERT_TRUE (claimChannel (4, id));
    EXPECT_EQ (readLE<int32_t> (c4), id);

    const auto samples = ramp (4, 1.0f);
    // Positions 131070 to 131073 land at ring indices 131070, 131071, 0 and 1. The header stores
    // the peak 0.75, the last position written 131073, a stamp, and a write count of 1.
    writeChannel (4, 131070, samples.data(), 4, 0.75f);
    EXPECT_EQ (readLE<float> (c4 + 4), 0.75f);
    EXPECT_EQ (readLE<int64_t> (c4 + 8), 131073);
    EXPECT_EQ (readLE<int64_t> (c4 + 16), 1000000);
    EXPECT_EQ (readLE<int64_t> (c4 + 24), 1);
    EXPECT_EQ (readLE<float> (c4 + 32 + 4 * 131070), 1.0f);
    EXPECT_EQ (readLE<float> (c4 + 32 + 4 * 131071), 2.0f);
    EXPECT_EQ (readLE<float> (c4 + 32 + 0), 3.0f);
    EXPECT_EQ (readLE<float> (c4 + 32 + 4), 4.0f);

    // A release by an id that does not own the channel is ignored, so the owner field keeps id.
    releaseChannel (4, id + 7); // not the owner: nothing happens
    EXPECT_EQ (readLE<int32_t> (c4), id);
    releaseChannel (4, id);
    EXPECT_EQ (readLE<int32_t> (c4), 0);

    // Satellite slot 5 (parameter 6): the average of the channels, across the ring's wrap.
    const size_t s5 = slotOffset (5);
    // Slot 5 stores the mean of the channels: (1 - 3) / 2 = -1, 0 and 1 at positions 262143,
    // 262144 and 262145. Positions 262144 and 262145 wrap to indices 0 and 1, and the peak is the
    // largest magnitude, 1.
    const auto left = ramp (3, 1.0f), right = ramp (3, -3.0f); // averages -1, 0, 1
    const float* stereo[] = { left.data(), right.data() };
    // satelliteSlotIndex maps 6 to slot 5; the FreshnessRules cases show 1 to 8 mapping to 0 to 7,
    // with values outside clamped.
    transmitSatellite (satelliteSlotIndex (6), 262143, stereo, 2, 3, false);
    EXPECT_EQ (readLE<int32_t> (s5), 1);
    EXPECT_EQ (readLE<int32_t> (s5 + 4), 0);
    EXPECT_EQ (readLE<float> (s5 + 8), 1.0f);
    EXPECT_EQ (readLE<int32_t> (s5 + 12), 0);
    EXPECT_EQ (readLE<int64_t> (s5 + 16), 262145);
    EXPECT_EQ (readLE<int64_t> (s5 + 24), 1000000);
    EXPECT_EQ (readLE<int64_t> (s5 + 32), 1);
    EXPECT_EQ (readLE<float> (s5 + 104 + 4 * 262143), -1.0f);
    EXPECT_EQ (readLE<float> (s5 + 104 + 0), 0.0f);
    EXPECT_EQ (readLE<float> (s5 + 104 + 4), 1.0f);

    // A silent input block transmits zeros with peak 0.
    transmitSatellite (5, 10, stereo, 2, 3, true);
    EXPECT_EQ (readLE<float> (s5 + 8), 0.0f);
    EXPECT_EQ (readLE<float> (s5 + 104 + 4 * 11), 0.0f);
    EXPECT_EQ (readLE<int64_t> (s5 + 32), 2);

    ASSERT_TRUE (publishSatelliteName (5, "Overheads"));
    // The name sits at +40 in a 64-byte field. Here 9 bytes are used and the rest zeroed. The lock
    // at +4 is back to 0, and the ring's first sample at +104 keeps its value.
    EXPECT_EQ (std::string (static_cast<const char*> (segmentBase()) + s5 + 40), "Overheads");
    for (size_t i = 9; i < 64; ++i)
        EXPECT_EQ (readLE<uint8_t> (s5 + 40 + i), 0) << i;
    EXPECT_EQ (readLE<int32_t> (s5 + 4), 0); // lock released
    EXPECT_EQ (readLE<float> (s5 + 104), 0.0f);
}

// The hub's marks stand after the channels, every record before them where it was, and belong to
// channel 0: a follower takes them only from the hub that owns the channel now, and only for
// positions that are written and not yet overwritten.
TEST (LinkSegment, HubMarksStandAfterTheChannelsAndBelongToTheHub)
{
    FakeClock clock;
    linktest::clearLinkRecords();
    // The full size is the marks offset plus their 16-byte header and 131072 mark bytes: 11535376
    // + 16 + 131072 = 11666464.
    EXPECT_EQ (LinkSegment::size, (size_t) 11666464);

    const int32_t hub = newInstanceId(), other = newInstanceId();
    const uint8_t marks[4] = { 1, 0, 1, 1 };
    const auto samples = ramp (4, 1.0f);
    uint8_t got[4] = { 9, 9, 9, 9 };

    // Nothing published yet: no marks.
    EXPECT_FALSE (readHubMarks (0, got, 4));

    ASSERT_TRUE (claimChannel (0, hub));
    writeChannel (0, 131070, samples.data(), 4, 1.0f);
    // Marks follow the same ring as channel 0: positions 131070 to 131073 land at indices 131070,
    // 131071, 0 and 1. The header records the writer's id and 131073 as the last position written.
    writeHubMarks (hub, 131070, marks, 4);

    // Across the ring's wrap, one byte per position.
    EXPECT_EQ (readLE<int32_t> (marksOffset), hub);
    EXPECT_EQ (readLE<int32_t> (marksOffset + 4), 0);
    EXPECT_EQ (readLE<int64_t> (marksOffset + 8), 131073);
    EXPECT_EQ (readLE<uint8_t> (marksOffset + 16 + 131070), 1);
    EXPECT_EQ (readLE<uint8_t> (marksOffset + 16 + 131071), 0);
    EXPECT_EQ (readLE<uint8_t> (marksOffset + 16 + 0), 1);
    EXPECT_EQ (readLE<uint8_t> (marksOffset + 16 + 1), 1);
    EXPECT_EQ (readLE<float> (channelOffset (0) + 32 + 4 * 131071), 2.0f) << "channel 0 stays where it was";

    EXPECT_TRUE (readHubMarks (131070, got, 4));
    EXPECT_EQ (std::vector<uint8_t> (got, got + 4), std::vector<uint8_t> (marks, marks + 4));

    struct Case { const char* what; int64_t pos; bool fresh; };
    // Marks for 300000 to 300003 make 300003 the last written, so a 4-long read at 300001 would
    // need 300004. The oldest start still kept is 300003 - (131072 - 4) = 168935, so 168934 is
    // already overwritten.
    writeHubMarks (hub, 300000, marks, 4);
    const Case cases[] = {
        { "the last sample not yet written", 300001, false },
        { "the newest block", 300000, true },
        { "the oldest block kept, as on the channel", 300003 - (131072 - 4), true },
        { "a block already overwritten", 300003 - (131072 - 4) - 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::fill (got, got + 4, 9);
        EXPECT_EQ (readHubMarks (c.pos, got, 4), c.fresh);
        // A successful read writes marks[0] = 1 over the 9, while a failed read must leave the 9.
        EXPECT_EQ (got[0] == 9, ! c.fresh) << "a failed read leaves dst untouched";
    }

    // Another hub on channel 0 that publishes no marks of its own: the old ones are not its.
    releaseChannel (0, hub);
    // Marks are served only while their writer owns channel 0. They stop once the hub releases the
    // channel, stay refused when another id claims it, and return once that id writes its own.
    EXPECT_FALSE (readHubMarks (300000, got, 4));
    ASSERT_TRUE (claimChannel (0, other));
    EXPECT_FALSE (readHubMarks (300000, got, 4));
    writeHubMarks (other, 300004, marks, 4);
    EXPECT_TRUE (readHubMarks (300004, got, 4));
    releaseChannel (0, other);
}

TEST (LinkSegment, TimelineComesFromTheHostWhenItGivesSampleTime)
{
    FixedPlayHead host;
    host.time = 48000;
    // When the host gives a sample time, the result is that time plus the third argument, 48000 +
    // 128, and the shared timeline is not used.
    EXPECT_EQ (timelinePosition (&host, 512, 128), 48128);

    host.time = {};
    const int64_t shared = linkLayout().header.fallbackTimeline.load();
    // Without a host sample time, each call takes the next range of the shared timeline. The
    // 512-sample call returns shared, and the following 64-sample call starts at shared + 512.
    EXPECT_EQ (timelinePosition (&host, 512, 128), shared);
    EXPECT_EQ (timelinePosition (nullptr, 64, 0), shared + 512); // distinct ranges per call
}

// Each case runs a short script against cleared records and a hand-moved clock and returns what
// the reads (or claims) gave in order.
struct FreshnessCase
{
    const char* what;
    // Returns one bool per read or claim in the script, compared in order with expected.
    std::function<std::vector<bool> (FakeClock&)> run;
    std::vector<bool> expected;
};

TEST (LinkSegment, FreshnessRules)
{
    // Block length 512 at 48 kHz. The standing-timeline age limit of 2.5 blocks is 1280 samples,
    // about 26.7 ms, so 26 ms passes and 27 ms does not.
    constexpr int n = 512;
    constexpr double fs = 48000.0;
    const int32_t writer = 101, other = 102;

    // Publishes blocks of n on channel 2 up to and including position last.
    const auto publish = [&] (int64_t last)
    {
        const auto block = ramp (n, (float) (last - n + 1));
        claimChannel (2, writer);
        writeChannel (2, last - n + 1, block.data(), n, 1.0f);
    };
    const auto read = [&] (ChannelReadState& state, int64_t pos, float* out = nullptr)
    {
        // dst starts at -1 so that a failed read which leaves any sample unwritten breaks the
        // silence check.
        std::vector<float> dst ((size_t) n, -1.0f);
        const bool ok = readChannel (2, pos, dst.data(), n, state, fs);
        bool zeros = true;
        for (float v : dst)
            zeros = zeros && v == 0.0f;
        EXPECT_TRUE (ok || zeros) << "a failed read must give silence";
        if (out != nullptr)
            *out = dst[0];
        return ok;
    };
    const auto transmit = [&] (int slot, int64_t last)
    {
        const auto block = ramp (n, (float) (last - n + 1));
        const float* channels[] = { block.data() };
        transmitSatellite (slot, last - n + 1, channels, 1, n, false);
    };
    // Unlike read, this does not check for silence after a failed satellite read.
    const auto readSat = [&] (int slot, ChannelReadState& state, int64_t pos, float* first = nullptr)
    {
        std::vector<float> dst ((size_t) n, -1.0f);
        const bool ok = readSatellite (segmentBase(), slot, pos, dst.data(), n, state, fs);
        if (first != nullptr)
            *first = dst[0];
        return ok;
    };
    const auto nameOf = [] (int slot)
    {
        char text[64];
        readSatelliteName (slot, text);
        return std::string (text);
    };

    const std::vector<FreshnessCase> cases {
        { "a free channel reads silence", [&] (FakeClock&) {
              publish (1023);
              releaseChannel (2, writer);
              ChannelReadState s;
              return std::vector<bool> { read (s, 512) }; },
          { false } },
        { "a block whose last sample is not yet written reads silence; the newest full block reads", [&] (FakeClock&) {
              // publish (1023) writes positions 512 to 1023. A read at 513 would need 1024, which
              // has not been written.
              publish (1023);
              ChannelReadState s;
              return std::vector<bool> { read (s, 513), read (s, 512) }; },
          { false, true } },
        { "a block already overwritten reads silence; the oldest kept one reads", [&] (FakeClock&) {
              // publish (200000) leaves positions from 200000 - (131072 - 512) = 69440 readable,
              // so a read starting at 69439 reaches an overwritten sample.
              publish (200000);
              ChannelReadState s;
              return std::vector<bool> { read (s, 200000 - (131072 - n) - 1), read (s, 200000 - (131072 - n)) }; },
          { false, true } },
        { "a standing timeline is served twice more, then silence until a new write", [&] (FakeClock&) {
              // The same position read again counts as a standing timeline. It is served on the
              // first read and two repeats, then refused until a new block is written.
              publish (1023);
              ChannelReadState s;
              std::vector<bool> r { read (s, 0), read (s, 0), read (s, 0), read (s, 0) };
              publish (1535);
              r.push_back (read (s, 0));
              return r; },
          { true, true, true, false, true } },
        { "a standing timeline refuses data 2.5 blocks old (27 ms at 512/48k)", [&] (FakeClock& clock) {
              publish (1023);
              ChannelReadState s;
              std::vector<bool> r { read (s, 0) };
              clock.advance (26.0);
              r.push_back (read (s, 0));
              clock.advance (1.0);
              r.push_back (read (s, 0));
              return r; },
          { true, true, false } },
        { "a moving timeline takes any age inside the ring", [&] (FakeClock& clock) {
              // Once the position moves from 0 to 512, data of any age inside the ring is read,
              // even after 60 s.
              publish (2047);
              ChannelReadState s;
              clock.advance (60000.0);
              return std::vector<bool> { read (s, 0), read (s, 512) }; },
          { true, true } },
        { "a satellite is fresh for 1500 ms while the timeline moves", [&] (FakeClock& clock) {
              // With the timeline moving, a satellite block is accepted 1499 ms after its write
              // and refused at 1500 ms.
              transmit (3, 4095);
              ChannelReadState s;
              std::vector<bool> r { readSat (3, s, 0) };
              clock.advance (1499.0);
              r.push_back (readSat (3, s, 512));
              clock.advance (1.0);
              r.push_back (readSat (3, s, 1024));
              return r; },
          { true, true, false } },
        { "an absent satellite slot reads silence", [&] (FakeClock&) {
              ChannelReadState s;
              return std::vector<bool> { readSat (4, s, 0) }; },
          { false } },
        { "a standing timeline reads the satellite's newest block, twice more, then silence", [&] (FakeClock&) {
              transmit (3, 4095);
              ChannelReadState s;
              float first = 0.0f;
              // For a standing timeline, the read at 100 returns the newest block, starting at
              // 4095 - 511 = 3584, rather than position 100.
              std::vector<bool> r { readSat (3, s, 100), readSat (3, s, 100, &first) };
              r.push_back (first == 4095.0f - n + 1);
              r.push_back (readSat (3, s, 100));
              r.push_back (readSat (3, s, 100));
              return r; },
          { true, true, true, true, false } },
        { "satellite slot indices are clamped to 0..7", [&] (FakeClock&) {
              // A read from slot -3 finds the block in slot 0, and one from slot 99 finds the
              // block in slot 7.
              transmit (0, 1023);
              transmit (7, 1023);
              ChannelReadState a, b;
              return std::vector<bool> { readSat (-3, a, 0), readSat (99, b, 0),
                                         satelliteSlotIndex (0) == 0, satelliteSlotIndex (1) == 0,
                                         satelliteSlotIndex (8) == 7, satelliteSlotIndex (12) == 7 }; },
          { true, true, true, true, true, true } },
        { "a silent publisher keeps its channel until 10 s after its last write", [&] (FakeClock& clock) {
              // Another id's claim fails 9999 ms after the owner's last write and succeeds at
              // 10000 ms. Once the new owner writes, the previous owner's claim fails in turn.
              publish (1023);
              clock.advance (9999.0);
              std::vector<bool> r { claimChannel (2, other) };
              clock.advance (1.0);
              r.push_back (claimChannel (2, other));
              const auto block = ramp (n, 0.0f);
              writeChannel (2, 1024, block.data(), n, 1.0f); // the new owner writes at once
              r.push_back (claimChannel (2, writer));
              return r; },
          { false, true, false } },
        { "the owner's own claim always succeeds; free channels are taken", [&] (FakeClock& clock) {
              // Even an hour after its last write, the owner's own claim succeeds. A free channel
              // is taken and taken again by the same id, and channels 6 and -1 lie outside 0 to 5
              // and fail.
              publish (1023);
              clock.advance (3600000.0);
              std::vector<bool> r { claimChannel (2, writer), claimChannel (3, other), claimChannel (3, other) };
              r.push_back (! claimChannel (6, writer) && ! claimChannel (-1, writer));
              return r; },
          { true, true, true, true } },
        { "a name of 80 bytes is cut to 63", [&] (FakeClock&) {
              // 63 bytes plus the terminating null fill the 64-byte field.
              const std::string longName (80, 'x');
              return std::vector<bool> { publishSatelliteName (2, longName.c_str()),
                                         nameOf (2) == std::string (63, 'x') }; },
          { true, true } },
        { "a cut never splits a character", [&] (FakeClock&) {
              // The two-byte UTF-8 character would occupy bytes 63 and 64, past the 63 allowed, so
              // the cut falls before it and only the 62 'a' remain.
              const std::string name = std::string (62, 'a') + "\xc3\xa4" + "bc"; // 62 + 2 + 2 bytes
              return std::vector<bool> { publishSatelliteName (2, name.c_str()),
                                         nameOf (2) == std::string (62, 'a') }; },
          { true, true } },
        { "an empty name is never published", [&] (FakeClock&) {
              // An empty or null name is refused and the old name stays. Slot 9 is clamped to 7,
              // where Room then appears.
              publishSatelliteName (1, "Hats");
              return std::vector<bool> { publishSatelliteName (1, ""), publishSatelliteName (1, nullptr),
                                         nameOf (1) == "Hats", publishSatelliteName (9, "Room"),
                                         nameOf (7) == "Room" }; },
          { false, false, true, true, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from cleared records and a new clock, so no case sees another's owners,
        // writes or time.
        linktest::clearLinkRecords();
        FakeClock clock;
        EXPECT_EQ (c.run (clock), c.expected);
    }
}

TEST (LinkSegment, TrustsOnlyAPrivateObjectOfItsOwn)
{
    const std::string base = "/halvo-test-" + std::to_string (getpid());

    {
        // A fresh object: shared, counted, unlinked by the last holder.
        const std::string name = base + "-fresh";
        // Removes any object left from an earlier run under this name, so the constructor creates
        // it fresh.
        shm_unlink (name.c_str());
        {
            LinkSegment first (name);
            ASSERT_FALSE (first.privateMemory);
            LinkSegment second (name);
            EXPECT_FALSE (second.privateMemory);
            // Two segments on one name share a single mapping's contents: the attach count is 2,
            // and a write through one is read through the other. After both are destroyed the name
            // is gone.
            EXPECT_EQ (static_cast<LinkLayout*> (first.base)->header.attachCount.load(), 2);
            static_cast<LinkLayout*> (first.base)->header.idCounter = 41;
            EXPECT_EQ (static_cast<LinkLayout*> (second.base)->header.idCounter.load(), 41);
        }
        EXPECT_FALSE (shmExists (name));
    }

    // Creates an object with the given size and mode. fchmod sets the exact mode, which the mode
    // passed to shm_open would leave subject to the umask.
    const auto prepared = [&] (const char* suffix, mode_t mode, off_t size)
    {
        const std::string name = base + suffix;
        shm_unlink (name.c_str());
        const int fd = shm_open (name.c_str(), O_CREAT | O_RDWR, 0600);
        EXPECT_GE (fd, 0);
        EXPECT_EQ (ftruncate (fd, size), 0);
        EXPECT_EQ (fchmod (fd, mode), 0);
        return std::make_pair (name, fd);
    };

    {
        // Group or others may open it: not used, left alone.
        auto [name, fd] = prepared ("-open", 0640, (off_t) LinkSegment::size);
        {
            // Mode 0640 lets the group read the object, so the segment falls back to private
            // memory with a zero attach count and leaves the object in place.
            LinkSegment segment (name);
            EXPECT_TRUE (segment.privateMemory);
            EXPECT_EQ (static_cast<LinkLayout*> (segment.base)->header.attachCount.load(), 0);
        }
        EXPECT_TRUE (shmExists (name));
        close (fd);
        shm_unlink (name.c_str());
    }

    {
        // Our own private object, still too small: sized and used.
        auto [name, fd] = prepared ("-small", 0600, 4096);
        {
            // A 0600 object of this user that is only 4096 bytes is grown to the full size and
            // used. Its name is unlinked on destruction although the test still holds an open
            // descriptor.
            LinkSegment segment (name);
            EXPECT_FALSE (segment.privateMemory);
            struct stat info {};
            fstat (fd, &info);
            EXPECT_EQ (info.st_size, (off_t) LinkSegment::size);
        }
        EXPECT_FALSE (shmExists (name));
        close (fd);
    }

    {
        // Mapped at the first layout's size by a bundle of an older build: grown, and both bundles
        // see the same header and channels; the older one keeps its mapping and its attachment.
        constexpr size_t firstSize = 11535376;
        // 11535376 bytes is the size up to the marks. The segment grows the object, joins the
        // older mapping's attachment and data, and sees zeroed marks. On destruction it drops the
        // count back to 1 and keeps the name for the older holder.
        auto [name, fd] = prepared ("-older", 0600, (off_t) firstSize);
        auto* older = static_cast<unsigned char*> (mmap (nullptr, firstSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        ASSERT_NE ((void*) older, MAP_FAILED);
        auto& olderLayout = *reinterpret_cast<LinkLayout*> (older);
        olderLayout.header.attachCount = 1;
        olderLayout.header.idCounter = 7;
        olderLayout.channels[3].ring[5] = 0.25f;
        {
            LinkSegment segment (name);
            ASSERT_FALSE (segment.privateMemory);
            struct stat info {};
            fstat (fd, &info);
            EXPECT_EQ (info.st_size, (off_t) LinkSegment::size);

            auto& layout = *static_cast<LinkLayout*> (segment.base);
            EXPECT_EQ (layout.header.attachCount.load(), 2);
            EXPECT_EQ (layout.header.idCounter.load(), 7);
            EXPECT_EQ (layout.channels[3].ring[5].load(), 0.25f);
            EXPECT_EQ (layout.hubMarks.writer.load(), 0);
            EXPECT_EQ (layout.hubMarks.lastWritten.load(), 0);
            layout.channels[0].ring[9] = -0.5f;
            EXPECT_EQ (olderLayout.channels[0].ring[9].load(), -0.5f);
        }
        EXPECT_TRUE (shmExists (name)) << "the older bundle is still attached";
        EXPECT_EQ (olderLayout.header.attachCount.load(), 1);
        munmap (older, firstSize);
        close (fd);
        shm_unlink (name.c_str());
    }

    {
        // Owned by another user: not used.
        auto [name, fd] = prepared ("-foreign", 0600, (off_t) LinkSegment::size);
        // Giving the object to another user usually needs privileges. When the chown fails, the
        // object is still closed and unlinked before the case is skipped.
        const bool chowned = fchown (fd, geteuid() + 1000, (gid_t) -1) == 0;
        if (chowned)
        {
            LinkSegment segment (name);
            EXPECT_TRUE (segment.privateMemory);
        }
        close (fd);
        shm_unlink (name.c_str());
        if (! chowned)
            GTEST_SKIP() << "cannot give an object to another user here";
    }
}
