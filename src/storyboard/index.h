// The prepared index that evaluation reads (built by quarn_storyboard_index
// into caller storage).
//
//   header            what it was built from, and the sizes below
//   object_sources    per object: its first source and their number
//   sources           per object: its own commands (source 0), then one per
//                     loop; for each, per property track, a run of entries
//   entries           command indices, each track's run sorted by start time
//                     (then by index: file order)
//   draw_order        the sprites and animations by layer, then file order
//
// A command can be in two tracks (M drives x and y). Trigger commands are in
// none: triggers are not evaluated.
#pragma once

#include <cstdint>

#include "quarn_storyboard.h"

namespace quarn::storyboard {

enum track : uint32_t { track_x, track_y, track_scale, track_rotation, track_colour, track_opacity, track_flip_h,
                        track_flip_v, track_additive, track_count };

struct index_source {
    double base;          // 0 for the object's own commands; a loop's start time
    double body_start;    // loops: see quarn_sb_loop
    double body_length;
    uint32_t iterations;  // 1 for the object's own commands
    uint32_t is_loop;
    uint32_t first[track_count];  // into entries
    uint32_t count[track_count];
};

struct object_sources {
    uint32_t first;
    uint32_t count;
};

struct index_header {
    uint64_t magic;
    uint64_t bytes;
    uint64_t objects;  // addresses and counts of the arrays it was built from
    uint64_t commands;
    uint64_t loops;
    uint64_t object_count;
    uint64_t command_count;
    uint64_t loop_count;
    uint64_t source_count;
    uint64_t entry_count;
    uint64_t drawable_count;
    uint32_t layer_first[QUARN_SB_LAYER_COUNT + 1];  // runs of draw_order
    uint32_t reserved;
};

inline constexpr uint64_t index_magic = 0x31584449'42535551ull;  // "QUSBIDX1"

// Where the parts lie, from the counts.
struct index_layout {
    uint64_t object_sources;  // byte offsets
    uint64_t sources;
    uint64_t entries;
    uint64_t draw_order;
    uint64_t bytes;
};

inline index_layout layout_index(uint64_t objects, uint64_t sources, uint64_t entries, uint64_t drawables) {
    auto round8 = [](uint64_t n) { return (n + 7) / 8 * 8; };
    index_layout l{};
    l.object_sources = round8(sizeof(index_header));
    l.sources = round8(l.object_sources + objects * sizeof(object_sources));
    l.entries = round8(l.sources + sources * sizeof(index_source));
    l.draw_order = round8(l.entries + entries * sizeof(uint32_t));
    l.bytes = round8(l.draw_order + drawables * sizeof(uint32_t));
    return l;
}

// A view of a built index, checked against the storyboard it is used with.
struct index_view {
    const index_header* header;
    const object_sources* objects;
    const index_source* sources;
    const uint32_t* entries;
    const uint32_t* draw_order;
};

// 0, or QUARN_ANALYSIS_ERROR_NULL / _MISMATCH.
int32_t view_index(const quarn_storyboard* sb, const void* index, index_view& view);

}  // namespace quarn::storyboard
