// State that one parse() call owns: running counts, the slots and flags that
// finalisation reads, and the constant vectors the hit object parser uses.
// It starts empty on every call and ends with it.
#pragma once

#include <cstdint>

#include "quarn_engine.h"
#include "simd/vec128.h"

namespace quarn {

// "ApproachRate" is kept aside: finalisation falls back to overall_difficulty
// when no line set it.
struct approach_rate_slot {
    double value = 0.0;
    bool present = false;
};

// What the "[Editor]" parser needs for "VelocityPresets".
struct editor_context {
    bool* velocity_presets_seen;
    beatmap* map;
    uint64_t* velocity_presets_count;
};

// Running counts of the four "[HitObjects]" arrays.
struct hit_object_counters {
    uint64_t hit_objects = 0;
    uint64_t sliders = 0;
    uint64_t slider_segments = 0;
    uint64_t control_points = 0;
};

// One byte value in all sixteen lanes each.
struct delimiter_vectors {
    simd::u8x16 comma;
    simd::u8x16 colon;
    simd::u8x16 pipe;
    simd::u8x16 zero;
};

inline delimiter_vectors make_delimiter_vectors() {
    return {simd::splat(','), simd::splat(':'), simd::splat('|'), simd::splat('0')};
}

struct parse_state {
    uint32_t flags = 0;
    uint32_t pending_sections = 0;
    int32_t time_offset = 0;
    uint64_t break_count = 0;
    uint64_t combo_colour_count = 0;
    uint64_t timing_point_count = 0;
    hit_object_counters hit_counts;
    uint64_t velocity_presets_count = 0;
    bool velocity_presets_seen = false;
    approach_rate_slot approach_rate;
    editor_context editor;
    delimiter_vectors delimiters;
};

}  // namespace quarn
