#pragma once

// Counts the bytes the program asks operator new for, so that a test can tell how the work of a
// call grows with its input by a count rather than a clock. Replaces the global operator new:
// include it in exactly one source file of a test program.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace korvane::testing {

inline std::atomic<std::uint64_t> allocatedByNew{0};

// Bytes asked for since the program started; compare two readings.
inline std::uint64_t allocatedBytes() { return allocatedByNew.load(std::memory_order_relaxed); }

} // namespace korvane::testing

void* operator new(std::size_t size)
{
    korvane::testing::allocatedByNew.fetch_add(size, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    korvane::testing::allocatedByNew.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
