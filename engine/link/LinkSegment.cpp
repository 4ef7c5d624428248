/*
 * Maps a POSIX shared-memory object named after the process id, so instances in different bundles
 * of one process share channel rings, hub marks and satellite slots laid out by LinkLayout. An
 * attach count kept in the segment decides which bundle unlinks the name. When mapping fails,
 * zeroed private memory is used instead and the link reaches only this bundle. Writers store
 * samples with relaxed atomics and then publish with a release increment of a write counter.
 * Readers check ownership or presence, the range and the age, acquire the counter, and reject a
 * counter that stops moving after two repeats.
 */
#include "engine/link/LinkSegment.h"

#include "engine/dsp/FiniteSamples.h"
#include "engine/link/LinkClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
// A claimed channel can be taken over only once its owner has not written for 10 s.
constexpr int64_t claimHoldMs = 10000;
// While the timeline moves, satellite data up to 1.5 s old is accepted.
constexpr int64_t satelliteMovingLimitMs = 1500;

SyncChannel* channelRecord (int channel) noexcept
{
    if (channel < 0 || channel >= LinkLayout::numChannels)
        return nullptr;

    return &linkLayout().channels[channel];
}

// Two and a half block durations, at least 25 ms: how old data may be while the timeline stands.
double standingLimitMs (int n, double fs) noexcept
{
    // e.g. 512 samples at 48000 Hz give ceil(26.67) = 27 ms, while 64 samples give 4 ms and so
    // fall back to 25 ms. A rate below 1 is treated as 1.
    return std::max (25.0, std::ceil ((double) n * 2500.0 / std::max (fs, 1.0)));
}

void lockName (SatelliteSlot& slot) noexcept
{
    int32_t expected = 0;

    // Spins with yield until the flag goes from 0 to 1. compare_exchange_weak overwrites expected
    // on failure, so it is reset on each round. acquire pairs with the release in unlockName, so
    // the name bytes are seen whole.
    while (! slot.nameLock.compare_exchange_weak (expected, 1, std::memory_order_acquire, relaxed))
    {
        expected = 0;
        std::this_thread::yield();
    }
}

void unlockName (SatelliteSlot& slot) noexcept
{
    slot.nameLock.store (0, std::memory_order_release);
}
} // namespace

//==============================================================================
std::string LinkSegment::segmentName()
{
    // One name per process, so every bundle loaded into it opens the same object.
    return "/halvo-35376-" + std::to_string ((long long) getpid());
}

LinkSegment::LinkSegment() : LinkSegment (segmentName())
{
}

LinkSegment::LinkSegment (std::string segmentName) : name (std::move (segmentName))
{
    // Without O_EXCL, the first bundle creates the object and later ones open the existing one.
    const int fd = shm_open (name.c_str(), O_CREAT | O_RDWR, 0600);

    if (fd >= 0)
    {
        struct stat info {};
        // Only an object of our own that nobody else may open is trusted with the link.
        bool usable = fstat (fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) == 0;

        // The object is grown only when it is smaller than the layout. A failed ftruncate is
        // accepted if a fresh fstat shows the object has already reached the size.
        if (usable && info.st_size < (off_t) size && ftruncate (fd, (off_t) size) != 0)
            usable = fstat (fd, &info) == 0 && info.st_size >= (off_t) size; // another bundle sized it

        if (usable)
        {
            void* mapped = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);

            if (mapped != MAP_FAILED)
            {
                base = mapped;
                // Counts mappings across bundles so that the last one to detach unlinks the name.
                static_cast<LinkLayout*> (base)->header.attachCount.fetch_add (1);
            }
        }

        // The mapping stays valid after the descriptor is closed.
        close (fd);
    }

    if (base == nullptr)
    {
        // calloc gives the zero state that a freshly sized object has, so owners, counters and
        // presence flags all start at 0.
        base = std::calloc (1, size);
        privateMemory = true;
    }
}

