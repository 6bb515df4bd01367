/*
 * quarn_engine: a parser for beatmap files, the sectioned text format whose
 * first line reads "osu file format v<version>" and whose body holds the
 * sections [General], [Editor], [Metadata], [Difficulty], [Events],
 * [TimingPoints], [Colours] and [HitObjects].
 *
 * The shared library exports one symbol, quarn_engine_v2, which returns a
 * constant descriptor; hosts reach parse() only through it. parse() never
 * allocates and never copies text: every string in the result is a text_ref
 * into the caller's input and every array is storage that the caller provides.
 *
 * This header is valid C11 and C++.
 *
 * REQUIRED: padding
 * -----------------
 * The QUARN_PADDING (64) bytes that follow the last input byte must be
 * readable. The parser loads whole 16-, 32- and 64-byte blocks that may reach
 * into them, but their content never changes a result: the record is always
 * the one the input followed by zero bytes would give. Initialise them anyway
 * (zeros are fine) so that memory checkers stay quiet.
 *
 *     size_t n = file_size;
 *     uint8_t *buffer = calloc(n + QUARN_PADDING, 1);
 *     fread(buffer, 1, n, file);
 *     engine->parse(buffer, n, &map, QUARN_PARSE_ALL);
 *
 * Arrays
 * ------
 * Each out_array holds a pointer to caller storage and, on entry, the capacity
 * in elements in its count word; on return the count word holds the number of
 * elements written. Nothing is ever written at or past the capacity. An
 * accepted line whose element no longer fits is rejected and counted in
 * invalid_line_count; for a hit object line nothing of it stays in any of the
 * four hit object arrays.
 */
#ifndef QUARN_ENGINE_H
#define QUARN_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUARN_BUILDING_LIBRARY)
#define QUARN_API __attribute__((visibility("default")))
#else
#define QUARN_API
#endif

/* Bytes after the input that must be readable. */
#define QUARN_PADDING 64

/* The interface version that quarn_engine_v2's descriptor carries. */
#define QUARN_INTERFACE_VERSION 2

/* The release of this header and its library (the CMake package version). */
#define QUARN_ENGINE_VERSION_MAJOR 0
#define QUARN_ENGINE_VERSION_MINOR 1
#define QUARN_ENGINE_VERSION_PATCH 0
#define QUARN_ENGINE_VERSION_STRING "0.1.0"

/* parse_flags: bit n asks for the section whose id is n. */
#define QUARN_PARSE_GENERAL 0x2u
#define QUARN_PARSE_EDITOR 0x4u /* also enables the default velocity presets */
#define QUARN_PARSE_METADATA 0x8u
#define QUARN_PARSE_DIFFICULTY 0x10u
#define QUARN_PARSE_EVENTS 0x20u
#define QUARN_PARSE_TIMING_POINTS 0x40u
#define QUARN_PARSE_COLOURS 0x80u
#define QUARN_PARSE_HIT_OBJECTS 0x100u
/* Skip headers that name no known section without ending the parse early. */
#define QUARN_PARSE_UNKNOWN_SECTIONS 0x200u
/* Every known section. */
#define QUARN_PARSE_ALL 0x1FEu

/* A string inside the caller's input: neither copied nor terminated.
 * A missing value is { NULL, 0 }. */
typedef struct text_ref {
    const uint8_t *data;
    uint64_t length;
} text_ref;

/* Caller-provided element storage. count: capacity on entry, elements written
 * on return. */
typedef struct out_array {
    void *data;
    uint64_t count;
} out_array;

/* Element of beatmap.breaks. */
typedef struct break_period {
    double start; /* start time + time offset */
    double end;   /* end time + time offset, never before start */
} break_period;

/* Element of beatmap.timing_points. */
typedef struct timing_point {
    double time;        /* time + time offset */
    double beat_length; /* NaN only when uninherited is false */
    int32_t meter;
    int32_t sample_set; /* 0 to 3 */
    int32_t sample_index;
    int32_t volume;
    bool uninherited;
    int32_t effects;
} timing_point;

/* Type bits of hit_object.type. */
#define QUARN_HIT_CIRCLE 0x1u
#define QUARN_HIT_SLIDER 0x2u
#define QUARN_HIT_NEW_COMBO 0x4u
#define QUARN_HIT_SPINNER 0x8u
#define QUARN_HIT_COMBO_SKIP 0x70u /* (type >> 4) & 7 */
#define QUARN_HIT_HOLD 0x80u

/* Element of beatmap.hit_objects. */
typedef struct hit_object {
    float x; /* 256 for spinners */
    float y; /* 192 for spinners */
    uint32_t type;
    uint32_t hit_sound;
    double time;     /* start time + time offset */
    double end_time; /* circle: time; slider: 0; spinner, hold: end time */
    int32_t slider_index; /* index into sliders, -1 for other kinds */
    uint8_t new_combo;
    uint8_t combo_offset; /* colour skip 0 to 7 */
    text_ref hit_sample;
} hit_object;

