// The shuffle masks and separator tables that decode the five leading fields
// of a hit object line, x,y,time,type,hitSound.
//
// A line of the fast shape has plain digit runs separated by single commas:
//
//   x       y       time      type    hitSound
//   1..3    1..3    1..10     1..3    1..2        digits
//
// With the separator positions p1 < p2 < p3 < p4 < p5 (p5 ends hitSound) the
// widths are wx = p1, wy = p2-p1-1, wt = p3-p2-1, wk = p4-p3-1, wh = p5-p4-1.
//
// Each group of fields is decoded from the 16 bytes at its own start, so its
// mask depends on its own widths only:
//
//   xy_masks[wx, wy]          bytes from the line start   x to group 0, y to group 1
//   time_masks[wt]            bytes from p2 + 1           the time over groups 1..3
//   type_sound_masks[wk, wh]  bytes from p3 + 1           type to group 2, hitSound to group 3
//
// A mask byte is the position (0..15) of the digit it takes, or
// digit_mask_none, which takes nothing (digit_groups.h). Digits are
// right-aligned in 4-byte groups so that digit_groups.h can combine each
// group into one number; x/y and type/hitSound fill different groups and are
// merged with one OR. For "12,345,6789,1,23":
//
//   xy           -  - 00 01 |  - 03 04 05 |  -  -  -  - |  -  -  -  -
//   time         -  -  -  - |  -  -  -  - |  -  -  -  - | 00 01 02 03   (from byte 7)
//   type_sound   -  -  -  - |  -  -  -  - |  -  -  - 00 |  -  - 02 03   (from byte 12)
#pragma once

#include <array>
#include <cstdint>

#include "hit_objects/digit_groups.h"

namespace quarn {

inline constexpr uint32_t max_x_digits = 3;
inline constexpr uint32_t max_y_digits = 3;
inline constexpr uint32_t max_time_digits = 10;
inline constexpr uint32_t max_type_digits = 3;
inline constexpr uint32_t max_hit_sound_digits = 2;

inline constexpr uint32_t xy_mask_index(uint32_t wx, uint32_t wy) { return field_pair_index<max_y_digits>(wx, wy); }
inline constexpr uint32_t type_sound_mask_index(uint32_t wk, uint32_t wh) {
    return field_pair_index<max_hit_sound_digits>(wk, wh);
}

namespace detail {

constexpr std::array<digit_mask, max_time_digits> build_time_masks() {
    std::array<digit_mask, max_time_digits> table{};
    for (uint32_t wt = 1; wt <= max_time_digits; ++wt) {
        digit_mask m = empty_digit_mask();
        place_digits(m, 15, 0, wt);
        table[wt - 1] = m;
    }
    return table;
}

}  // namespace detail

inline constexpr auto xy_masks = build_field_pair_masks<max_x_digits, max_y_digits>(0, 3, 7);  // groups 0, 1
inline constexpr auto time_masks = detail::build_time_masks();
inline constexpr auto type_sound_masks =
    build_field_pair_masks<max_type_digits, max_hit_sound_digits>(0, 11, 15);  // groups 2, 3

// ---- separator tables ----------------------------------------------------------
//
// The fast path finds the separators from N, the window's non-digit mask, in
// two lookups instead of five bit scans (separator_pairs.h). x and y end
// within the first byte (p2 <= 7), so the low byte of N names p1 and p2; type
// and hitSound end within the seven bits after the time's separator p3, so
// those bits name p4 and p5 relative to it. The time's width is the run of
// digits between p2 and p3. Each lookup also gives the mask of the widths it
// names, as first | second << 4 | mask index << 8 (separator positions
// relative to the index's bit 0):
//
//   xy_fields           p1 | p2 << 4 | xy_mask_index << 8
//   type_sound_fields   (p4 - p3 - 1) | (p5 - p3 - 1) << 4 | type_sound_mask_index << 8
//
// An entry of 0 means the bits name no separators within the limits.

inline constexpr uint32_t xy_separator_bits = 8;
inline constexpr uint32_t type_sound_separator_bits = 7;
static_assert(max_x_digits + 1 + max_y_digits < xy_separator_bits);
static_assert(max_type_digits + 1 + max_hit_sound_digits < type_sound_separator_bits);

inline constexpr auto xy_fields = build_field_pair_lookup<xy_separator_bits, max_x_digits, max_y_digits>();
inline constexpr auto type_sound_fields =
    build_field_pair_lookup<type_sound_separator_bits, max_type_digits, max_hit_sound_digits>();

static_assert(xy_fields[0b0000'1000] == 0, "a missing y separator is no shape");
static_assert(xy_fields[0b1000'1000] == (3 | 7 << 4 | xy_mask_index(3, 3) << 8), "'ddd,ddd,'");
static_assert(xy_fields[0b0001'0001] == 0, "x needs a digit");
static_assert(type_sound_fields[0b001'0010] == (1 | 4 << 4 | type_sound_mask_index(1, 2) << 8), "'d,dd,'");
static_assert(type_sound_fields[0b100'0010] == 0, "hitSound has at most two digits");

}  // namespace quarn
