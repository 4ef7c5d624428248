#pragma once

// Counts the heap allocations the calling thread makes while counting is on. The framework's
// buffers take memory with malloc, not new, so malloc itself is watched: a test executable that
// links halvo_test_allocations gets the counting malloc, calloc, realloc and the aligned forms,
// for its own calls and those of the shared libraries it loads.
namespace allocations
{
void startCounting() noexcept;
// Stops and returns what was counted since the start.
int stopCounting() noexcept;
} // namespace allocations