/* Element of beatmap.sliders. */
typedef struct slider {
    uint32_t first_point; /* index into control_points */
    uint32_t point_count;
    uint32_t first_segment; /* index into slider_segments */
    uint32_t segment_count; /* 0 below format version 128 */
    int32_t repeat_count;   /* at least 1 */
    uint8_t curve_type;     /* 'B', 'C', 'L' or 'P' */
    double length;          /* at least 0 */
    text_ref edge_sounds;
    text_ref edge_sets;
} slider;

/* Element of beatmap.slider_segments. */
typedef struct slider_segment {
    uint8_t curve_type; /* 'B', 'C', 'L' or 'P' */
    uint32_t degree;    /* meaningful only when has_degree is 1 */
    uint8_t has_degree;
    uint32_t first_point; /* relative to the slider's first_point */
    uint32_t point_count;
} slider_segment;

/* Element of beatmap.control_points. */
typedef struct control_point {
    float x;
    float y;
} control_point;

/* The output record. The caller fills in every default, the array pointers
 * and capacities, and zeroes (or keeps) the four counters at the end; parse()
 * writes what the file sets and never clears a field. */
typedef struct beatmap {
    int32_t format_version; /* also the version assumed when the file has none */
    /* [General] */
    text_ref audio_filename;
    int32_t audio_lead_in;
    int32_t preview_time;
    int32_t countdown;
    int32_t sample_set;
    int32_t sample_volume;
    double stack_leniency;
    int32_t mode;
    bool letterbox_in_breaks;
    bool widescreen_storyboard;
    bool epilepsy_warning;
    bool special_style;
    bool use_skin_sprites;
    bool samples_match_playback_rate;
    int32_t countdown_offset;
    text_ref overlay_position;
    text_ref skin_preference;
    /* [Editor] */
    text_ref bookmarks;
    double distance_spacing;
    int32_t beat_divisor;
    int32_t grid_size;
    double timeline_zoom;
    /* [Metadata] */
    text_ref title;
    text_ref title_unicode;
    text_ref artist;
    text_ref artist_unicode;
    text_ref creator;
    text_ref version; /* the difficulty's name, not the format version */
    text_ref source;
    text_ref tags;
    int64_t beatmap_id;
    int64_t beatmap_set_id;
    /* [Difficulty] */
    double hp_drain_rate;
    double circle_size;
    double overall_difficulty;
    double approach_rate; /* always written: ApproachRate, else overall_difficulty */
    double slider_multiplier;
    double slider_tick_rate;
    /* [Events] */
    text_ref background_file;
    text_ref video_file;
    out_array breaks; /* break_period */
    /* [Colours] */
    out_array combo_colours; /* uint32_t 0x00RRGGBB */
    /* [TimingPoints] */
    out_array timing_points; /* timing_point */
    /* [HitObjects] */
    out_array hit_objects;     /* hit_object */
    out_array sliders;         /* slider */
    out_array slider_segments; /* slider_segment */
    out_array control_points;  /* control_point */
    /* [Editor] VelocityPresets */
    out_array velocity_presets; /* double */
    /* Counters: added to, never reset. */
    uint32_t fast_path_count;
    uint32_t general_path_count;
    uint32_t invalid_line_count;
    uint32_t ignored_event_line_count;
} beatmap;

typedef void (*quarn_parse_fn)(const uint8_t *data, uint64_t length, beatmap *out, uint32_t flags);

typedef struct engine_descriptor {
    uint64_t interface_version; /* QUARN_INTERFACE_VERSION */
    quarn_parse_fn parse;
} engine_descriptor;

/* The library's only export: the same constant descriptor on every call. */
QUARN_API const engine_descriptor *quarn_engine_v2(void);

