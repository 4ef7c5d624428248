#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace juce
{
class AudioPlayHead;
}

// The inter-instance link: one block of shared memory per host process in which every instance of
// every bundle of the suite meets. The seven bundles are built separately and map the same named
// object, so the records below are a fixed binary format (little-endian, zero-filled when created):
// never reorder or resize a field.
//
// Every field is reached through a lock-free atomic, so the same object works across bundles and
// threads; the multi-word track name is guarded by its slot's spin lock. Ring contents are kept
// consistent by the readers staying well behind the shared timeline, not by ordering.

static_assert (std::atomic<int32_t>::is_always_lock_free && sizeof (std::atomic<int32_t>) == 4, "");
static_assert (std::atomic<int64_t>::is_always_lock_free && sizeof (std::atomic<int64_t>) == 8, "");
static_assert (std::atomic<float>::is_always_lock_free && sizeof (std::atomic<float>) == 4, "");

struct LinkHeader
{
    std::atomic<int32_t> attachCount;      // bundles that have mapped the object
    std::atomic<int32_t> idCounter;        // last instance id handed out (ids start at 1)
    std::atomic<int64_t> fallbackTimeline; // shared sample counter for hosts without a position
};

struct SatelliteSlot
{
    static constexpr int ringSize = 262144;
    static constexpr int64_t ringMask = ringSize - 1;
    static constexpr int nameBytes = 64;

    std::atomic<int32_t> present;      // 1 once a transmitter has written; never cleared
    std::atomic<int32_t> nameLock;     // spin lock of name: 0 free, 1 held
    std::atomic<float> peak;           // largest |sample| of the last transmitted block
    int32_t reserved;                  // never written
    std::atomic<int64_t> lastWritten;  // timeline position of the last sample written
    std::atomic<int64_t> writeTimeMs;  // writer's millisecond counter at the last write
    std::atomic<int64_t> writeCounter; // blocks written
    char name[nameBytes];              // UTF-8 track name, zero-terminated and zero-padded
    std::atomic<float> ring[ringSize]; // position p at index p & ringMask
};

struct ChannelReadState
{
    int64_t lastPos = INT64_MIN; // position of the previous read
    int64_t lastCounter = -1;    // writeCounter seen at the last fresh read
    int32_t repeats = 0;         // reads in a row with a standing timeline and unchanged data
};

struct SyncChannel
{
    static constexpr int ringSize = 131072;
    static constexpr int64_t ringMask = ringSize - 1;

    std::atomic<int32_t> owner;        // instance id of the publisher; 0 = free
    std::atomic<float> peak;           // largest |sample| of the last published block
    std::atomic<int64_t> lastWritten;
    std::atomic<int64_t> writeTimeMs;
    std::atomic<int64_t> writeCounter;
    std::atomic<float> ring[ringSize];

    // Copies n samples from timeline position pos into dst when they are fresh; otherwise fills
    // dst with zeros and returns false, so stale or absent data reads as silence. fs is the
    // reader's sample rate. A sample that is no finite number reads as 0.
    static bool read (const SyncChannel& record, int64_t pos, float* dst, int n,
                      ChannelReadState& state, double fs) noexcept;
};

// Beside the hub's channel 0: where the hub's own drum sounds, one byte per timeline position (1
// while it does, else 0), so that a follower can tell the snare's stretches from the bleed of the
// rest of the kit. Written by the hub in the same block as its channel-0 samples; the marks belong
// to that channel only while `writer` is its owner.
struct HubMarks
{
    static constexpr int ringSize = SyncChannel::ringSize;
    static constexpr int64_t ringMask = ringSize - 1;

    std::atomic<int32_t> writer;      // instance id of the hub that wrote them; 0 = never written
    int32_t reserved;                 // never written
    std::atomic<int64_t> lastWritten; // timeline position of the last mark written
    std::atomic<uint8_t> ring[ringSize];
};

struct LinkLayout
{
    static constexpr int numSlots = 8;
    static constexpr int numChannels = 6;

    LinkHeader header;
    SatelliteSlot slots[numSlots];
    SyncChannel channels[numChannels];
    HubMarks hubMarks; // appended after the first layout; everything before it stays where it was
};

