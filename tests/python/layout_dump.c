/* Prints the C layout of the public records as JSON, as the compiler lays
 * them out from quarn_engine.h and quarn_analysis.h: {"record": {"size": N, "fields": [[name,
 * offset, size], ...]}}. The Python tests compare the binding's ctypes
 * structures and NumPy dtypes with it. */
#include <stddef.h>
#include <stdio.h>

#include "quarn_analysis.h"
#include "quarn_engine.h"

/* These two flags decide whether ", " goes before the next record or field, so the JSON gets a
   separator between entries but none before the first. */
static int first_record = 1;
static int first_field = 1;

/* Opens `"name": {"size": N, "fields": [`, which field calls fill and end closes. Resetting
   first_field here makes each record's list start without a separator. Only the first record skips
   the leading ", ": for example, text_ref prints none and out_array prints ", " first. */
static void begin(const char *name, size_t size) {
    printf("%s\"%s\": {\"size\": %zu, \"fields\": [", first_record ? "" : ", ", name, size);
    first_record = 0;
    first_field = 1;
}

/* Appends one [name, offset, size] triple. It must be called between begin and end, or the
   brackets of the output no longer match. */
static void field(const char *name, size_t offset, size_t size) {
    printf("%s[\"%s\", %zu, %zu]", first_field ? "" : ", ", name, offset, size);
    first_field = 0;
}

/* Closes the field list and the record object, the two brackets that begin opened. */
static void end(void) { printf("]}"); }

/* The type is stringized, so each JSON key is the C type name exactly as written here. */
#define RECORD(type) begin(#type, sizeof(type))
/* offsetof and sizeof are both worked out by the compiler, so the numbers include any padding the
   compiler inserts. The member access through a null pointer sits inside sizeof, which does not
   evaluate its operand, so nothing is dereferenced. Naming a member the header lacks stops
   compilation. */
#define FIELD(type, name) field(#name, offsetof(type, name), sizeof(((type *)0)->name))

