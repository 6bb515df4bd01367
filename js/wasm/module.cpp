// What the JavaScript package needs from the WebAssembly module besides the
// parser's own export (quarn_engine_v2, whose descriptor the package calls)
// and the companion library's C functions (exported as they are): memory for
// inputs and records, the C++ companion's safe capacities and defaults, and
// the layout of the records and result structures that the package's
// accessors assume.
//
// Nothing here runs while parse() does: the package allocates the input, the
// record and the arrays first, then calls parse through the descriptor.
// Every exported name is listed in cmake/wasm_exports.txt.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quarn_analysis.h"
#include "quarn_engine.h"
#include "quarn_engine.hpp"

namespace {

// Names match the package's layout table (js/layout.js); a test compares them.
struct layout_entry {
    const char* name;
    uint32_t offset;
    uint32_t size;
};

#define QUARN_FIELD(type, field) {#type "." #field, offsetof(type, field), sizeof(type::field)}
#define QUARN_SIZE(type) {#type, 0, sizeof(type)}

constexpr layout_entry layout[] = {
    QUARN_SIZE(text_ref), QUARN_FIELD(text_ref, data), QUARN_FIELD(text_ref, length),
    QUARN_SIZE(out_array), QUARN_FIELD(out_array, data), QUARN_FIELD(out_array, count),
    QUARN_SIZE(engine_descriptor), QUARN_FIELD(engine_descriptor, interface_version),
    QUARN_FIELD(engine_descriptor, parse),

    QUARN_SIZE(break_period), QUARN_FIELD(break_period, start), QUARN_FIELD(break_period, end),

    QUARN_SIZE(timing_point), QUARN_FIELD(timing_point, time), QUARN_FIELD(timing_point, beat_length),
    QUARN_FIELD(timing_point, meter), QUARN_FIELD(timing_point, sample_set), QUARN_FIELD(timing_point, sample_index),
    QUARN_FIELD(timing_point, volume), QUARN_FIELD(timing_point, uninherited), QUARN_FIELD(timing_point, effects),

    QUARN_SIZE(hit_object), QUARN_FIELD(hit_object, x), QUARN_FIELD(hit_object, y), QUARN_FIELD(hit_object, type),
    QUARN_FIELD(hit_object, hit_sound), QUARN_FIELD(hit_object, time), QUARN_FIELD(hit_object, end_time),
    QUARN_FIELD(hit_object, slider_index), QUARN_FIELD(hit_object, new_combo), QUARN_FIELD(hit_object, combo_offset),
    QUARN_FIELD(hit_object, hit_sample),

    QUARN_SIZE(slider), QUARN_FIELD(slider, first_point), QUARN_FIELD(slider, point_count),
    QUARN_FIELD(slider, first_segment), QUARN_FIELD(slider, segment_count), QUARN_FIELD(slider, repeat_count),
    QUARN_FIELD(slider, curve_type), QUARN_FIELD(slider, length), QUARN_FIELD(slider, edge_sounds),
    QUARN_FIELD(slider, edge_sets),

    QUARN_SIZE(slider_segment), QUARN_FIELD(slider_segment, curve_type), QUARN_FIELD(slider_segment, degree),
    QUARN_FIELD(slider_segment, has_degree), QUARN_FIELD(slider_segment, first_point),
    QUARN_FIELD(slider_segment, point_count),

    QUARN_SIZE(control_point), QUARN_FIELD(control_point, x), QUARN_FIELD(control_point, y),

    QUARN_SIZE(beatmap), QUARN_FIELD(beatmap, format_version), QUARN_FIELD(beatmap, audio_filename),
    QUARN_FIELD(beatmap, audio_lead_in), QUARN_FIELD(beatmap, preview_time), QUARN_FIELD(beatmap, countdown),
    QUARN_FIELD(beatmap, sample_set), QUARN_FIELD(beatmap, sample_volume), QUARN_FIELD(beatmap, stack_leniency),
    QUARN_FIELD(beatmap, mode), QUARN_FIELD(beatmap, letterbox_in_breaks),
    QUARN_FIELD(beatmap, widescreen_storyboard), QUARN_FIELD(beatmap, epilepsy_warning),
    QUARN_FIELD(beatmap, special_style), QUARN_FIELD(beatmap, use_skin_sprites),
    QUARN_FIELD(beatmap, samples_match_playback_rate), QUARN_FIELD(beatmap, countdown_offset),
    QUARN_FIELD(beatmap, overlay_position), QUARN_FIELD(beatmap, skin_preference), QUARN_FIELD(beatmap, bookmarks),
    QUARN_FIELD(beatmap, distance_spacing), QUARN_FIELD(beatmap, beat_divisor), QUARN_FIELD(beatmap, grid_size),
    QUARN_FIELD(beatmap, timeline_zoom), QUARN_FIELD(beatmap, title), QUARN_FIELD(beatmap, title_unicode),
    QUARN_FIELD(beatmap, artist), QUARN_FIELD(beatmap, artist_unicode), QUARN_FIELD(beatmap, creator),
    QUARN_FIELD(beatmap, version), QUARN_FIELD(beatmap, source), QUARN_FIELD(beatmap, tags),
    QUARN_FIELD(beatmap, beatmap_id), QUARN_FIELD(beatmap, beatmap_set_id), QUARN_FIELD(beatmap, hp_drain_rate),
    QUARN_FIELD(beatmap, circle_size), QUARN_FIELD(beatmap, overall_difficulty), QUARN_FIELD(beatmap, approach_rate),
    QUARN_FIELD(beatmap, slider_multiplier), QUARN_FIELD(beatmap, slider_tick_rate),
    QUARN_FIELD(beatmap, background_file), QUARN_FIELD(beatmap, video_file), QUARN_FIELD(beatmap, breaks),
    QUARN_FIELD(beatmap, combo_colours), QUARN_FIELD(beatmap, timing_points), QUARN_FIELD(beatmap, hit_objects),
    QUARN_FIELD(beatmap, sliders), QUARN_FIELD(beatmap, slider_segments), QUARN_FIELD(beatmap, control_points),
    QUARN_FIELD(beatmap, velocity_presets), QUARN_FIELD(beatmap, fast_path_count),
    QUARN_FIELD(beatmap, general_path_count), QUARN_FIELD(beatmap, invalid_line_count),
    QUARN_FIELD(beatmap, ignored_event_line_count),

    // The companion library's results.
    QUARN_SIZE(quarn_timing_state), QUARN_FIELD(quarn_timing_state, beat_length),
    QUARN_FIELD(quarn_timing_state, velocity), QUARN_FIELD(quarn_timing_state, meter),
    QUARN_FIELD(quarn_timing_state, sample_set), QUARN_FIELD(quarn_timing_state, sample_index),
    QUARN_FIELD(quarn_timing_state, volume), QUARN_FIELD(quarn_timing_state, effects),
    QUARN_FIELD(quarn_timing_state, uninherited_point), QUARN_FIELD(quarn_timing_state, inherited_point),
    QUARN_FIELD(quarn_timing_state, flags),

    QUARN_SIZE(quarn_object_timing), QUARN_FIELD(quarn_object_timing, beat_length),
    QUARN_FIELD(quarn_object_timing, velocity), QUARN_FIELD(quarn_object_timing, meter),
    QUARN_FIELD(quarn_object_timing, sample_set), QUARN_FIELD(quarn_object_timing, sample_index),
    QUARN_FIELD(quarn_object_timing, volume), QUARN_FIELD(quarn_object_timing, effects),
    QUARN_FIELD(quarn_object_timing, uninherited_point), QUARN_FIELD(quarn_object_timing, inherited_point),
    QUARN_FIELD(quarn_object_timing, flags), QUARN_FIELD(quarn_object_timing, end_time),
    QUARN_FIELD(quarn_object_timing, slide_duration), QUARN_FIELD(quarn_object_timing, slide_length),
    QUARN_FIELD(quarn_object_timing, slides), QUARN_FIELD(quarn_object_timing, tick_count),

    QUARN_SIZE(quarn_path_point), QUARN_FIELD(quarn_path_point, x), QUARN_FIELD(quarn_path_point, y),
    QUARN_FIELD(quarn_path_point, distance),
    QUARN_SIZE(quarn_position), QUARN_FIELD(quarn_position, x), QUARN_FIELD(quarn_position, y),

    QUARN_SIZE(quarn_path_info), QUARN_FIELD(quarn_path_info, length), QUARN_FIELD(quarn_path_info, curve_length),
    QUARN_FIELD(quarn_path_info, end_x), QUARN_FIELD(quarn_path_info, end_y), QUARN_FIELD(quarn_path_info, final_x),
    QUARN_FIELD(quarn_path_info, final_y), QUARN_FIELD(quarn_path_info, point_count),
    QUARN_FIELD(quarn_path_info, slides), QUARN_FIELD(quarn_path_info, flags),

    QUARN_SIZE(quarn_map_statistics), QUARN_FIELD(quarn_map_statistics, bpm_min),
    QUARN_FIELD(quarn_map_statistics, bpm_max), QUARN_FIELD(quarn_map_statistics, bpm_main),
    QUARN_FIELD(quarn_map_statistics, first_object_time), QUARN_FIELD(quarn_map_statistics, last_object_end),
    QUARN_FIELD(quarn_map_statistics, drain_time), QUARN_FIELD(quarn_map_statistics, break_time),
    QUARN_FIELD(quarn_map_statistics, object_count), QUARN_FIELD(quarn_map_statistics, circle_count),
    QUARN_FIELD(quarn_map_statistics, slider_count), QUARN_FIELD(quarn_map_statistics, spinner_count),
    QUARN_FIELD(quarn_map_statistics, hold_count), QUARN_FIELD(quarn_map_statistics, other_count),
    QUARN_FIELD(quarn_map_statistics, flags),

    QUARN_SIZE(quarn_finding), QUARN_FIELD(quarn_finding, line), QUARN_FIELD(quarn_finding, offset),
    QUARN_FIELD(quarn_finding, count), QUARN_FIELD(quarn_finding, text_offset),
    QUARN_FIELD(quarn_finding, text_length), QUARN_FIELD(quarn_finding, code), QUARN_FIELD(quarn_finding, severity),
    QUARN_FIELD(quarn_finding, section), QUARN_FIELD(quarn_finding, text_cut), QUARN_FIELD(quarn_finding, message),
    {nullptr, 0, 0},
};

#undef QUARN_FIELD
#undef QUARN_SIZE

}  // namespace

