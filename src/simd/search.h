// Byte searches over the vector layer, shared by the section parsers.
#pragma once

#include <cstdint>

#include "quarn_engine.h"
#include "simd/bits.h"
#include "simd/vec128.h"

namespace quarn::simd {

// Blocks of 32 bytes are loaded whole; the last may reach 31 bytes past `last`.
inline constexpr int find_byte_read_ahead = 31;
static_assert(find_byte_read_ahead < QUARN_PADDING);

// First position in [first, last) that holds `byte`, or `last` when none does.
// A hit at or past `last` counts as none, so bytes past the range never matter.
inline const uint8_t* find_byte(const uint8_t* first, const uint8_t* last, uint8_t byte) {
    const u8x16 needle = splat(byte);
    for (const uint8_t* block = first; block < last; block += 32) {
        const uint32_t m = match_mask32(block, needle);
        if (m != 0) {
            const uint8_t* hit = block + bits::lowest(m);
            return hit < last ? hit : last;
        }
    }
    return last;
}

}  // namespace quarn::simd
