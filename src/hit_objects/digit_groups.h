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
//
// The masks themselves: a mask byte is the window position (0..15) of the
// digit it takes, or digit_mask_none, whose top bit makes the 16-byte lookup
// give 0. Both the leading fields of a hit object line and slider points are
// pairs of digit fields with one separator between them, "d..d?d..d", so one
// builder makes both tables.
#pragma once

#include <array>
#include <cstdint>

#include "simd/vec128.h"
#include "text/separator_pairs.h"

namespace quarn {

inline constexpr uint8_t digit_mask_none = 0x80;

struct digit_mask {
    alignas(16) uint8_t bytes[16];
};

// The mask index of two fields in a row of widths w1, w2.
template <uint32_t max_second>
constexpr uint32_t field_pair_index(uint32_t w1, uint32_t w2) {
    return max_second * (w1 - 1) + (w2 - 1);
}

namespace detail {

// Writes the positions first..first+width-1 right-aligned so that the last
// one lands in mask byte `last_byte`.
constexpr void place_digits(digit_mask& mask, uint32_t last_byte, uint32_t first, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) mask.bytes[last_byte - i] = static_cast<uint8_t>(first + width - 1 - i);
}

constexpr digit_mask empty_digit_mask() {
    digit_mask m{};
    for (auto& byte : m.bytes) byte = digit_mask_none;
    return m;
}

}  // namespace detail

// The masks of two digit fields in a row for every pair of widths, the first
// field starting at window position `start` and the second one byte after
// it: the first right-aligned to mask byte first_last, the second to
// second_last.
template <uint32_t max_first, uint32_t max_second>
constexpr std::array<digit_mask, max_first * max_second> build_field_pair_masks(uint32_t start, uint32_t first_last,
                                                                               uint32_t second_last) {
    std::array<digit_mask, max_first * max_second> table{};
    for (uint32_t w1 = 1; w1 <= max_first; ++w1)
        for (uint32_t w2 = 1; w2 <= max_second; ++w2) {
            digit_mask m = detail::empty_digit_mask();
            detail::place_digits(m, first_last, start, w1);
            detail::place_digits(m, second_last, start + w1 + 1, w2);
            table[field_pair_index<max_second>(w1, w2)] = m;
        }
    return table;
}

// A separator-pair table (separator_pairs.h) whose entries also name the
// mask of the two widths they imply: first | second << 4 | mask index << 8,
// with the index as in build_field_pair_masks; 0 where the bits name no pair.
// The index is then read from the table rather than worked out per field.
template <uint32_t index_bits, uint32_t max_first, uint32_t max_second>
constexpr std::array<uint16_t, (1u << index_bits)> build_field_pair_lookup() {
    constexpr auto pairs = build_separator_pairs<index_bits>(max_first, max_second);
    std::array<uint16_t, pairs.size()> table{};
    for (uint32_t bits = 0; bits < table.size(); ++bits) {
        const uint32_t pair = pairs[bits];
        if (pair == 0) continue;
        const uint32_t first = pair & 15, second = pair >> 4;
        table[bits] = static_cast<uint16_t>(pair | field_pair_index<max_second>(first, second - first - 1) << 8);
    }
    return table;
}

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

}  // namespace quarn