int main(void) {
    /* The version printf ends with ", ", which is why the first record needs no separator of its
       own. */
    printf("{\"version\": \"%s\", ", QUARN_ENGINE_VERSION_STRING);
    /* The fields of each record are printed in the order listed here, while the offsets come from
       the compiler. A header member that is not listed is simply absent from the dump. */
    RECORD(text_ref);
    FIELD(text_ref, data);
    FIELD(text_ref, length);
    end();
    RECORD(out_array);
    FIELD(out_array, data);
    FIELD(out_array, count);
    end();
    RECORD(break_period);
    FIELD(break_period, start);
    FIELD(break_period, end);
    end();
    RECORD(timing_point);
    FIELD(timing_point, time);
    FIELD(timing_point, beat_length);
    FIELD(timing_point, meter);
    FIELD(timing_point, sample_set);
    FIELD(timing_point, sample_index);
    FIELD(timing_point, volume);
    FIELD(timing_point, uninherited);
    FIELD(timing_point, effects);
    end();
    RECORD(hit_object);
    FIELD(hit_object, x);
    FIELD(hit_object, y);
    FIELD(hit_object, type);
    FIELD(hit_object, hit_sound);
    FIELD(hit_object, time);
    FIELD(hit_object, end_time);
    FIELD(hit_object, slider_index);
    FIELD(hit_object, new_combo);
    FIELD(hit_object, combo_offset);
    FIELD(hit_object, hit_sample);
    end();
    RECORD(slider);
    FIELD(slider, first_point);
    FIELD(slider, point_count);
    FIELD(slider, first_segment);
    FIELD(slider, segment_count);
    FIELD(slider, repeat_count);
    FIELD(slider, curve_type);
    FIELD(slider, length);
    FIELD(slider, edge_sounds);
    FIELD(slider, edge_sets);
    end();
    RECORD(slider_segment);
    FIELD(slider_segment, curve_type);
    FIELD(slider_segment, degree);
    FIELD(slider_segment, has_degree);
    FIELD(slider_segment, first_point);
    FIELD(slider_segment, point_count);
    end();
    RECORD(control_point);
    FIELD(control_point, x);
    FIELD(control_point, y);
    end();
    /* This record holds the interface version and the parse entry that the packaging consumers
       read through quarn_engine_v2. */
    RECORD(engine_descriptor);
    FIELD(engine_descriptor, interface_version);
    FIELD(engine_descriptor, parse);
    end();
    /* The records from here on are declared in quarn_analysis.h, the second header included above. */
    RECORD(quarn_finding);
    FIELD(quarn_finding, line);
    FIELD(quarn_finding, offset);
    FIELD(quarn_finding, count);
    FIELD(quarn_finding, text_offset);
    FIELD(quarn_finding, text_length);
    FIELD(quarn_finding, code);
    FIELD(quarn_finding, severity);
    FIELD(quarn_finding, section);
    FIELD(quarn_finding, text_cut);
    FIELD(quarn_finding, message);
    end();
    RECORD(quarn_timing_state);
    FIELD(quarn_timing_state, beat_length);
    FIELD(quarn_timing_state, velocity);
    FIELD(quarn_timing_state, meter);
    FIELD(quarn_timing_state, sample_set);
    FIELD(quarn_timing_state, sample_index);
    FIELD(quarn_timing_state, volume);
    FIELD(quarn_timing_state, effects);
    FIELD(quarn_timing_state, uninherited_point);
    FIELD(quarn_timing_state, inherited_point);
    FIELD(quarn_timing_state, flags);
    end();
    RECORD(quarn_object_timing);
    FIELD(quarn_object_timing, beat_length);
    FIELD(quarn_object_timing, velocity);
    FIELD(quarn_object_timing, meter);
    FIELD(quarn_object_timing, sample_set);
    FIELD(quarn_object_timing, sample_index);
    FIELD(quarn_object_timing, volume);
    FIELD(quarn_object_timing, effects);
    FIELD(quarn_object_timing, uninherited_point);
    FIELD(quarn_object_timing, inherited_point);
    FIELD(quarn_object_timing, flags);
    FIELD(quarn_object_timing, end_time);
    FIELD(quarn_object_timing, slide_duration);
    FIELD(quarn_object_timing, slide_length);
    FIELD(quarn_object_timing, slides);
    FIELD(quarn_object_timing, tick_count);
    end();
    RECORD(quarn_path_point);
    FIELD(quarn_path_point, x);
    FIELD(quarn_path_point, y);
    FIELD(quarn_path_point, distance);
    end();
    RECORD(quarn_position);
    FIELD(quarn_position, x);
    FIELD(quarn_position, y);
    end();
    RECORD(quarn_path_info);
    FIELD(quarn_path_info, length);
    FIELD(quarn_path_info, curve_length);
    FIELD(quarn_path_info, end_x);
    FIELD(quarn_path_info, end_y);
    FIELD(quarn_path_info, final_x);
    FIELD(quarn_path_info, final_y);
    FIELD(quarn_path_info, point_count);
    FIELD(quarn_path_info, slides);
    FIELD(quarn_path_info, flags);
    FIELD(quarn_path_info, reserved);
    end();
    RECORD(quarn_map_statistics);
    FIELD(quarn_map_statistics, bpm_min);
    FIELD(quarn_map_statistics, bpm_max);
    FIELD(quarn_map_statistics, bpm_main);
    FIELD(quarn_map_statistics, first_object_time);
    FIELD(quarn_map_statistics, last_object_end);
    FIELD(quarn_map_statistics, drain_time);
    FIELD(quarn_map_statistics, break_time);
    FIELD(quarn_map_statistics, object_count);
    FIELD(quarn_map_statistics, circle_count);
    FIELD(quarn_map_statistics, slider_count);
    FIELD(quarn_map_statistics, spinner_count);
    FIELD(quarn_map_statistics, hold_count);
    FIELD(quarn_map_statistics, other_count);
    FIELD(quarn_map_statistics, flags);
    FIELD(quarn_map_statistics, reserved);
    end();
    /* The largest record. Its text_ref and out_array members get their sizes from the two records
       dumped first. */
    RECORD(beatmap);
    FIELD(beatmap, format_version);
    FIELD(beatmap, audio_filename);
    FIELD(beatmap, audio_lead_in);
    FIELD(beatmap, preview_time);
    FIELD(beatmap, countdown);
    FIELD(beatmap, sample_set);
    FIELD(beatmap, sample_volume);
    FIELD(beatmap, stack_leniency);
    FIELD(beatmap, mode);
    FIELD(beatmap, letterbox_in_breaks);
    FIELD(beatmap, widescreen_storyboard);
    FIELD(beatmap, epilepsy_warning);
    FIELD(beatmap, special_style);
    FIELD(beatmap, use_skin_sprites);
    FIELD(beatmap, samples_match_playback_rate);
    FIELD(beatmap, countdown_offset);
    FIELD(beatmap, overlay_position);
    FIELD(beatmap, skin_preference);
    FIELD(beatmap, bookmarks);
    FIELD(beatmap, distance_spacing);
    FIELD(beatmap, beat_divisor);
    FIELD(beatmap, grid_size);
    FIELD(beatmap, timeline_zoom);
    FIELD(beatmap, title);
    FIELD(beatmap, title_unicode);
    FIELD(beatmap, artist);
    FIELD(beatmap, artist_unicode);
    FIELD(beatmap, creator);
    FIELD(beatmap, version);
    FIELD(beatmap, source);
    FIELD(beatmap, tags);
    FIELD(beatmap, beatmap_id);
    FIELD(beatmap, beatmap_set_id);
    FIELD(beatmap, hp_drain_rate);
    FIELD(beatmap, circle_size);
    FIELD(beatmap, overall_difficulty);
    FIELD(beatmap, approach_rate);
    FIELD(beatmap, slider_multiplier);
    FIELD(beatmap, slider_tick_rate);
    FIELD(beatmap, background_file);
    FIELD(beatmap, video_file);
    FIELD(beatmap, breaks);
    FIELD(beatmap, combo_colours);
    FIELD(beatmap, timing_points);
    FIELD(beatmap, hit_objects);
    FIELD(beatmap, sliders);
    FIELD(beatmap, slider_segments);
    FIELD(beatmap, control_points);
    FIELD(beatmap, velocity_presets);
    FIELD(beatmap, fast_path_count);
    FIELD(beatmap, general_path_count);
    FIELD(beatmap, invalid_line_count);
    FIELD(beatmap, ignored_event_line_count);
    end();
    /* Closes the top-level object that the version printf opened. The newline ends the JSON text. */
    printf("}\n");
    return 0;
}
