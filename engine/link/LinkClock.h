#pragma once

#include <cstdint>

// The millisecond counter behind every time stamp and age test of the link. Every bundle reads the
// same monotonic system clock, so writers and readers in different bundles agree on ages.
struct LinkClock
{
    using Source = double (*)() noexcept;

    // Milliseconds of the monotonic clock, with sub-millisecond resolution.
    static double nowMs() noexcept;

    // What the segment stores and compares: the counter truncated to whole milliseconds.
    static int64_t nowMsTruncated() noexcept { return (int64_t) nowMs(); }

    // Lets tests drive time without sleeping; nullptr restores the real clock. Per bundle.
    static void setSourceForTesting (Source source) noexcept;
};
