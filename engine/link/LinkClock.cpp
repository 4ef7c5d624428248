/*
 * Supplies the link's millisecond clock: steady_clock by default, or a test function kept in an
 * atomic pointer that nowMs checks on every call.
 */
#include "engine/link/LinkClock.h"

#include <atomic>
#include <chrono>

namespace
{
std::atomic<LinkClock::Source> replacement { nullptr };

double steadyMs() noexcept
{
    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
}
} // namespace

double LinkClock::nowMs() noexcept
{
    if (auto source = replacement.load (std::memory_order_relaxed))
        return source();

    return steadyMs();
}

void LinkClock::setSourceForTesting (Source source) noexcept
{
    replacement.store (source, std::memory_order_relaxed);
}
