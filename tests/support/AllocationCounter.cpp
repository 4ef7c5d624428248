#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstddef>

namespace
{
thread_local bool counting = false;
std::atomic<int> count { 0 };
} // namespace

// Exported, so that allocations made inside shared libraries (the C++ runtime's operator new, the
// FFT library's aligned buffers) reach these too, not only calls from the executable itself.
#define HALVO_COUNTED __attribute__ ((visibility ("default")))

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

HALVO_COUNTED void* malloc (size_t size)
{
    if (counting)
        ++count;
    return __libc_malloc (size);
}

HALVO_COUNTED void* calloc (size_t number, size_t size)
{
    if (counting)
        ++count;
    return __libc_calloc (number, size);
}

HALVO_COUNTED void* realloc (void* p, size_t size)
{
    if (counting)
        ++count;
    return __libc_realloc (p, size);
}

HALVO_COUNTED void* memalign (size_t alignment, size_t size)
{
    if (counting)
        ++count;
    return __libc_memalign (alignment, size);
}

HALVO_COUNTED int posix_memalign (void** p, size_t alignment, size_t size)
{
    if (counting)
        ++count;
    *p = __libc_memalign (alignment, size);
    return *p != nullptr ? 0 : 12; // ENOMEM
}

HALVO_COUNTED void* aligned_alloc (size_t alignment, size_t size)
{
    if (counting)
        ++count;
    return __libc_memalign (alignment, size);
}
}

namespace allocations
{
void startCounting() noexcept
{
    count = 0;
    counting = true;
}

int stopCounting() noexcept
{
    counting = false;
    return count.load();
}
} // namespace allocations
