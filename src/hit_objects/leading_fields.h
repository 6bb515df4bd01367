// leading_field_table: the shuffle masks that decode the five leading fields
// of a hit object line, x,y,time,type,hitSound, from the 32 bytes at the line
// start in one step.
//
// A line of the fast shape has plain digit runs separated by single commas:
//
//   x       y       time      type    hitSound
//   1..3    1..3    1..10     1..3    1..2        digits
//
// which makes 3*3*10*3*2 = 540 width combinations, one entry each. With the
// separator positions p1 < p2 < p3 < p4 < p5 (p5 ends hitSound) the widths are
// wx = p1, wy = p2-p1-1, wt = p3-p2-1, wk = p4-p3-1, wh = p5-p4-1.
//
// Each entry is two 16-byte masks over the 32-byte window; a mask byte is the
// window position (0..31) of the digit it takes, or 0xFF for none (the lookup
// gives 0 there). Digits are right-aligned in 4-byte groups so that
// digit_groups.h can combine each group into one number:
//
//   mask A   group 0: x    group 1: y    group 2: type    group 3: hitSound
//   mask B   group 0: -    group 1: time digits 1..2 of 10   group 2: the four
//            before the last four          group 3: the last four
//
// For example widths 2,3,4,1,2 ("12,345,6789,1,23") put x at positions 0..1,
// y at 3..5, time at 7..10, type at 12 and hitSound at 14..15:
//
//   A   FF FF 00 01 | FF 03 04 05 | FF FF FF 0C | FF FF 0E 0F
//   B   FF FF FF FF | FF FF FF FF | FF FF FF FF | 07 08 09 0A
#pragma once

#include <array>
#include <cstdint>

#include "text/separator_pairs.h"

namespace quarn {

inline constexpr uint32_t max_x_digits = 3;
inline constexpr uint32_t max_y_digits = 3;
inline constexpr uint32_t max_time_digits = 10;
inline constexpr uint32_t max_type_digits = 3;
inline constexpr uint32_t max_hit_sound_digits = 2;
inline constexpr uint32_t leading_field_entries =
    max_x_digits * max_y_digits * max_time_digits * max_type_digits * max_hit_sound_digits;
static_assert(leading_field_entries == 540);

struct leading_field_masks {
    alignas(16) uint8_t a[16];  // x, y, type, hitSound
    alignas(16) uint8_t b[16];  // time, right-aligned over groups 1..3
};

// Index of the widths' entry: 0..539 for widths within the limits above.
inline constexpr uint32_t leading_field_index(uint32_t wx, uint32_t wy, uint32_t wt, uint32_t wk, uint32_t wh) {
    return 180 * (wx - 1) + 60 * (wy - 1) + 6 * (wt - 1) + 2 * (wk - 1) + (wh - 1);
}

namespace detail {

// Writes the window positions first..first+width-1 right-aligned so that the
// last one lands in mask byte `last_byte`.
constexpr void place_digits(uint8_t* mask, uint32_t last_byte, uint32_t first, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) mask[last_byte - i] = static_cast<uint8_t>(first + width - 1 - i);
}

constexpr leading_field_masks leading_field_entry(uint32_t wx, uint32_t wy, uint32_t wt, uint32_t wk, uint32_t wh) {
    leading_field_masks m{};
    for (auto& byte : m.a) byte = 0xFF;
    for (auto& byte : m.b) byte = 0xFF;
    const uint32_t p1 = wx;
    const uint32_t p2 = p1 + 1 + wy;
    const uint32_t p3 = p2 + 1 + wt;
    const uint32_t p4 = p3 + 1 + wk;
    place_digits(m.a, 3, 0, wx);
    place_digits(m.a, 7, p1 + 1, wy);
    place_digits(m.a, 11, p3 + 1, wk);
    place_digits(m.a, 15, p4 + 1, wh);
    place_digits(m.b, 15, p2 + 1, wt);
    return m;
}

constexpr std::array<leading_field_masks, leading_field_entries> build_leading_field_table() {
    std::array<leading_field_masks, leading_field_entries> table{};
    for (uint32_t wx = 1; wx <= max_x_digits; ++wx)
        for (uint32_t wy = 1; wy <= max_y_digits; ++wy)
            for (uint32_t wt = 1; wt <= max_time_digits; ++wt)
                for (uint32_t wk = 1; wk <= max_type_digits; ++wk)
                    for (uint32_t wh = 1; wh <= max_hit_sound_digits; ++wh)
                        table[leading_field_index(wx, wy, wt, wk, wh)] = leading_field_entry(wx, wy, wt, wk, wh);
    return table;
}

}  // namespace detail

