// Bit helpers on 32- and 64-bit masks (lowest set bit, count, reverse).
#pragma once

#include <bit>
#include <cstdint>

namespace quarn::bits {

// Index of the lowest set bit; the mask must not be 0.
inline uint32_t lowest(uint64_t m) { return static_cast<uint32_t>(std::countr_zero(m)); }
inline uint32_t lowest(uint32_t m) { return static_cast<uint32_t>(std::countr_zero(m)); }
// The mask without its lowest set bit.
inline uint64_t clear_lowest(uint64_t m) { return m & (m - 1); }
inline uint32_t clear_lowest(uint32_t m) { return m & (m - 1); }
inline uint32_t count(uint64_t m) { return static_cast<uint32_t>(std::popcount(m)); }
inline uint32_t leading_zeros(uint64_t m) { return static_cast<uint32_t>(std::countl_zero(m)); }
// Bits 0..n-1 set; n may be 0..64.
inline uint64_t low_bits(uint32_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
inline uint64_t reverse(uint64_t m) {
    m = ((m >> 1) & 0x5555555555555555ull) | ((m & 0x5555555555555555ull) << 1);
    m = ((m >> 2) & 0x3333333333333333ull) | ((m & 0x3333333333333333ull) << 2);
    m = ((m >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((m & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(m);
}

}  // namespace quarn::bits
