#pragma once

// Counts the bytes the program asks operator new for, so that a test can tell how the work of a
// call grows with its input by a count rather than a clock; and the bytes it holds from operator
// new at most, so that a test can bound what a call keeps at once. Replaces the global operator
// new: include it in exactly one source file of a test program.

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace korvane::testing {

inline std::atomic<std::uint64_t> allocatedByNew{0};
inline std::atomic<std::int64_t> heldFromNew{0};
inline std::atomic<std::int64_t> mostHeldFromNew{0};

// Bytes asked for since the program started; compare two readings.
inline std::uint64_t allocatedBytes() { return allocatedByNew.load(std::memory_order_relaxed); }

// Bytes held from operator new now, as the allocator gives them (its rounding up included).
inline std::int64_t heldBytes() { return heldFromNew.load(std::memory_order_relaxed); }
// The most held since the last call of startHeldPeak(), which starts it from what is held now.
inline std::int64_t heldPeak() { return mostHeldFromNew.load(std::memory_order_relaxed); }
inline void startHeldPeak() { mostHeldFromNew.store(heldBytes(), std::memory_order_relaxed); }

inline void* counted(void* memory, std::size_t size)
{
    if (!memory) return nullptr;
    allocatedByNew.fetch_add(size, std::memory_order_relaxed);
    const std::int64_t held =
        heldFromNew.fetch_add(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed) +
        static_cast<std::int64_t>(malloc_usable_size(memory));
    std::int64_t most = mostHeldFromNew.load(std::memory_order_relaxed);
    while (held > most && !mostHeldFromNew.compare_exchange_weak(most, held, std::memory_order_relaxed)) {
    }
    return memory;
}

inline void released(void* memory)
{
    if (!memory) return;
    heldFromNew.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    std::free(memory);
}

} // namespace korvane::testing

void* operator new(std::size_t size)
{
    if (void* memory = korvane::testing::counted(std::malloc(size ? size : 1), size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return korvane::testing::counted(std::malloc(size ? size : 1), size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* memory) noexcept { korvane::testing::released(memory); }
void operator delete[](void* memory) noexcept { korvane::testing::released(memory); }
void operator delete(void* memory, std::size_t) noexcept { korvane::testing::released(memory); }
void operator delete[](void* memory, std::size_t) noexcept { korvane::testing::released(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { korvane::testing::released(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { korvane::testing::released(memory); }
