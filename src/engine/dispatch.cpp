// The section walk: each header line is looked up in the section table; a
// requested section goes to its parser, every other one is passed over by the
// '[' search. Once nothing requested is pending, the next header that would be
// skipped ends the walk, so a caller that wants only the first sections does
// not pay for the rest of the file.
#include "engine/lines.h"
#include "engine/section_parsers.h"
#include "text/tables.h"

namespace quarn {

int32_t header_section_id(const uint8_t* line, const uint8_t* line_end) {
    const auto* entry = keyed_table_find(section_table, line, static_cast<size_t>(line_end - line));
    return entry ? entry->payload : unknown_section;
}

namespace {

// Runs the parser of a requested section from `body`; returns the next header
// line, or nullptr when the input is exhausted.
const uint8_t* run_section(int32_t id, const uint8_t* body, const uint8_t* end, beatmap& map, parse_state& state) {
    const uint8_t* next = nullptr;
    switch (id) {
        case general_section:
            next = parse_general(body, end, map);
            break;
        case editor_section:
            next = parse_editor(body, end, state.editor);
            break;
        case metadata_section:
            next = parse_metadata(body, end, map);
            break;
        case difficulty_section:
            next = parse_difficulty(body, end, map, state.approach_rate);
            break;
        case events_section:
            next = parse_events(map, state.break_count, body, end, state.time_offset);
            break;
        case timing_points_section:
            next = parse_timing_points(map, state.timing_point_count, body, end, state.time_offset);
            break;
        case colours_section:
            next = parse_colours(body, end, map, state.combo_colour_count);
            break;
        case hit_objects_section:
            next = hit_object_section(map, state.hit_counts, body, end, state.delimiters, state.time_offset);
            break;
        default:  // a header naming no section, requested through the unknown-section bit
            next = skip_to_next_header(body, end);
            break;
    }
    return next != nullptr && next < end ? next : nullptr;
}

}  // namespace

void dispatch_sections(const uint8_t* header, const uint8_t* end, beatmap& map, parse_state& state) {
    while (header != nullptr) {
        const line_span line = scan_line(header, end);
        const int32_t id = header_section_id(line.begin, line.end);
        const header_step step = step_at_header(id, state.flags, state.pending_sections);
        if (step == header_step::read)
            header = run_section(id, line.next, end, map, state);
        else if (step == header_step::skip)
            header = skip_to_next_header(line.next, end);
        else
            return;  // every requested section has been handled
    }
}

}  // namespace quarn
