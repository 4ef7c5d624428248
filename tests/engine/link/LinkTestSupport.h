#pragma once

#include "engine/link/LinkClock.h"
#include "engine/link/LinkSegment.h"

#include <atomic>
#include <cstring>

namespace linktest
{
// A clock the test moves by hand.
inline std::atomic<double> fakeNowMs { 1.0e6 };
inline double fakeClock() noexcept { return fakeNowMs.load(); }

struct FakeClock
{
    FakeClock() { fakeNowMs = 1.0e6; LinkClock::setSourceForTesting (&fakeClock); }
    ~FakeClock() { LinkClock::setSourceForTesting (nullptr); }
    void advance (double ms) { fakeNowMs = fakeNowMs.load() + ms; }
};

// Clears every slot and channel of this process's segment; the header (attach count, ids) stays.
inline void clearLinkRecords()
{
    auto* bytes = static_cast<unsigned char*> (segmentBase());
    std::memset (bytes + sizeof (LinkHeader), 0, LinkSegment::size - sizeof (LinkHeader));
}
} // namespace linktest
