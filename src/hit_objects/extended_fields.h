// The fields after hitSound: hit samples, spinner and hold end times, and
// whole slider paths.
#pragma once

#include <cstdint>

#include "engine/parse_state.h"
#include "quarn_engine.h"
#include "text/chars.h"

namespace quarn {

// What the extended fields of one hit object line give back. The caller sets
// hit_sample empty and slider_index to -1 before the call.
struct extended_fields {
    double end_time = 0.0;  // as read, before the time offset (spinner, hold)
    text_ref hit_sample{nullptr, 0};
    int32_t slider_index = -1;
};

// Reads the rest of a hit object line by kind (circle, slider, spinner, hold,
// in that order of the type bits). `rest` is the position after hitSound: the
// ',' that follows it, or line_end. `time` is the start time as read.
bool read_extended_fields(beatmap& map, hit_object_counters& counts, uint32_t type, double time,
                          const uint8_t* rest, const uint8_t* line_end, const delimiter_vectors& delimiters,
                          extended_fields& fields);

// A slider's fields from the curve letter on (`pos` is the byte after the ','
// that follows hitSound). Writes the slider record only when the whole slider
// is accepted; on failure the control point and segment counts are restored.
bool read_slider(beatmap& map, hit_object_counters& counts, const uint8_t* pos, const uint8_t* line_end,
                 const delimiter_vectors& delimiters, extended_fields& fields);

// The common hit sample 'd:d:d:d:' in the 8 bytes at p, as one word test:
// XOR with "0:0:0:0:" turns digits into 0..9 and colons into 0, and any other
// byte into something else. The word is read with byte 0 lowest.
inline bool is_sample_shape(const uint8_t* p) {
    const uint64_t x = load_le64(p) ^ 0x3A303A303A303A30ull;
    if ((x & 0xFFF0FFF0FFF0FFF0ull) != 0) return false;  // colons exact, digit bytes below 16
    return ((x + 0x0006000600060006ull) & 0x0010001000100010ull) == 0;  // digit bytes below 10
}

// ---- the pieces, reachable for tests ------------------------------------------

// A hold note's rest: ',endTime' with an optional ':hitSample' or ',...'.
// Nothing, or a lone ',', gives an end time equal to `time` (the start as
// read).
struct hold_end {
    double end_time;
    text_ref hit_sample;
    bool ok;
};
hold_end read_hold_end(const uint8_t* rest, const uint8_t* line_end, double time);

// The hit sample from `s` (just after a ',' or ':') to the line end: the
// 8 bytes 'd:d:d:d:' when exactly those remain, else the text up to the next
// ',' if it passes check_colon_list with limit 4. ok is false otherwise.
struct hit_sample_result {
    text_ref text;
    bool ok;
};
hit_sample_result read_hit_sample(const uint8_t* s, const uint8_t* line_end);

// Colon-separated integers: passes when `limit` ':' have been met after
// valid fields, or when the text ends after at least two fields. The short
// shapes 'd:d' and 'd:d:d:d:...' pass at once.
bool check_colon_list(text_ref text, uint32_t limit);

// A slider's edge sets, entries 'd:d' separated by '|'; at most
// max(1, repeats) + 1 entries are examined.
bool check_edge_sets(text_ref text, int64_t repeats);

// White space, parse_double, white space; the value must be a number of
// magnitude at most `bound`. Returns the position after the white space that
// follows the number, or `begin` (value may have been written).
const uint8_t* parse_bounded_double(const uint8_t* begin, const uint8_t* end, double& value, double bound);

}  // namespace quarn
