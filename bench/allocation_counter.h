// Counts heap allocations made while counting is switched on, by anyone in the
// process, the dynamically loaded library included: allocation_counter.cpp
// replaces malloc and its relatives (on glibc) and the C++ allocation
// operators. The benchmark switches counting on around library parse calls
// only.
#pragma once

#include <cstdint>

namespace quarn::bench {

void count_allocations(bool on);
uint64_t allocations_counted();
// False when this platform's allocator could not be replaced: only operator
// new is seen then.
bool counts_malloc();

}  // namespace quarn::bench
