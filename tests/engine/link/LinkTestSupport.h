#pragma once

#include "engine/link/LinkClock.h"
#include "engine/link/LinkSegment.h"
#include "engine/link/SyncAnalyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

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

// Polls until the analyser has worked through every window its FIFO holds, bounded in time.
inline void waitForAnalysis (virveli::SyncAnalyser& a, int windows)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (a.analysedWindows() < windows && std::chrono::steady_clock::now() < deadline)
    {
        a.wake();
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    ASSERT_GE (a.analysedWindows(), windows) << "analyser stalled";
}
} // namespace linktest
