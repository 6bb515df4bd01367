// Lines and section headers.
//
// A line runs from its first byte up to, not including, its first CR or LF, or
// to the end of the input. A break is LF, CR, or CR LF (one break); LF CR is
// two breaks with an empty line between them. The last line needs no break.
//
// A header line starts with '[' and, once trailing tabs and spaces are cut, is
// at least two bytes long and ends with ']'. What lies between the brackets is
// not examined: any such line ends the running section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn_engine.h"
#include "simd/bits.h"
#include "simd/vec128.h"
#include "text/chars.h"

namespace quarn {

struct line_span {
    const uint8_t* begin;  // first byte of the line
    const uint8_t* end;    // its CR or LF, or the end of the input
    const uint8_t* next;   // start of the following line, or the end of the input
};

// scan_line and skip_to_next_header load 32-byte blocks whole; a block that
// starts before the end reaches at most 31 bytes past it.
inline constexpr int line_scan_read_ahead = 31;
static_assert(line_scan_read_ahead < QUARN_PADDING);

// Start of the line after a break at `brk` (brk < end): CR LF is one break.
inline const uint8_t* after_break(const uint8_t* brk, const uint8_t* end) {
    return (*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? brk + 2 : brk + 1;
}

// End of the line that starts at `pos` (pos < end) and the start of the next.
// Each 16-byte half of a 32-byte block yields the index of its first CR or LF
// as a lane minimum (16 when there is none).
inline line_span scan_line(const uint8_t* pos, const uint8_t* end) {
    for (const uint8_t* block = pos; block < end; block += 32) {
        uint32_t index = simd::first_set_lane(simd::line_break_lanes(simd::load(block)));
        if (index == 16) index = 16 + simd::first_set_lane(simd::line_break_lanes(simd::load(block + 16)));
        if (index < 32) {
            const uint8_t* brk = block + index;
            if (brk >= end) break;  // a break past the input never counts
            return {pos, brk, after_break(brk, end)};
        }
    }
    return {pos, end, end};
}

inline bool is_section_header(const uint8_t* line, size_t length) {
    if (length < 2 || line[0] != '[') return false;
    const uint8_t* last = trim_blanks_back(line, line + length);
    return last - line >= 2 && last[-1] == ']';
}

// "//" at p opens a comment line (p is the first non-white-space byte).
inline bool is_comment(const uint8_t* p, const uint8_t* end) {
    return end - p >= 2 && p[0] == '/' && p[1] == '/';
}

// The start of the first header line that begins at a line start at or after
// `start`, or nullptr. Only '[' bytes are looked at: the lines in between are
// never split.
inline const uint8_t* skip_to_next_header(const uint8_t* start, const uint8_t* end) {
    const simd::u8x16 bracket = simd::splat('[');
    for (const uint8_t* block = start; block < end; block += 32) {
        for (uint32_t mask = simd::match_mask32(block, bracket); mask != 0; mask = bits::clear_lowest(mask)) {
            const uint8_t* candidate = block + bits::lowest(mask);
            if (candidate >= end) return nullptr;
            const bool at_line_start = candidate == start || candidate[-1] == '\r' || candidate[-1] == '\n';
            if (!at_line_start) continue;
            const line_span line = scan_line(candidate, end);
            if (is_section_header(line.begin, static_cast<size_t>(line.end - line.begin))) return candidate;
        }
    }
    return nullptr;
}

// The line rules every section parser shares: empty lines and stray break
// bytes are consumed one byte at a time, a header line ends the section (its
// start is returned), white-space-only lines and "//" comment lines are
// skipped. Every other line is handed to on_line(line, first non-white-space
// byte). Returns the start of the next header line, or `end`.
template <typename OnLine>
inline const uint8_t* for_each_section_line(const uint8_t* pos, const uint8_t* end, OnLine&& on_line) {
    while (pos < end) {
        if (*pos == '\r' || *pos == '\n') {
            ++pos;
            continue;
        }
        const line_span line = scan_line(pos, end);
        if (is_section_header(line.begin, static_cast<size_t>(line.end - line.begin))) return pos;
        const uint8_t* content = skip_ascii_whitespace(line.begin, line.end);
        if (content != line.end && !is_comment(content, line.end)) on_line(line, content);
        pos = line.next;
    }
    return end;
}

}  // namespace quarn
