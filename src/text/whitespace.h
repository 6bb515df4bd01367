// Unicode white-space trimming. (ASCII white space and blanks, the format's
// other two white-space sets, are in text/chars.h.)
//
// Unicode white space is exactly these 25 code points, in UTF-8:
//
//   U+0009..U+000D  09..0D          U+2000..U+200A  E2 80 80..E2 80 8A
//   U+0020          20              U+2028, U+2029  E2 80 A8, E2 80 A9
//   U+0085          C2 85           U+202F          E2 80 AF
//   U+00A0          C2 A0           U+205F          E2 81 9F
//   U+1680          E1 9A 80        U+3000          E3 80 80
//
// Nothing else counts (U+200B, U+180E and U+FEFF stay in place).
#pragma once

#include <cstdint>

#include "quarn_engine.h"
#include "text/chars.h"

namespace quarn {

// Whether the three bytes at p are one of the three-byte white-space
// encodings.
inline constexpr bool is_space3(const uint8_t* p) {
    const uint8_t a = p[0], b = p[1], c = p[2];
    switch (a) {
        case 0xE1: return b == 0x9A && c == 0x80;
        case 0xE2:
            if (b == 0x80) return c <= 0x8A ? c >= 0x80 : (c == 0xA8 || c == 0xA9 || c == 0xAF);
            return b == 0x81 && c == 0x9F;
        case 0xE3: return b == 0x80 && c == 0x80;
        default: return false;
    }
}

// Whether the two bytes at p are U+0085 or U+00A0.
inline constexpr bool is_space2(const uint8_t* p) { return p[0] == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0); }

inline constexpr bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The sub-range of `text` left after Unicode white space is removed from both
// ends. All white space gives an empty range at the end of `text`.
//
// The front scan decodes forward from the first byte. The back scan takes the
// last character to be the last byte that is not a continuation byte (80..BF),
// or the range's first byte, together with everything after it, and removes it
// only when it is exactly one white-space encoding: a stray continuation byte
// thus glues onto the byte before it and is never taken for white space.
inline text_ref trim_whitespace(text_ref text) {
    if (text.length == 0) return text;
    const uint8_t* first = text.data;
    const uint8_t* last = text.data + text.length;

    while (first < last) {
        const uint64_t n = static_cast<uint64_t>(last - first);
        if (is_ascii_whitespace(*first)) {
            first += 1;
        } else if (n < 2) {
            break;
        } else if (is_space2(first)) {
            first += 2;
        } else if (n >= 3 && is_space3(first)) {
            first += 3;
        } else {
            break;
        }
    }

    while (first < last) {
        // No white-space character is longer than three bytes, so the step
        // back stops there: a longer character is kept either way.
        const uint8_t* start = last - 1;
        while (start > first && last - start < 4 && is_continuation(*start)) --start;
        const auto length = last - start;
        const bool space = (length == 1 && is_ascii_whitespace(*start)) || (length == 2 && is_space2(start)) ||
                           (length == 3 && is_space3(start));
        if (!space) break;
        last = start;
    }

    if (first == last) return {text.data + text.length, 0};
    return {first, static_cast<uint64_t>(last - first)};
}

}  // namespace quarn
