// What must hold after any parse, whatever the bytes: the promises of the
// interface written as checks. check_invariants returns the first broken one
// as a sentence, or an empty string.
//
//   - no element past a capacity (canaries intact), every count <= capacity;
//   - every text_ref is the caller's own value, the empty reference or a range
//     inside the input;
//   - the hit object arrays agree with one another: slider records belong to
//     the slider lines in order, each slider's points and segments are its own
//     contiguous ranges, the segments of a slider tile its points with shared
//     junction points;
//   - enumerated fields hold one of their values, bools are 0 or 1;
//   - the four counters never shrink, and every stored hit object was decoded
//     by one of the two paths;
//   - a section that was not requested leaves its fields as the caller set
//     them and its arrays empty (approach_rate and circle_size follow the
//     final rules from the caller's values).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "parse_run.h"

namespace quarn::fuzz {

namespace detail {

// A null data pointer is accepted only with length 0; otherwise the pointer may lie anywhere from
// the first input byte to one past the last, and the length must not reach past the input's end.
// For a 10-byte input, data at input+10 with length 0 passes, with length 1 it fails. The
// subtraction runs only after the range test, so it never goes negative.
inline bool inside(const text_ref& t, const parse_outcome& o) {
    if (t.data == nullptr) return t.length == 0;
    if (t.data < o.input || t.data > o.input + o.length) return false;
    return t.length <= static_cast<uint64_t>(o.input + o.length - t.data);
}

// Only the exact pair that initial_record writes counts as the caller's value; the caller's
// pointer with another length must then pass as a range inside the input, which it never is.
inline bool caller_or_inside(const text_ref& t, const parse_outcome& o) {
    return (t.data == caller_text() && t.length == caller_text_length) || inside(t, o);
}

// Reads just the first byte of the field, so the test works whatever type the field is declared
// with; a stored 2 fails.
inline bool is_bool(const void* p) {
    const uint8_t b = *static_cast<const uint8_t*>(p);
    return b <= 1;
}

inline bool is_curve_letter(uint8_t c) { return c == 'B' || c == 'C' || c == 'L' || c == 'P'; }

// Compares bytes, not values: a NaN equals only a NaN with the same bits, and 0.0 differs from
// -0.0.
template <typename T>
bool unchanged(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Fields and arrays of the sections that `flags` did not ask for: the first
// one that parse changed, or nullptr.
inline const char* touched_unrequested(const beatmap& m, const beatmap& b, uint32_t flags) {
// Returns the field's own name as text at the first mismatch between after (m) and before (b).
#define QUARN_SAME(field) \
    if (!unchanged(m.field, b.field)) return #field;
    if (!(flags & QUARN_PARSE_GENERAL)) {
        QUARN_SAME(audio_filename) QUARN_SAME(audio_lead_in) QUARN_SAME(preview_time) QUARN_SAME(countdown)
        QUARN_SAME(sample_set) QUARN_SAME(sample_volume) QUARN_SAME(stack_leniency) QUARN_SAME(mode)
        QUARN_SAME(letterbox_in_breaks) QUARN_SAME(widescreen_storyboard) QUARN_SAME(epilepsy_warning)
        QUARN_SAME(special_style) QUARN_SAME(use_skin_sprites) QUARN_SAME(samples_match_playback_rate)
        QUARN_SAME(countdown_offset) QUARN_SAME(overlay_position) QUARN_SAME(skin_preference)
    }
    // On entry each array count holds the capacity that bind stored, so an unrequested array must
    // still come back with count 0, not merely unchanged.
    if (!(flags & QUARN_PARSE_EDITOR)) {
        QUARN_SAME(bookmarks) QUARN_SAME(distance_spacing) QUARN_SAME(beat_divisor) QUARN_SAME(grid_size)
        QUARN_SAME(timeline_zoom)
        if (m.velocity_presets.count != 0) return "velocity_presets";
    }
    if (!(flags & QUARN_PARSE_METADATA)) {
        QUARN_SAME(title) QUARN_SAME(title_unicode) QUARN_SAME(artist) QUARN_SAME(artist_unicode) QUARN_SAME(creator)
        QUARN_SAME(version) QUARN_SAME(source) QUARN_SAME(tags) QUARN_SAME(beatmap_id) QUARN_SAME(beatmap_set_id)
    }
    if (!(flags & QUARN_PARSE_DIFFICULTY)) {
        QUARN_SAME(hp_drain_rate) QUARN_SAME(overall_difficulty) QUARN_SAME(slider_multiplier)
        QUARN_SAME(slider_tick_rate)
        if (!unchanged(m.approach_rate, b.overall_difficulty)) return "approach_rate (not the caller's overall_difficulty)";
        // The caller's circle_size clamped to 1..18 in mode 3 and 0..10 otherwise: 20 in mode 0
        // must become 10. A NaN passes both comparisons unchanged and must keep its bits.
        double clamped = b.circle_size;
        const double low = m.mode == 3 ? 1.0 : 0.0, high = m.mode == 3 ? 18.0 : 10.0;
        if (clamped > high) clamped = high;
        if (clamped < low) clamped = low;
        if (!unchanged(m.circle_size, clamped)) return "circle_size (not the caller's value clamped)";
    }
    if (!(flags & QUARN_PARSE_EVENTS)) {
        // ignored_event_line_count belongs to the events group here, not to the shared counter
        // rule below.
        QUARN_SAME(background_file) QUARN_SAME(video_file) QUARN_SAME(ignored_event_line_count)
        if (m.breaks.count != 0) return "breaks";
    }
    if (!(flags & QUARN_PARSE_TIMING_POINTS) && m.timing_points.count != 0) return "timing_points";
    if (!(flags & QUARN_PARSE_COLOURS) && m.combo_colours.count != 0) return "combo_colours";
    if (!(flags & QUARN_PARSE_HIT_OBJECTS)) {
        // The two decode path counters move only when hit objects are parsed; invalid_line_count
        // has no such rule.
        QUARN_SAME(fast_path_count) QUARN_SAME(general_path_count)
        if (m.hit_objects.count != 0 || m.sliders.count != 0 || m.slider_segments.count != 0 ||
            m.control_points.count != 0)
            return "the hit object arrays";
    }
#undef QUARN_SAME
    return nullptr;
}

// Builds messages of the form "name[i]: rule".
inline std::string at(const char* what, size_t i, const char* rule) {
    return std::string(what) + "[" + std::to_string(i) + "]: " + rule;
}

}  // namespace detail

// The checks run in a fixed order and the first failure is returned; canaries come first because a
// write past capacity makes later element reads meaningless.
inline std::string check_invariants(const parse_outcome& o) {
    using namespace detail;
    const beatmap& m = o.after;
    const beatmap& b = o.before;

    if (!o.damaged_canaries.empty()) return "an element was written past the capacity of: " + o.damaged_canaries;
    for (size_t i = 0; i < array_count; ++i) {
        // The before record's count is the capacity that bind stored, hence the wording of the
        // message.
        if (array_of(m, i)->count > array_of(b, i)->count)
            return std::string(array_name[i]) + ": count " + std::to_string(array_of(m, i)->count) +
                   " exceeds its capacity " + std::to_string(array_of(b, i)->count);
        // The data pointer must still be the storage that bind handed over.
        if (array_of(m, i)->data != array_of(b, i)->data)
            return std::string(array_name[i]) + ": the storage pointer was changed";
    }

    if (const char* field = touched_unrequested(m, b, o.flags))
        return std::string("a section that was not requested changed ") + field;

    std::string bad;
    // A copy, because for_each_text_field takes a non-const record.
    beatmap copy = m;
    for_each_text_field(copy, [&](const char* name, text_ref& t) {
        if (bad.empty() && !caller_or_inside(t, o)) bad = std::string(name) + ": text_ref outside the input";
    });
    if (!bad.empty()) return bad;

    for (const void* flag : {static_cast<const void*>(&m.letterbox_in_breaks), static_cast<const void*>(&m.widescreen_storyboard),
                             static_cast<const void*>(&m.epilepsy_warning), static_cast<const void*>(&m.special_style),
                             static_cast<const void*>(&m.use_skin_sprites),
                             static_cast<const void*>(&m.samples_match_playback_rate)})
        if (!is_bool(flag)) return "a bool field of [General] holds neither 0 nor 1";

    // Counters are added to, never reset.
    if (m.fast_path_count < b.fast_path_count || m.general_path_count < b.general_path_count ||
        m.invalid_line_count < b.invalid_line_count || m.ignored_event_line_count < b.ignored_event_line_count)
        return "a counter shrank";
    // Counter growth during this call, so the counters_start offsets cancel: fast 10 to 13 and
    // general 11 to 12 make 4 decoded lines, allowing at most 4 stored objects.
    const uint64_t decoded = uint64_t{m.fast_path_count - b.fast_path_count} + (m.general_path_count - b.general_path_count);
    if (decoded < m.hit_objects.count) return "more hit objects stored than lines decoded by the two paths";

    // A NaN circle_size is let through; any other value must lie in the mode's clamp range.
    if (!std::isnan(m.circle_size)) {
        const double low = m.mode == 3 ? 1.0 : 0.0, high = m.mode == 3 ? 18.0 : 10.0;
        if (m.circle_size < low || m.circle_size > high) return "circle_size outside its clamp";
    }

    // count(i) is min(count, capacity), so only elements actually copied out are read.
    for (size_t i = 0; i < o.count(0); ++i) {
        const break_period& p = o.array<break_period>(0)[i];
        if (p.end < p.start) return at("breaks", i, "ends before it starts");
    }
    for (size_t i = 0; i < o.count(2); ++i) {
        const timing_point& t = o.array<timing_point>(2)[i];
        if (t.sample_set < 0 || t.sample_set > 3) return at("timing_points", i, "sample_set outside 0..3");
        if (!is_bool(&t.uninherited)) return at("timing_points", i, "uninherited is neither 0 nor 1");
        // A NaN beat length is allowed only on an inherited point.
        if (std::isnan(t.beat_length) && t.uninherited) return at("timing_points", i, "NaN beat_length while uninherited");
    }

    // Hit objects and their side arrays.
    const hit_object* objects = o.array<hit_object>(3);
    const slider* sliders = o.array<slider>(4);
    const slider_segment* segments = o.array<slider_segment>(5);
    const uint64_t slider_count = m.sliders.count, segment_count = m.slider_segments.count,
                   point_count = m.control_points.count;
    uint64_t next_slider = 0;
    // Each stored object is classed by the first kind bit in the order circle, slider, spinner,
    // hold: a type with both circle and spinner bits is checked as a circle.
    for (size_t i = 0; i < o.count(3); ++i) {
        const hit_object& h = objects[i];
        if (!inside(h.hit_sample, o)) return at("hit_objects", i, "hit_sample outside the input");
        if (h.new_combo > 1) return at("hit_objects", i, "new_combo is neither 0 nor 1");
        if (h.combo_offset > 7) return at("hit_objects", i, "combo_offset above 7");
        const bool circle = h.type & QUARN_HIT_CIRCLE;
        const bool is_slider = !circle && (h.type & QUARN_HIT_SLIDER);
        const bool spinner = !circle && !is_slider && (h.type & QUARN_HIT_SPINNER);
        const bool hold = !circle && !is_slider && !spinner && (h.type & QUARN_HIT_HOLD);
        if (!circle && !is_slider && !spinner && !hold) return at("hit_objects", i, "type with no kind bit stored");
        if (is_slider) {
            // Slider objects take slider records strictly in order: the k-th slider object must
            // hold index k.
            if (h.slider_index < 0 || static_cast<uint64_t>(h.slider_index) != next_slider)
                return at("hit_objects", i, "slider_index is not the next slider record");
            if (static_cast<uint64_t>(h.slider_index) >= slider_count)
                return at("hit_objects", i, "slider_index past the sliders count");
            ++next_slider;
            if (h.end_time != 0.0) return at("hit_objects", i, "slider end_time is not 0");
        } else if (h.slider_index != -1) {
            return at("hit_objects", i, "slider_index set on an object that is no slider");
        }
        // Compared by bits, so a NaN time needs an end_time with the same NaN bits.
        if (circle && std::memcmp(&h.end_time, &h.time, sizeof h.time) != 0)
            return at("hit_objects", i, "circle end_time differs from time");
        if ((spinner || hold) && h.end_time < h.time) return at("hit_objects", i, "end_time before time");
        if (spinner && (h.x != 256.0f || h.y != 192.0f)) return at("hit_objects", i, "spinner not at 256,192");
    }
    // Every slider record must be claimed by a stored slider object.
    if (next_slider != slider_count) return "sliders count differs from the number of slider objects stored";

    uint64_t next_point = 0, next_segment = 0;
    // Each slider's control points follow the previous slider's with no gap; widening to 64 bits
    // keeps the sums from wrapping.
    for (size_t i = 0; i < o.count(4); ++i) {
        const slider& s = sliders[i];
        if (s.first_point != next_point) return at("sliders", i, "points do not follow the previous slider's");
        if (uint64_t{s.first_point} + s.point_count > point_count)
            return at("sliders", i, "first_point + point_count past the control_points count");
        next_point += s.point_count;
        // A slider with no segments is not checked for its start and does not advance
        // next_segment.
        if (s.segment_count != 0 && s.first_segment != next_segment)
            return at("sliders", i, "segments do not follow the previous slider's");
        if (uint64_t{s.first_segment} + s.segment_count > segment_count)
            return at("sliders", i, "first_segment + segment_count past the slider_segments count");
        if (s.segment_count != 0 && m.format_version < 128) return at("sliders", i, "segments below version 128");
        if (s.repeat_count < 1) return at("sliders", i, "repeat_count below 1");
        if (!is_curve_letter(s.curve_type)) return at("sliders", i, "curve_type is no curve letter");
        if (s.length < 0) return at("sliders", i, "negative length");
        if (!inside(s.edge_sounds, o) || !inside(s.edge_sets, o)) return at("sliders", i, "edge text outside the input");
        // The segments tile the slider's points: the first starts at 0, each
        // next one at the last point of the one before, the last ends with
        // the slider's last point. Only a path without points has a segment
        // without points (a first letter with a degree and nothing after it).
        uint64_t expected_first = 0;
        // Example: a slider with 5 points and two 3-point segments; the first covers 0..2, the
        // second starts at 2 and covers 2..4, and 2+3 equals the 5 points.
        for (uint32_t k = 0; k < s.segment_count; ++k) {
            const size_t at_index = size_t{s.first_segment} + k;
            const slider_segment& g = segments[at_index];
            if (!is_curve_letter(g.curve_type)) return at("slider_segments", at_index, "no curve letter");
            if (g.has_degree > 1) return at("slider_segments", at_index, "has_degree neither 0 nor 1");
            if (g.has_degree && g.degree < 1) return at("slider_segments", at_index, "degree below 1");
            if (g.first_point != expected_first)
                return at("slider_segments", at_index, "does not start at the previous segment's last point");
            if (uint64_t{g.first_point} + g.point_count > s.point_count)
                return at("slider_segments", at_index, "points past its slider's points");
            // A segment without points is allowed only as the last segment of a slider that has no
            // points.
            if (g.point_count == 0 && (k + 1 < s.segment_count || s.point_count != 0))
                return at("slider_segments", at_index, "a segment without points in a path with points");
            // A pointless segment leaves expected_first where it is; otherwise the next segment
            // starts at this one's last point.
            expected_first = uint64_t{g.first_point} + g.point_count - (g.point_count != 0 ? 1 : 0);
        }
        if (s.segment_count != 0) {
            // The last segment must end exactly at the slider's last point.
            const slider_segment& last = segments[size_t{s.first_segment} + s.segment_count - 1];
            if (uint64_t{last.first_point} + last.point_count != s.point_count)
                return at("sliders", i, "its segments do not end at its last point");
        }
        next_segment = s.segment_count != 0 ? uint64_t{s.first_segment} + s.segment_count : next_segment;
    }
    // The points and segments of all stored sliders must add up to the array counts.
    if (next_point != point_count) return "control_points count differs from the points of the stored sliders";
    if (next_segment != segment_count) return "slider_segments count differs from the segments of the stored sliders";
    // An empty string means every invariant held.
    return "";
}

}  // namespace quarn::fuzz
