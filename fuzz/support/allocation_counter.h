// Counts heap allocation calls made while counting is switched on, by anyone
// in the process, dynamically loaded libraries included. allocation_counter.cpp
// replaces the allocation functions; a program that links it has them all:
//   operator new and delete, every form, in every build;
//   malloc, calloc, realloc, free and the aligned forms (forwarded to the C
//   library's own) when built with QUARN_COUNT_MALLOC on glibc, which needs
//   dynamic linking of the C library.
// Under a sanitizer, whose runtime owns the allocator, nothing is replaced and
// nothing is counted. Releases count too: parse must not free either.
#pragma once

#include <cstdint>

namespace quarn::fuzz {

// False under a sanitizer: nothing is counted then.
bool allocation_counting_available();
// Whether the C allocator is replaced (otherwise only operator new and delete
// are seen).
bool counts_malloc();

void count_allocations(bool on);
uint64_t allocations_counted();

// Calls counted while `f` runs.
template <typename F>
uint64_t allocations_during(F&& f) {
    const uint64_t before = allocations_counted();
    count_allocations(true);
    f();
    count_allocations(false);
    return allocations_counted() - before;
}

}  // namespace quarn::fuzz