LinkSegment::~LinkSegment()
{
    if (privateMemory)
    {
        std::free (base);
    }
    else if (base != nullptr)
    {
        // fetch_sub returns the previous count, so 1 means this was the last mapping; the name is
        // unlinked before unmapping.
        if (static_cast<LinkLayout*> (base)->header.attachCount.fetch_sub (1) == 1)
            shm_unlink (name.c_str());

        munmap (base, size);
    }

    base = nullptr;
}

// Defined out of line so that every bundle has a holder of its own.
LinkSegment& linkSegment()
{
    // Created on first use in this bundle and destroyed when the bundle unloads, which detaches
    // it.
    static LinkSegment holder;
    return holder;
}

void* segmentBase()
{
    return linkSegment().base;
}

int32_t newInstanceId() noexcept
{
    // fetch_add returns the old value, so ids start at 1 on a fresh segment and 0 keeps meaning no
    // owner.
    return linkLayout().header.idCounter.fetch_add (1) + 1;
}

//==============================================================================
int64_t timelinePosition (juce::AudioPlayHead* playHead, int n, int offset)
{
    // Uses the host's sample position plus offset when known. Otherwise a shared counter advances
    // by n on each call, so instances without a play head share one timeline, each getting its own
    // start.
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto samples = position->getTimeInSamples())
                return *samples + offset;

    return linkLayout().header.fallbackTimeline.fetch_add (n);
}

//==============================================================================
bool claimChannel (int channel, int32_t id) noexcept
{
    auto* record = channelRecord (channel);

    if (record == nullptr)
        return false;

    int32_t owner = record->owner.load (relaxed);

    if (owner == id)
        return true;

    // Another owner keeps the channel while its last write is less than claimHoldMs old.
    if (owner != 0 && LinkClock::nowMsTruncated() - record->writeTimeMs.load (relaxed) < claimHoldMs)
        return false;

    // The swap expects the owner read above, so the claim fails if another instance changed it in
    // between.
    return record->owner.compare_exchange_strong (owner, id);
}

void releaseChannel (int channel, int32_t id) noexcept
{
    if (auto* record = channelRecord (channel))
        record->owner.compare_exchange_strong (id, 0);
}

void writeChannel (int channel, int64_t pos, const float* samples, int n, float peak) noexcept
{
    auto* record = channelRecord (channel);

    if (record == nullptr)
        return;

    // Positions wrap into the ring by masking with ringMask.
    for (int i = 0; i < n; ++i)
        record->ring[(pos + i) & SyncChannel::ringMask].store (samples[i], relaxed);

    record->lastWritten.store (pos + n - 1, relaxed);
    record->peak.store (peak, relaxed);
    record->writeTimeMs.store (LinkClock::nowMsTruncated(), relaxed);
    // The release increment follows every other store, so a reader that acquires the new counter
    // also sees this block's samples, end position and time.
    record->writeCounter.fetch_add (1, std::memory_order_release);
}

bool readChannel (int channel, int64_t pos, float* dst, int n, ChannelReadState& state, double fs) noexcept
{
    if (auto* record = channelRecord (channel))
        return SyncChannel::read (*record, pos, dst, n, state, fs);

    std::fill (dst, dst + std::max (0, n), 0.0f);
    return false;
}