inline constexpr std::array<leading_field_masks, leading_field_entries> leading_field_table =
    detail::build_leading_field_table();

// ---- separator tables ----------------------------------------------------------
//
// The fast path finds the separators from N, the window's non-digit mask, in
// two lookups instead of five bit scans (separator_pairs.h). x and y end
// within the first byte (p2 <= 7), so the low byte of N names p1 and p2; type
// and hitSound end within the seven bits after the time's separator p3, so
// those bits name p4 and p5 relative to it. The time's width is the run of
// digits between p2 and p3.
//
// The entry index is a sum of one part per width, so each lookup also gives
// the part of the widths it names:
//
//   xy_fields           p2 | (x and y part) << 4
//   type_sound_fields   (p4 - p3 - 1) | (p5 - p3 - 1) << 4 | (type and hitSound part) << 8
//   time                time_index_step * (wt - 1)
//
// An entry of 0 means the bits name no separators within the limits.

inline constexpr uint32_t xy_separator_bits = 8;
inline constexpr uint32_t type_sound_separator_bits = 7;
static_assert(max_x_digits + 1 + max_y_digits < xy_separator_bits);
static_assert(max_type_digits + 1 + max_hit_sound_digits < type_sound_separator_bits);

// Indexed by the low byte of N: p1 | p2 << 4.
inline constexpr auto xy_separators =
    build_separator_pairs<xy_separator_bits>(max_x_digits, max_y_digits);
// Indexed by the seven bits of N after p3: (p4 - p3 - 1) | (p5 - p3 - 1) << 4.
inline constexpr auto type_sound_separators =
    build_separator_pairs<type_sound_separator_bits>(max_type_digits, max_hit_sound_digits);

static_assert(xy_separators[0b0000'1000] == 0, "a missing y separator is no shape");
static_assert(xy_separators[0b1000'1000] == (3 | 7 << 4), "'ddd,ddd,'");
static_assert(xy_separators[0b0001'0001] == 0, "x needs a digit");
static_assert(type_sound_separators[0b001'0010] == (1 | 4 << 4), "'d,dd,'");
static_assert(type_sound_separators[0b100'0010] == 0, "hitSound has at most two digits");
static_assert(leading_field_index(max_x_digits, max_y_digits, max_time_digits, max_type_digits,
                                  max_hit_sound_digits) == leading_field_entries - 1);

inline constexpr uint32_t time_index_step = leading_field_index(1, 1, 2, 1, 1);

inline constexpr auto xy_fields = [] {
    std::array<uint16_t, (1u << xy_separator_bits)> table{};
    for (uint32_t bits = 0; bits < table.size(); ++bits) {
        const uint32_t pair = xy_separators[bits];
        if (pair == 0) continue;
        const uint32_t p1 = pair & 15, p2 = pair >> 4;
        table[bits] = static_cast<uint16_t>(p2 | leading_field_index(p1, p2 - p1 - 1, 1, 1, 1) << 4);
    }
    return table;
}();

inline constexpr auto type_sound_fields = [] {
    std::array<uint16_t, (1u << type_sound_separator_bits)> table{};
    for (uint32_t bits = 0; bits < table.size(); ++bits) {
        const uint32_t pair = type_sound_separators[bits];
        if (pair == 0) continue;
        const uint32_t type_end = pair & 15, sound_end = pair >> 4;
        table[bits] = static_cast<uint16_t>(
            pair | leading_field_index(1, 1, 1, type_end, sound_end - type_end - 1) << 8);
    }
    return table;
}();

static_assert(xy_fields[0b1000'1000] == (7 | leading_field_index(3, 3, 1, 1, 1) << 4), "'ddd,ddd,'");
static_assert(type_sound_fields[0b001'0010] == (1 | 4 << 4 | leading_field_index(1, 1, 1, 1, 2) << 8), "'d,dd,'");

}  // namespace quarn
