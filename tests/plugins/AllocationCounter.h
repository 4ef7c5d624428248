#pragma once

// Counts heap allocations made by the test's own thread while counting is on (the framework's
// buffers take memory with malloc, not new, so malloc itself is watched). It replaces the C
// allocator's entry points: include it in exactly one source file of a test executable.

#include <atomic>
#include <cstddef>

namespace allocations
{
inline thread_local bool counting = false;
inline std::atomic<int> count { 0 };

// How many allocations this thread made while running f.
template <typename F>
int madeBy (F&& f)
{
    count = 0;
    counting = true;
    f();
    counting = false;
    return count.load();
}
} // namespace allocations

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    if (allocations::counting)
        ++allocations::count;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (allocations::counting)
        ++allocations::count;
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    if (allocations::counting)
        ++allocations::count;
    return __libc_realloc (p, size);
}
}
