// Lines through the section parsers, one at a time (see check_lines.h).
#include "analysis/check_lines.h"

#include "engine/section_parsers.h"
#include "hit_objects/hit_objects.h"
#include "text/tables.h"

namespace quarn::check {

line_checker::line_checker(void* work, const work_layout& layout, int32_t format_version)
    : delimiters_(make_delimiter_vectors()) {
    auto* bytes = static_cast<uint8_t*>(work);
    auto* points = reinterpret_cast<control_point*>(bytes);
    bytes += layout.control_points * sizeof(control_point);
    auto* segments = reinterpret_cast<slider_segment*>(bytes);
    bytes += (layout.slider_segments * sizeof(slider_segment) + 7) / 8 * 8;
    auto* presets = reinterpret_cast<double*>(bytes);

    map_.format_version = format_version;
    time_offset_ = format_version < 5 ? 24 : 0;  // as parse() derives it
    map_.breaks = {&break_, 1};
    map_.combo_colours = {&colour_, 1};
    map_.timing_points = {&timing_point_, 1};
    map_.hit_objects = {&object_, 1};
    map_.sliders = {&slider_, 1};
    map_.slider_segments = {segments, layout.slider_segments};
    map_.control_points = {points, layout.control_points};
    map_.velocity_presets = {presets, layout.velocity_presets};
    editor_ = {&velocity_presets_seen_, &map_, &velocity_presets_count_};
}

bool line_checker::rejected(int32_t section, const uint8_t* begin, const uint8_t* end) {
    const uint32_t before = map_.invalid_line_count;
    // Running counts start at zero for every line: each line's elements go to
    // index 0, where there is always room.
    uint64_t count = 0;
    hit_object_counters counts;
    switch (section) {
        case general_section:
            parse_general(begin, end, map_);
            break;
        case editor_section:
            parse_editor(begin, end, editor_);
            break;
        case metadata_section:
            parse_metadata(begin, end, map_);
            break;
        case difficulty_section:
            parse_difficulty(begin, end, map_, approach_rate_);
            break;
        case events_section:
            parse_events(map_, count, begin, end, time_offset_);
            break;
        case timing_points_section:
            parse_timing_points(map_, count, begin, end, time_offset_);
            break;
        case colours_section:
            parse_colours(begin, end, map_, count);
            break;
        case hit_objects_section:
            hit_object_section(map_, counts, begin, end, delimiters_, time_offset_);
            break;
        default:
            return false;
    }
    return map_.invalid_line_count != before;
}

line_checker::detail line_checker::explain(int32_t section, const uint8_t* begin, const uint8_t* end) {
    switch (section) {
        case events_section:
            return {rejection_detail::break_event, 0};
        case timing_points_section:
            return {rejection_detail::timing_point, 0};
        case colours_section:
            return {rejection_detail::colour, 0};
        case hit_objects_section:
            break;
        default:
            return {rejection_detail::key_value, 0};
    }
    // The general path alone tells whether the five leading fields are
    // readable; the fast path, where it takes a line, reads the same values.
    hit_object_counters counts;
    const hit_object_line line = read_hit_object_line(map_, counts, begin, end, end, delimiters_, false);
    if (line.path == line_path::none) return {rejection_detail::leading_fields, 0};
    const uint32_t type = line.element.type;
    // The kind is the first of circle, slider, spinner, hold that the type has.
    if (type & QUARN_HIT_CIRCLE) return {rejection_detail::circle_rest, type};
    if (type & QUARN_HIT_SLIDER) return {rejection_detail::slider_rest, type};
    if (type & QUARN_HIT_SPINNER) return {rejection_detail::spinner_rest, type};
    if (type & QUARN_HIT_HOLD) return {rejection_detail::hold_rest, type};
    return {rejection_detail::no_kind, type};
}

uint64_t line_checker::ignored_event_lines(const uint8_t* start, const uint8_t* end) {
    // No room for breaks: only the count of lines it does not read matters.
    const out_array breaks = map_.breaks;
    map_.breaks.count = 0;
    const uint32_t before = map_.ignored_event_line_count;
    uint64_t count = 0;
    parse_events(map_, count, start, end, time_offset_);
    map_.breaks = breaks;
    return static_cast<uint32_t>(map_.ignored_event_line_count - before);
}

}  // namespace quarn::check