extern "C" {

// Storage in linear memory (aligned for every record type), 0 when memory
// cannot grow enough. The allocator grows memory itself.
void* quarn_wasm_alloc(uint32_t bytes) { return std::malloc(bytes != 0 ? bytes : 1); }
void quarn_wasm_free(void* p) { std::free(p); }

// The C++ companion's capacities for the eight arrays, in record order,
// written as doubles (exact: no count reaches 2^53 in 32-bit memory).
void quarn_wasm_safe_capacities(const uint8_t* input, uint32_t length, uint32_t flags, double* out) {
    const quarn_engine::capacities c = quarn_engine::safe_capacities({input, length}, flags);
    const uint64_t counts[8] = {c.breaks,      c.combo_colours,   c.timing_points,  c.hit_objects,
                                c.sliders,     c.slider_segments, c.control_points, c.velocity_presets};
    for (int i = 0; i < 8; ++i) out[i] = static_cast<double>(counts[i]);
}

// The companion's defaults: the values fields keep when the file does not
// set them, with `format_version` assumed when the file has no version line.
void quarn_wasm_default_record(beatmap* out, int32_t format_version) {
    *out = quarn_engine::default_beatmap(format_version);
}

// The layout table: {name, offset, size} entries, ended by a null name.
const layout_entry* quarn_wasm_layout(void) { return layout; }

}  // extern "C"
