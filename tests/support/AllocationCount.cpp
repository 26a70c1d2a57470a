#include "AllocationCount.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

// Every replaceable form is replaced, not only the plain one: the library's own aligned forms go
// straight to the C allocator, and a sanitizer runtime brings array and nothrow forms of its own,
// so a form left to the defaults may allocate without passing through a counted one.

namespace {

std::atomic<long> allocations{0};
thread_local long threadAllocations = 0;
thread_local long threadFrees = 0;

void Count() noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
}

void* Allocate(std::size_t size) noexcept
{
    Count();
    return std::malloc(size ? size : 1);
}

// posix_memalign, not aligned_alloc: it takes any size, where aligned_alloc wants a multiple of
// the alignment (and the sanitizers hold it to that).
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    Count();
    void* p = nullptr;
    const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}

void Free(void* p) noexcept
{
    if (p) ++threadFrees;
    std::free(p);
}

void* OrThrow(void* p)
{
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

long AllocationCount() { return allocations.load(); }
long ThreadAllocationCount() { return threadAllocations; }
long ThreadFreeCount() { return threadFrees; }

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, a);
}

// Both allocators above hand out blocks that free() releases.
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