bool SyncChannel::read (const SyncChannel& record, int64_t pos, float* dst, int n,
                        ChannelReadState& state, double fs) noexcept
{
    const auto fresh = [&]
    {
        const int64_t prev = state.lastPos;
        state.lastPos = pos;

        if (record.owner.load (relaxed) == 0)
            return false;

        const int64_t last = record.lastWritten.load (relaxed);

        // The block must end no later than the newest sample and start no further back than the
        // ring reaches. e.g. if the ring held 4096 samples, n = 256 and last = 10000 would allow
        // pos from 6160 to 9745.
        if (last < pos + n - 1 || last - pos > ringSize - n)
            return false;

        const int64_t counter = record.writeCounter.load (std::memory_order_acquire);

        // A standing timeline (pos unchanged since the last call) needs data younger than the
        // standing limit. An unchanged counter then passes twice more and fails on the third call.
        if (pos == prev)
        {
            const int64_t age = LinkClock::nowMsTruncated() - record.writeTimeMs.load (relaxed);

            if ((double) age >= standingLimitMs (n, fs))
                return false;

            if (counter == state.lastCounter)
                return state.repeats++ < 2;

            state.lastCounter = counter;
            state.repeats = 0;
        }
        else if (counter != state.lastCounter)
        {
            state.lastCounter = counter;
            state.repeats = 0;
        }

        // A moving timeline passes with an unchanged counter, since the range check already ties
        // pos to written data.
        return true;
    };

    if (! fresh())
    {
        std::fill (dst, dst + std::max (0, n), 0.0f);
        return false;
    }

    // Another instance (perhaps of an older build) may have published a NaN or an infinity.
    for (int i = 0; i < n; ++i)
        dst[i] = finiteOrSilence (record.ring[(pos + i) & ringMask].load (relaxed));

    return true;
}

void writeHubMarks (int32_t id, int64_t pos, const uint8_t* marks, int n) noexcept
{
    auto& record = linkLayout().hubMarks;

    for (int i = 0; i < n; ++i)
        record.ring[(pos + i) & HubMarks::ringMask].store (marks[i], relaxed);

    record.lastWritten.store (pos + n - 1, relaxed);
    // writer is stored last with release, so a reader that acquires it sees the marks and the end
    // position.
    record.writer.store (id, std::memory_order_release);
}

bool readHubMarks (int64_t pos, uint8_t* dst, int n) noexcept
{
    const auto& layout = linkLayout();
    const auto& record = layout.hubMarks;
    const int32_t writer = record.writer.load (std::memory_order_acquire);

    // Marks count only when they come from the current owner of channel 0.
    if (writer == 0 || writer != layout.channels[0].owner.load (relaxed))
        return false;

    const int64_t last = record.lastWritten.load (relaxed);

    if (last < pos + n - 1 || last - pos > HubMarks::ringSize - n)
        return false;

    for (int i = 0; i < n; ++i)
        dst[i] = record.ring[(pos + i) & HubMarks::ringMask].load (relaxed);

    return true;
}

//==============================================================================
bool readSatellite (const void* base, int slot, int64_t pos, float* dst, int n,
                    ChannelReadState& state, double fs) noexcept
{
    // The slot is clamped, so an out-of-range index reads the first or last slot.
    const auto& record = static_cast<const LinkLayout*> (base)->slots[std::clamp (slot, 0, LinkLayout::numSlots - 1)];
    int64_t start = pos;

    const auto fresh = [&]
    {
        const int64_t prev = state.lastPos;
        state.lastPos = pos;
        const bool standing = pos == prev;

        if (record.present.load (relaxed) == 0)
            return false;

        const int64_t last = record.lastWritten.load (relaxed);

        if (standing)
            start = last - n + 1; // a standing timeline reads the newest block

        // e.g. a standing read with last = 5000 and n = 256 covers 4745..5000.
        if (last < start + n - 1 || last - start > SatelliteSlot::ringSize - n)
            return false;

        // A moving timeline allows 1.5 s of age, a standing one the block-based limit.
        const double limit = standing ? standingLimitMs (n, fs) : (double) satelliteMovingLimitMs;

        if ((double) (LinkClock::nowMsTruncated() - record.writeTimeMs.load (relaxed)) >= limit)
            return false;

        const int64_t counter = record.writeCounter.load (std::memory_order_acquire);

        // Unlike channel reads, the repeat test applies only while the timeline stands: an
        // unchanged counter passes twice and then fails.
        if (counter != state.lastCounter)
        {
            state.lastCounter = counter;
            state.repeats = 0;
        }
        else if (standing)
        {
            return state.repeats++ < 2;
        }

        return true;
    };

    if (! fresh())
    {
        std::fill (dst, dst + std::max (0, n), 0.0f);
        return false;
    }

    for (int i = 0; i < n; ++i)
        dst[i] = finiteOrSilence (record.ring[(start + i) & SatelliteSlot::ringMask].load (relaxed));

    return true;
}

