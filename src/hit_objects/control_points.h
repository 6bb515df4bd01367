// The control point list of a slider line and its curve segments.
//
// After the curve letter comes a list of '|x:y' items closed by ',':
//
//   B|100:100|200:150|300:100,
//
// From format version 128 on, an item may instead be a curve letter ('|P',
// '|L', '|C', or '|B' with an optional degree, as in '|B3'), which starts a
// new segment of the path. The point written right after the letter is the
// junction: it ends the old segment and starts the new one. Segment records
// are written only for paths of more than one segment, or whose first letter
// carries a degree; a plain single-segment path is described by the slider's
// own curve_type.
//
// Points go straight into beatmap.control_points, segments into
// beatmap.slider_segments, at the running counts. The caller (read_slider)
// restores both counts when the slider fails anywhere.
#pragma once

#include <cstdint>

#include "engine/parse_state.h"
#include "hit_objects/digit_groups.h"
#include "quarn_engine.h"
#include "text/chars.h"
#include "text/integers.h"

namespace quarn {

// The curve letters 'B', 'C', 'L' and 'P', told by one bit test: the letter
// varies from slider to slider, and a chain of compares would branch on it.
inline constexpr bool is_curve_letter(uint8_t c) {
    constexpr uint32_t letters = 1u << ('B' - 'B') | 1u << ('C' - 'B') | 1u << ('L' - 'B') | 1u << ('P' - 'B');
    const uint32_t k = static_cast<uint8_t>(c - 'B');
    return k < 32 && ((letters >> k) & 1) != 0;
}
static_assert(is_curve_letter('B') && is_curve_letter('C') && is_curve_letter('L') && is_curve_letter('P'));
static_assert(!is_curve_letter('A') && !is_curve_letter('D') && !is_curve_letter('b') && !is_curve_letter('B' + 32));

// From this format version on, curve letters may appear inside the list and
// segment records are written; below it, coordinates are whole numbers.
inline constexpr int32_t segmented_path_version = 128;

// Coordinates beyond this magnitude reject the slider.
inline constexpr float max_point_coordinate = 131072.0f;

// ---- point_pair_table ------------------------------------------------------
//
// One shuffle mask per digit count of a point '|x:y' with 1..4 digits in x and
// 1..4 in y, at index 4*(wx-1) + (wy-1). Relative to the '|', x occupies bytes
// 1..wx and y bytes wx+2..wx+wy+1. The mask places them right-aligned into
// the 4-byte groups 0 (x) and 1 (y), ready for digit combining; every other
// byte holds digit_mask_none (digit_groups.h). For '|12:345' (wx 2, wy 3):
//
//   byte   0  1  2  3 | 4  5  6  7 | 8 .. 15
//   mask   -  -  01 02| -  04 05 06| -  ..  -

inline constexpr uint32_t max_point_digits = 4;

inline constexpr uint32_t point_pair_index(uint32_t wx, uint32_t wy) {
    return field_pair_index<max_point_digits>(wx, wy);
}

inline constexpr auto point_pair_table = build_field_pair_masks<max_point_digits, max_point_digits>(1, 3, 7);

// ---- segments ----------------------------------------------------------------

// The degree that may follow a 'B' curve letter, the slider's own or one
// inside the list: digits read by parse_integer (with the white space after
// them), from 1 to 2147483647. `p` is the byte after the letter. Returns the
// position after the degree, or p when there is none (degree 0), or nullptr
// when it is out of range.
inline const uint8_t* read_curve_degree(uint8_t letter, const uint8_t* p, const uint8_t* line_end,
                                        uint32_t& degree) {
    degree = 0;
    // p is at most line_end, a readable byte, so it is read before the bounds
    // test picks it or 0; one test then covers the letter and the digit.
    const uint8_t at = *p;
    const uint8_t next = p < line_end ? at : uint8_t{0};
    if ((static_cast<uint32_t>(letter ^ 'B') | !is_digit(next)) != 0) return p;
    int64_t value = 0;
    const uint8_t* q = parse_integer(p, line_end, &value);
    if (q == p || value < 1 || value > 2147483647) return nullptr;
    degree = static_cast<uint32_t>(value);
    return q;
}

// The state of the segment being read, for one slider line.
struct segment_state {
    uint64_t slider_first_point;  // control_points count at the slider's start
    uint64_t start;               // absolute index of the current segment's first point
    uint32_t degree;              // of the current segment; 0 when none was written
    uint8_t curve_type;           // 'B', 'C', 'L' or 'P'
    bool written;                 // a segment record was already written for this slider
};

struct point_list_result {
    bool ok;
    const uint8_t* pos;  // the ',' that closes the list (meaningful when ok)
};

// Reads the list from `pos` (the byte after the curve letter and degree) up to
// the ',' that closes it, appending points and, from version 128 on, segment
// records. curve_type and degree (0 for none) describe the first segment.
// `segments` is set up here and handed to close_segments afterwards. On
// failure the counts may have advanced; the caller restores them.
point_list_result read_control_points(beatmap& map, hit_object_counters& counts, const uint8_t* pos,
                                      const uint8_t* line_end, uint8_t curve_type, uint32_t degree,
                                      const delimiter_vectors& delimiters, segment_state& segments);

// Writes the record of the last segment when the path needs segment records
// (version 128 on, and a segment was already written or the first letter
// carried a degree). Fails when slider_segments is full.
bool close_segments(beatmap& map, hit_object_counters& counts, const segment_state& segments);

}  // namespace quarn
