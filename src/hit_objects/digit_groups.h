// Digit combining for the shuffle-decoded numbers of hit object lines and
// slider points.
//
// A shuffle mask places the digits of up to four short numbers right-aligned
// into the four 4-byte groups of one vector; a group byte the mask leaves
// empty holds 0. With '0' subtracted beforehand, a group d0 d1 d2 d3 becomes
// 1000*d0 + 100*d1 + 10*d2 + d3 in two multiply-and-add steps:
//
//   bytes   d0    d1    d2    d3       times 10, 1, 10, 1, neighbours added
//   u16     10*d0+d1    10*d2+d3       times 100, 1, neighbours added
//   u32     1000*d0 + 100*d1 + 10*d2 + d3
//
// Every intermediate stays within 0..9999, well inside the signed ranges that
// some instruction sets assume for these operations.
#pragma once

#include <cstdint>

#include "simd/vec128.h"

namespace quarn {

struct digit_weights {
    simd::u8x16 tens;       // 10, 1, 10, 1, ...
    simd::u16x8 hundreds;   // 100, 1, 100, 1, ...
};

// Built once per section (a load and one multiply-add), then kept in
// registers. The layer loads bytes only, so the 16-bit weights 100, 1 come
// from the bytes 100, 0, 1, 0, ... summed pairwise with weight 1.
inline digit_weights make_digit_weights() {
    alignas(16) static constexpr uint8_t tens[16] = {10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1};
    alignas(16) static constexpr uint8_t hundreds[16] = {100, 0, 1, 0, 100, 0, 1, 0, 100, 0, 1, 0, 100, 0, 1, 0};
    return {simd::load(tens), simd::mul_add_u8(simd::load(hundreds), simd::splat(1))};
}

// Four groups of digit values (0..9 each) to four numbers 0..9999.
inline simd::u32x4 combine_digit_groups(simd::u8x16 digits, const digit_weights& w) {
    return simd::mul_add_u16(simd::mul_add_u8(digits, w.tens), w.hundreds);
}

// 32 bytes of text with '0' subtracted from every byte, as the two halves of a
// 32-byte lookup table: a digit becomes its value, anything else some other
// byte that no mask selects.
struct digit_window {
    simd::u8x16 low;
    simd::u8x16 high;
};

inline digit_window make_digit_window(simd::u8x16 first, simd::u8x16 second, simd::u8x16 zero) {
    return {simd::sub(first, zero), simd::sub(second, zero)};
}

// The window bytes that `mask` selects (0xFF, or any index of 32 and above,
// selects nothing and yields 0), combined into four numbers.
inline simd::u32x4 gather_digit_groups(const digit_window& window, simd::u8x16 mask, const digit_weights& w) {
    return combine_digit_groups(simd::lookup32(window.low, window.high, mask), w);
}

}  // namespace quarn
