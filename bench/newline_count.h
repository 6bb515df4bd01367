// The floor: counting line feeds with 128-bit compares, 64 bytes per step.
// Every line parser must at least find its line ends, so no parser of this
// format can beat it; the ratios compare the library with it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "simd/vec128.h"

namespace quarn::bench {

// Loads whole 64-byte blocks; the last may reach up to 63 bytes past the input
// (the padding every buffer of the benchmark carries). Bytes past the input
// are masked off.
inline uint64_t count_newlines(const uint8_t* data, size_t size) {
    const simd::u8x16 lf = simd::splat('\n');
    uint64_t count = 0;
    size_t i = 0;
    for (; i + 64 <= size; i += 64) count += static_cast<uint64_t>(std::popcount(simd::match_mask64(data + i, lf)));
    if (i < size) {
        const uint64_t inside = (uint64_t{1} << (size - i)) - 1;
        count += static_cast<uint64_t>(std::popcount(simd::match_mask64(data + i, lf) & inside));
    }
    return count;
}

}  // namespace quarn::bench