int satelliteSlotIndex (int slotParameter) noexcept
{
    // Slot parameters count from 1: 1 gives index 0, anything at or below 1 also gives 0, and
    // anything above numSlots gives the last slot.
    return std::clamp (slotParameter - 1, 0, LinkLayout::numSlots - 1);
}

void transmitSatellite (int slotIndex, int64_t pos, const float* const* channels, int numChannels,
                        int n, bool inputSilent) noexcept
{
    auto& slot = linkLayout().slots[std::clamp (slotIndex, 0, LinkLayout::numSlots - 1)];
    // Silent input or no channels writes zeros but still updates the time and the counter, so the
    // slot keeps reading as fresh.
    const bool summed = ! inputSilent && numChannels > 0;
    // The mono signal is the channel average, e.g. two channels at 0.5 and -0.5 give 0.
    const float scale = summed ? 1.0f / (float) numChannels : 0.0f;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        float mono = 0.0f;

        if (summed)
            for (int c = 0; c < numChannels; ++c)
                mono += channels[c][i] * scale;

        peak = std::max (peak, std::abs (mono));
        slot.ring[(pos + i) & SatelliteSlot::ringMask].store (mono, relaxed);
    }

    slot.lastWritten.store (pos + n - 1, relaxed);
    slot.peak.store (peak, relaxed);
    slot.writeTimeMs.store (LinkClock::nowMsTruncated(), relaxed);
    slot.writeCounter.fetch_add (1, std::memory_order_release);
    // present is set on every write and never cleared here.
    slot.present.store (1, std::memory_order_release);
}

bool publishSatelliteName (int slotIndex, const char* utf8Name) noexcept
{
    if (utf8Name == nullptr || utf8Name[0] == 0)
        return false;

    char text[SatelliteSlot::nameBytes] = {};
    size_t length = std::strlen (utf8Name);

    // Over-long names keep nameBytes - 1 bytes, then back off while the first dropped byte is a
    // continuation byte (10xxxxxx), so the cut falls at the start of a character.
    if (length > sizeof (text) - 1)
    {
        length = sizeof (text) - 1;

        // Never leave half a character behind.
        while (length > 0 && (static_cast<unsigned char> (utf8Name[length]) & 0xc0) == 0x80)
            --length;
    }

    // text starts zeroed, so the copy is always terminated.
    std::memcpy (text, utf8Name, length);

    auto& slot = linkLayout().slots[std::clamp (slotIndex, 0, LinkLayout::numSlots - 1)];
    // The whole name is copied under the slot's spin lock, so readers never see a mix of two
    // names.
    lockName (slot);
    std::memcpy (slot.name, text, sizeof (text));
    unlockName (slot);
    return true;
}

void readSatelliteName (int slotIndex, char (&dst)[SatelliteSlot::nameBytes]) noexcept
{
    readSatelliteName (segmentBase(), slotIndex, dst);
}

void readSatelliteName (void* base, int slotIndex, char (&dst)[SatelliteSlot::nameBytes]) noexcept
{
    auto& slot = static_cast<LinkLayout*> (base)->slots[std::clamp (slotIndex, 0, LinkLayout::numSlots - 1)];
    lockName (slot);
    std::memcpy (dst, slot.name, sizeof (dst));
    unlockName (slot);
    // Termination is forced on the copy in case the shared bytes lack it.
    dst[sizeof (dst) - 1] = 0;
}
