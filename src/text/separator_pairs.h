// Separator-pair tables: the positions of two separators read from a
// non-digit mask in one lookup.
//
// Two digit fields in a row, each closed by a non-digit, start at bit 0 of
// the index: the first field is bits 0..p-1, its separator bit p, the second
// field bits p+1..q-1 and its separator bit q. The entry for those bits is
// p | q << 4 when both widths (p and q-p-1) are at least 1 and within their
// limits and q lies inside the index; 0 otherwise. Bits above q do not
// matter, so one lookup replaces two bit scans and four width checks.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace quarn {

template <uint32_t index_bits>
constexpr std::array<uint8_t, (1u << index_bits)> build_separator_pairs(uint32_t max_first, uint32_t max_second) {
    static_assert(index_bits <= 16, "both positions fit a nibble");
    std::array<uint8_t, (1u << index_bits)> table{};
    for (uint32_t bits = 0; bits < table.size(); ++bits) {
        const auto first = static_cast<uint32_t>(std::countr_zero(bits));
        if (first >= index_bits) continue;
        const auto second = static_cast<uint32_t>(std::countr_zero(bits & ~((uint32_t{2} << first) - 1)));
        const uint32_t second_width = second - first - 1;
        if (first >= 1 && first <= max_first && second_width >= 1 && second_width <= max_second &&
            second < index_bits)
            table[bits] = static_cast<uint8_t>(first | second << 4);
    }
    return table;
}

}  // namespace quarn
