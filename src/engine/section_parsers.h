// The section parsers that dispatch_sections calls. Each starts at the first
// byte after its header line and returns the start of the next header line, or
// `end`; it writes only into the record and the state it is given.
#pragma once

#include <cstdint>

#include "engine/parse_state.h"
#include "quarn_engine.h"

namespace quarn {

const uint8_t* parse_general(const uint8_t* start, const uint8_t* end, beatmap& map);
const uint8_t* parse_editor(const uint8_t* start, const uint8_t* end, editor_context& editor);
const uint8_t* parse_metadata(const uint8_t* start, const uint8_t* end, beatmap& map);
const uint8_t* parse_difficulty(const uint8_t* start, const uint8_t* end, beatmap& map, approach_rate_slot& slot);
const uint8_t* parse_events(beatmap& map, uint64_t& break_count, const uint8_t* start, const uint8_t* end,
                            int32_t time_offset);
const uint8_t* parse_timing_points(beatmap& map, uint64_t& timing_point_count, const uint8_t* start,
                                   const uint8_t* end, int32_t time_offset);
const uint8_t* parse_colours(const uint8_t* start, const uint8_t* end, beatmap& map, uint64_t& colour_count);
const uint8_t* hit_object_section(beatmap& map, hit_object_counters& counts, const uint8_t* start,
                                  const uint8_t* end, const delimiter_vectors& delimiters, int32_t time_offset);

// The section id of a header line: its bytes as they stand (brackets and any
// trailing blanks included) looked up in the section table; unknown_section
// when they name none.
int32_t header_section_id(const uint8_t* line, const uint8_t* line_end);

// What the walk does at a header line of section `id`. A section whose bit is
// in `flags` is read (a header naming no section, when the unknown-section bit
// asks for it, is read by passing over its lines) and leaves `pending`. Any
// other is passed over while a requested section is still pending; once none
// is, it ends the walk. A requested section that occurs again is read again.
enum class header_step { read, skip, end_walk };
inline header_step step_at_header(int32_t id, uint32_t flags, uint32_t& pending) {
    const uint32_t bit = 1u << id;
    if (flags & bit) {
        pending &= ~bit;
        return header_step::read;
    }
    return pending == 0 ? header_step::end_walk : header_step::skip;
}

// Walks the sections from the first header line to the end of the input or
// the early stop.
void dispatch_sections(const uint8_t* header, const uint8_t* end, beatmap& map, parse_state& state);

}  // namespace quarn
