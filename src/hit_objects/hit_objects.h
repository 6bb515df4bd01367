// Hit object lines, seen from inside: the general reader of the five leading
// fields, the per-object bookkeeping, and entry points that let the tests run
// one line through either path. hit_object_section itself is declared with the
// other section parsers in engine/section_parsers.h.
#pragma once

#include <cstdint>

#include "engine/parse_state.h"
#include "quarn_engine.h"

namespace quarn {

// Coordinates beyond this magnitude reject the line.
inline constexpr float coordinate_bound = 131072.0f;
// Times beyond this magnitude reject the line.
inline constexpr double time_bound = 2147483647.0;

struct leading_fields_result {
    hit_object element;
    bool ok;
};

// The general path: x, y, time, type and hitSound read with the scalar
// readers from [line_begin, line_end), then the rest of the line by kind.
// Adds one to general_path_count once the five fields are read. On success
// the element is complete but not finished (no time offset, no combo flags).
leading_fields_result read_leading_fields(beatmap& map, hit_object_counters& counts, const uint8_t* line_begin,
                                          const uint8_t* line_end, const delimiter_vectors& delimiters);

// Time offset, combo flags, end time and spinner position, applied to every
// element just before it is stored. `count` is the number of elements already
// stored; `after_spinner` tells whether the last of them is a spinner.
void finish_hit_object(hit_object& element, uint64_t count, bool after_spinner, int32_t time_offset);

// What the fast path decoded from the first 32 bytes of a line.
struct fast_leading_fields {
    float x;
    float y;
    uint32_t type;
    uint32_t hit_sound;
    double time;
    uint32_t rest;  // offset of the byte after hitSound
};

// Whether the fast path takes the line that starts at `line` (line < input_end)
// and ends at `line_end`, and what it decodes. Reads the 32 bytes at `line`.
bool decode_fast_leading_fields(const uint8_t* line, const uint8_t* line_end, const uint8_t* input_end,
                                const delimiter_vectors& delimiters, fast_leading_fields& out);

enum class line_path : uint8_t {
    fast,     // the fast path decoded the five leading fields
    general,  // the general path read them
    none,     // neither did: the line is rejected
};

struct hit_object_line {
    line_path path;
    bool ok;             // the whole line is accepted
    hit_object element;  // valid when ok; not finished
};

// One non-empty, non-comment hit object line read the way hit_object_section
// reads it (try_fast), or by the general path alone. Side-array records of a
// slider are written to `map` and counted in `counts`. Nothing is stored in
// hit_objects.
hit_object_line read_hit_object_line(beatmap& map, hit_object_counters& counts, const uint8_t* line,
                                     const uint8_t* line_end, const uint8_t* input_end,
                                     const delimiter_vectors& delimiters, bool try_fast);

}  // namespace quarn
