// The floor: counting line feeds with 128-bit compares. Every line parser must
// at least look at every byte for its line ends, so no parser of this format
// can beat it; the ratios compare the library with it.
//
// Each 16-byte block costs a load, a compare and a subtraction: a matching
// lane compares as 0xFF (-1), so subtracting the compare result counts the
// line feed in that lane's byte counter. The counters are summed every 255
// blocks, before any can wrap, by two multiply-add steps (bytes to 16-bit
// pair sums, those to 32-bit sums).
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/vec128.h"

namespace quarn::bench {

namespace detail {

inline uint64_t lane_total(simd::u8x16 counters) {
    alignas(16) uint32_t sums[4];
    simd::store(sums, simd::mul_add_u16(simd::mul_add_u8(counters, simd::splat(1)), simd::splat16(1)));
    return uint64_t{sums[0]} + sums[1] + sums[2] + sums[3];
}

}  // namespace detail

// Loads whole 16-byte blocks; the last may reach up to 15 bytes past the
// input (every buffer of the benchmark carries padding). Bytes past the input
// are not counted.
inline uint64_t count_newlines(const uint8_t* data, size_t size) {
    const simd::u8x16 lf = simd::splat('\n');
    uint64_t count = 0;
    size_t i = 0;
    while (size - i >= 16) {
        simd::u8x16 counters = simd::splat(0);
        const size_t blocks = (size - i) / 16 < 255 ? (size - i) / 16 : 255;
        for (size_t b = 0; b < blocks; ++b, i += 16) counters = simd::sub(counters, simd::eq(simd::load(data + i), lf));
        count += detail::lane_total(counters);
    }
    for (; i < size; ++i) count += data[i] == '\n';
    return count;
}

}  // namespace quarn::bench
