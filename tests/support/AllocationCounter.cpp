#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstddef>

namespace
{
thread_local bool counting = false;
std::atomic<int> count { 0 };
} // namespace

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    if (counting)
        ++count;
    return __libc_malloc (size);
}

void* calloc (size_t number, size_t size)
{
    if (counting)
        ++count;
    return __libc_calloc (number, size);
}

void* realloc (void* p, size_t size)
{
    if (counting)
        ++count;
    return __libc_realloc (p, size);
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