/* ---- layout checks: an accidental change must not compile ---------------- */
#ifdef __cplusplus
#define QUARN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QUARN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#define QUARN_CHECK_OFFSET(type, field, at) \
    QUARN_STATIC_ASSERT(offsetof(type, field) == (at), #type "." #field " moved")

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QUARN_STATIC_ASSERT(sizeof(bool) == 1, "bool must be one byte");
QUARN_STATIC_ASSERT(sizeof(text_ref) == 16, "text_ref size");
QUARN_STATIC_ASSERT(sizeof(out_array) == 16, "out_array size");
QUARN_STATIC_ASSERT(sizeof(break_period) == 16, "break_period size");
QUARN_CHECK_OFFSET(timing_point, meter, 16);
QUARN_CHECK_OFFSET(timing_point, uninherited, 32);
QUARN_CHECK_OFFSET(timing_point, effects, 36);
QUARN_STATIC_ASSERT(sizeof(timing_point) == 40, "timing_point size");
QUARN_CHECK_OFFSET(hit_object, time, 16);
QUARN_CHECK_OFFSET(hit_object, slider_index, 32);
QUARN_CHECK_OFFSET(hit_object, new_combo, 36);
QUARN_CHECK_OFFSET(hit_object, combo_offset, 37);
QUARN_CHECK_OFFSET(hit_object, hit_sample, 40);
QUARN_STATIC_ASSERT(sizeof(hit_object) == 56, "hit_object size");
QUARN_CHECK_OFFSET(slider, repeat_count, 16);
QUARN_CHECK_OFFSET(slider, curve_type, 20);
QUARN_CHECK_OFFSET(slider, length, 24);
QUARN_CHECK_OFFSET(slider, edge_sounds, 32);
QUARN_CHECK_OFFSET(slider, edge_sets, 48);
QUARN_STATIC_ASSERT(sizeof(slider) == 64, "slider size");
QUARN_CHECK_OFFSET(slider_segment, degree, 4);
QUARN_CHECK_OFFSET(slider_segment, has_degree, 8);
QUARN_CHECK_OFFSET(slider_segment, first_point, 12);
QUARN_CHECK_OFFSET(slider_segment, point_count, 16);
QUARN_STATIC_ASSERT(sizeof(slider_segment) == 20, "slider_segment size");
QUARN_STATIC_ASSERT(sizeof(control_point) == 8, "control_point size");
QUARN_CHECK_OFFSET(beatmap, audio_filename, 8);
QUARN_CHECK_OFFSET(beatmap, audio_lead_in, 24);
QUARN_CHECK_OFFSET(beatmap, preview_time, 28);
QUARN_CHECK_OFFSET(beatmap, countdown, 32);
QUARN_CHECK_OFFSET(beatmap, sample_set, 36);
QUARN_CHECK_OFFSET(beatmap, sample_volume, 40);
QUARN_CHECK_OFFSET(beatmap, stack_leniency, 48);
QUARN_CHECK_OFFSET(beatmap, mode, 56);
QUARN_CHECK_OFFSET(beatmap, letterbox_in_breaks, 60);
QUARN_CHECK_OFFSET(beatmap, samples_match_playback_rate, 65);
QUARN_CHECK_OFFSET(beatmap, countdown_offset, 68);
QUARN_CHECK_OFFSET(beatmap, overlay_position, 72);
QUARN_CHECK_OFFSET(beatmap, skin_preference, 88);
QUARN_CHECK_OFFSET(beatmap, bookmarks, 104);
QUARN_CHECK_OFFSET(beatmap, distance_spacing, 120);
QUARN_CHECK_OFFSET(beatmap, beat_divisor, 128);
QUARN_CHECK_OFFSET(beatmap, grid_size, 132);
QUARN_CHECK_OFFSET(beatmap, timeline_zoom, 136);
QUARN_CHECK_OFFSET(beatmap, title, 144);
QUARN_CHECK_OFFSET(beatmap, tags, 256);
QUARN_CHECK_OFFSET(beatmap, beatmap_id, 272);
QUARN_CHECK_OFFSET(beatmap, beatmap_set_id, 280);
QUARN_CHECK_OFFSET(beatmap, hp_drain_rate, 288);
QUARN_CHECK_OFFSET(beatmap, slider_tick_rate, 328);
QUARN_CHECK_OFFSET(beatmap, background_file, 336);
QUARN_CHECK_OFFSET(beatmap, video_file, 352);
QUARN_CHECK_OFFSET(beatmap, breaks, 368);
QUARN_CHECK_OFFSET(beatmap, combo_colours, 384);
QUARN_CHECK_OFFSET(beatmap, timing_points, 400);
QUARN_CHECK_OFFSET(beatmap, hit_objects, 416);
QUARN_CHECK_OFFSET(beatmap, sliders, 432);
QUARN_CHECK_OFFSET(beatmap, slider_segments, 448);
QUARN_CHECK_OFFSET(beatmap, control_points, 464);
QUARN_CHECK_OFFSET(beatmap, velocity_presets, 480);
QUARN_CHECK_OFFSET(beatmap, fast_path_count, 496);
QUARN_CHECK_OFFSET(beatmap, general_path_count, 500);
QUARN_CHECK_OFFSET(beatmap, invalid_line_count, 504);
QUARN_CHECK_OFFSET(beatmap, ignored_event_line_count, 508);
QUARN_STATIC_ASSERT(sizeof(beatmap) == 512, "beatmap size");
QUARN_CHECK_OFFSET(engine_descriptor, parse, 8);
QUARN_STATIC_ASSERT(sizeof(engine_descriptor) == 16, "engine_descriptor size");
#endif

#undef QUARN_CHECK_OFFSET
#undef QUARN_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* QUARN_ENGINE_H */