static_assert (std::is_standard_layout_v<LinkLayout>, "");
static_assert (sizeof (LinkHeader) == 16, "");
static_assert (offsetof (LinkHeader, attachCount) == 0, "");
static_assert (offsetof (LinkHeader, idCounter) == 4, "");
static_assert (offsetof (LinkHeader, fallbackTimeline) == 8, "");
static_assert (sizeof (SatelliteSlot) == 1048680, "");
static_assert (offsetof (SatelliteSlot, present) == 0, "");
static_assert (offsetof (SatelliteSlot, nameLock) == 4, "");
static_assert (offsetof (SatelliteSlot, peak) == 8, "");
static_assert (offsetof (SatelliteSlot, reserved) == 12, "");
static_assert (offsetof (SatelliteSlot, lastWritten) == 16, "");
static_assert (offsetof (SatelliteSlot, writeTimeMs) == 24, "");
static_assert (offsetof (SatelliteSlot, writeCounter) == 32, "");
static_assert (offsetof (SatelliteSlot, name) == 40, "");
static_assert (offsetof (SatelliteSlot, ring) == 104, "");
static_assert (sizeof (SyncChannel) == 524320, "");
static_assert (offsetof (SyncChannel, owner) == 0, "");
static_assert (offsetof (SyncChannel, peak) == 4, "");
static_assert (offsetof (SyncChannel, lastWritten) == 8, "");
static_assert (offsetof (SyncChannel, writeTimeMs) == 16, "");
static_assert (offsetof (SyncChannel, writeCounter) == 24, "");
static_assert (offsetof (SyncChannel, ring) == 32, "");
static_assert (std::atomic<uint8_t>::is_always_lock_free && sizeof (std::atomic<uint8_t>) == 1, "");
static_assert (sizeof (HubMarks) == 131088, "");
static_assert (offsetof (HubMarks, writer) == 0, "");
static_assert (offsetof (HubMarks, reserved) == 4, "");
static_assert (offsetof (HubMarks, lastWritten) == 8, "");
static_assert (offsetof (HubMarks, ring) == 16, "");
static_assert (offsetof (LinkLayout, slots) == 16, "");
static_assert (offsetof (LinkLayout, channels) == 8389456, "");
static_assert (offsetof (LinkLayout, hubMarks) == 11535376, "");
static_assert (sizeof (LinkLayout) == 11666464, "");

// The bundle's holder of the mapping. Exactly one per bundle (see linkSegment()), created on first
// use and released when the bundle is unloaded: instances never detach on their own.
class LinkSegment
{
public:
    static constexpr size_t size = sizeof (LinkLayout);

    LinkSegment();
    explicit LinkSegment (std::string segmentName); // tests attach under names of their own
    ~LinkSegment();

    LinkSegment (const LinkSegment&) = delete;
    LinkSegment& operator= (const LinkSegment&) = delete;

    void* base = nullptr;       // first byte of the segment; never null after construction
    bool privateMemory = false; // true when this bundle fell back to memory of its own
    std::string name;           // "/halvo-35376-<pid>"

    // The name of this process's segment.
    static std::string segmentName();
};

// The holder of this bundle; attaches on first call (thread-safe).
LinkSegment& linkSegment();

// The mapped segment as bytes and as records.
void* segmentBase();
inline LinkLayout& linkLayout() { return *static_cast<LinkLayout*> (segmentBase()); }

// A new instance id of this process (1, 2, 3, ... across all bundles).
int32_t newInstanceId() noexcept;

// Position of the first sample of a sub-block of n samples starting offset samples into the host
// block: the host's sample time when it gives one, else a distinct range of the shared counter.
int64_t timelinePosition (juce::AudioPlayHead* playHead, int n, int offset);

// Becomes or stays the publisher of a sync channel. A publisher keeps its channel while it has
// written in the last 10 s.
bool claimChannel (int channel, int32_t id) noexcept;

// Gives a channel back if id holds it.
void releaseChannel (int channel, int32_t id) noexcept;

// Publishes n samples at timeline position pos. Callers write only in a block whose claim succeeded.
void writeChannel (int channel, int64_t pos, const float* samples, int n, float peak) noexcept;

bool readChannel (int channel, int64_t pos, float* dst, int n, ChannelReadState& state, double fs) noexcept;

// The hub's marks of its own drum for n positions from pos, published by the hub instance id
// beside its channel-0 block at the same positions.
void writeHubMarks (int32_t id, int64_t pos, const uint8_t* marks, int n) noexcept;

// Copies n marks from position pos when the hub that owns channel 0 now wrote them and they are
// still in the ring; otherwise false, dst untouched (a hub that publishes no marks, as one of an
// older build, leaves its followers to judge without them).
bool readHubMarks (int64_t pos, uint8_t* dst, int n) noexcept;

// Reads n samples of a satellite slot (index clamped to 0..7) when fresh, else zeros and false; a
// sample that is no finite number reads as 0.
bool readSatellite (const void* base, int slot, int64_t pos, float* dst, int n,
                    ChannelReadState& state, double fs) noexcept;

// Slot index of a transmitter's slot parameter 1..8, clamped.
int satelliteSlotIndex (int slotParameter) noexcept;

// A transmitter's block: the average of its input channels (silence when the input is flagged
// silent) goes into the slot at position pos.
void transmitSatellite (int slotIndex, int64_t pos, const float* const* channels, int numChannels,
                        int n, bool inputSilent) noexcept;

// Publishes a track name (UTF-8) into a slot under its spin lock. An empty name is never published;
// longer names are cut to the 63 bytes that fit, at a character boundary. Message thread only.
bool publishSatelliteName (int slotIndex, const char* utf8Name) noexcept;

// Copies a slot's name under its spin lock; the result is always zero-terminated.
void readSatelliteName (int slotIndex, char (&dst)[SatelliteSlot::nameBytes]) noexcept;

// The same in the segment at base (for readers holding a segment other than the bundle's).
void readSatelliteName (void* base, int slotIndex, char (&dst)[SatelliteSlot::nameBytes]) noexcept;
