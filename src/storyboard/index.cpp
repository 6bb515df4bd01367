// quarn_storyboard_index_size and quarn_storyboard_index: the per-property
// command lists that evaluation searches (see index.h).
#include "storyboard/index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarn::storyboard {

namespace {

// Stored in the header as integers and compared by view_index, so an index is accepted only
// alongside the very arrays it was built over.
uint64_t address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Both public entry points refuse a storyboard that fails this, because plan_index and the build
// read objects, commands and loops up to their counts; a null array passes only with a count of 0.
bool complete(const quarn_storyboard& sb) {
    return sb.object_count <= sb.object_capacity && sb.command_count <= sb.command_capacity &&
           sb.loop_count <= sb.loop_capacity && (sb.objects != nullptr || sb.object_count == 0) &&
           (sb.commands != nullptr || sb.command_count == 0) && (sb.loops != nullptr || sb.loop_count == 0);
}

// The tracks a command drives (at most two); 0 for a command that drives
// none (a trigger's, or one with a type or parameter no read gives).
uint32_t tracks_of(const quarn_sb_command& c, track out[2]) {
    // Trigger commands drive no track, so they never get an entry, whatever their type.
    if (c.group_kind == QUARN_SB_IN_TRIGGER) return 0;
    switch (c.type) {
        case QUARN_SB_FADE: out[0] = track_opacity; return 1;
        case QUARN_SB_MOVE: out[0] = track_x; out[1] = track_y; return 2;
        case QUARN_SB_MOVE_X: out[0] = track_x; return 1;
        case QUARN_SB_MOVE_Y: out[0] = track_y; return 1;
        case QUARN_SB_SCALE:
        case QUARN_SB_VECTOR_SCALE: out[0] = track_scale; return 1;
        case QUARN_SB_ROTATE: out[0] = track_rotation; return 1;
        case QUARN_SB_COLOUR: out[0] = track_colour; return 1;
        // Only the parameters 'H', 'V' and 'A' map to a track; any other parameter byte gives 0
        // tracks and the command is left out of the index.
        case QUARN_SB_PARAMETER:
            switch (c.parameter) {
                case 'H': out[0] = track_flip_h; return 1;
                case 'V': out[0] = track_flip_v; return 1;
                case 'A': out[0] = track_additive; return 1;
                default: return 0;
            }
        default: return 0;
    }
}

bool is_drawable(const quarn_sb_object& o) { return o.kind == QUARN_SB_SPRITE || o.kind == QUARN_SB_ANIMATION; }

// Totals gathered by plan_index: sources is one per object plus one per loop it owns, entries is
// one per track each command drives (a move counts twice), and drawables is the number of sprites
// and animations.
struct index_plan {
    uint64_t sources = 0;
    uint64_t entries = 0;
    uint64_t drawables = 0;
};

// Checks every index an element holds against the counts, and counts what
// the index holds.
int32_t plan_index(const quarn_storyboard& sb, index_plan& plan) {
    for (uint64_t i = 0; i < sb.object_count; ++i) {
        const quarn_sb_object& o = sb.objects[i];
        // Written as a subtraction so that first plus count cannot overflow: with command_count
        // 12, first_command 10 and a count of 5, 5 > 12 - 10 rejects the object.
        if (o.first_command > sb.command_count || o.command_count > sb.command_count - o.first_command ||
            o.first_loop > sb.loop_count || o.loop_count > sb.loop_count - o.first_loop ||
            (is_drawable(o) && o.layer >= QUARN_SB_LAYER_COUNT))
            return QUARN_ANALYSIS_ERROR_RECORD;
        plan.sources += 1 + uint64_t{o.loop_count};
        plan.drawables += is_drawable(o);
        for (uint64_t k = o.first_command; k < uint64_t{o.first_command} + o.command_count; ++k) {
            const quarn_sb_command& c = sb.commands[k];
            // A loop command's group must name one of its own object's loops; the build's
            // source_of indexes own[] with group - first_loop and relies on this check.
            if (c.group_kind == QUARN_SB_IN_LOOP &&
                (c.group < o.first_loop || c.group - o.first_loop >= o.loop_count))
                return QUARN_ANALYSIS_ERROR_RECORD;
            track t[2];
            plan.entries += tracks_of(c, t);
        }
    }
    // Sources and entries are addressed through uint32_t fields (first, count, entry values), so
    // totals past UINT32_MAX cannot be laid out.
    if (plan.sources > UINT32_MAX || plan.entries > UINT32_MAX) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    return 0;
}

// Start times as sort keys: NaN (never read, but a host may write it) sorts first.
double start_key(const quarn_sb_command& c) {
    // NaN compares false with everything, which would break the strict weak ordering std::sort
    // needs; mapping it to -infinity gives it a fixed place before every real time.
    return std::isnan(c.start_time) ? -std::numeric_limits<double>::infinity() : c.start_time;
}

}  // namespace

// Accepts an index only when it is 8-byte aligned, carries the magic, and was built over the same
// three arrays with the same counts; the part offsets are then derived again from the header's
// counts by the same layout_index the build used.
int32_t view_index(const quarn_storyboard* sb, const void* index, index_view& view) {
    if (sb == nullptr || index == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    if (reinterpret_cast<uintptr_t>(index) % 8 != 0) return QUARN_ANALYSIS_ERROR_MISMATCH;
    const auto* h = static_cast<const index_header*>(index);
    if (h->magic != index_magic || h->objects != address(sb->objects) || h->commands != address(sb->commands) ||
        h->loops != address(sb->loops) || h->object_count != sb->object_count ||
        h->command_count != sb->command_count || h->loop_count != sb->loop_count)
        return QUARN_ANALYSIS_ERROR_MISMATCH;
    const index_layout l = layout_index(h->object_count, h->source_count, h->entry_count, h->drawable_count);
    const auto* bytes = static_cast<const uint8_t*>(index);
    view.header = h;
    view.objects = reinterpret_cast<const object_sources*>(bytes + l.object_sources);
    view.sources = reinterpret_cast<const index_source*>(bytes + l.sources);
    view.entries = reinterpret_cast<const uint32_t*>(bytes + l.entries);
    view.draw_order = reinterpret_cast<const uint32_t*>(bytes + l.draw_order);
    return 0;
}

}  // namespace quarn::storyboard

using namespace quarn::storyboard;

// Runs the same checks and planning as quarn_storyboard_index, so for an unchanged storyboard the
// size returned is exactly what the build asks for; on failure the negative status is returned in
// place of a size.
extern "C" int64_t quarn_storyboard_index_size(const quarn_storyboard* sb) {
    if (sb == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    if (!complete(*sb)) return QUARN_ANALYSIS_ERROR_INCOMPLETE;
    index_plan plan;
    if (const int32_t status = plan_index(*sb, plan); status != 0) return status;
    return static_cast<int64_t>(layout_index(sb->object_count, plan.sources, plan.entries, plan.drawables).bytes);
}

extern "C" int32_t quarn_storyboard_index(const quarn_storyboard* sb, void* index, uint64_t index_bytes) {
    if (sb == nullptr || index == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    if (!complete(*sb)) return QUARN_ANALYSIS_ERROR_INCOMPLETE;
    index_plan plan;
    if (const int32_t status = plan_index(*sb, plan); status != 0) return status;
    const index_layout l = layout_index(sb->object_count, plan.sources, plan.entries, plan.drawables);
    // Nothing has been written yet when this fails, so a caller can retry with a larger or aligned
    // buffer.
    if (index_bytes < l.bytes || reinterpret_cast<uintptr_t>(index) % 8 != 0) return QUARN_ANALYSIS_ERROR_WORK;

    auto* bytes = static_cast<uint8_t*>(index);
    auto* header = reinterpret_cast<index_header*>(bytes);
    auto* objects = reinterpret_cast<object_sources*>(bytes + l.object_sources);
    auto* sources = reinterpret_cast<index_source*>(bytes + l.sources);
    auto* entries = reinterpret_cast<uint32_t*>(bytes + l.entries);
    auto* draw_order = reinterpret_cast<uint32_t*>(bytes + l.draw_order);

    *header = index_header{};
    header->magic = index_magic;
    header->bytes = l.bytes;
    header->objects = address(sb->objects);
    header->commands = address(sb->commands);
    header->loops = address(sb->loops);
    header->object_count = sb->object_count;
    header->command_count = sb->command_count;
    header->loop_count = sb->loop_count;
    header->source_count = plan.sources;
    header->entry_count = plan.entries;
    header->drawable_count = plan.drawables;

    uint32_t next_source = 0;
    uint32_t next_entry = 0;
    for (uint64_t i = 0; i < sb->object_count; ++i) {
        const quarn_sb_object& o = sb->objects[i];
        // Each object's sources lie together in object order: its own commands at its first
        // source, then its loops in order.
        objects[i] = {next_source, 1 + o.loop_count};
        index_source* own = sources + next_source;
        next_source += 1 + o.loop_count;
        for (uint32_t s = 0; s <= o.loop_count; ++s) {
            index_source& src = own[s];
            src = index_source{};
            // Source 0 keeps base 0, iterations 1 and is_loop 0 from the zeroed value.
            src.iterations = 1;
            if (s > 0) {
                const quarn_sb_loop& loop = sb->loops[o.first_loop + s - 1];
                src.base = loop.start_time;
                src.body_start = loop.body_start;
                src.body_length = loop.body_length;
                // A loop count below 1 is kept as a single iteration.
                src.iterations = loop.loop_count < 1 ? 1 : loop.loop_count;
                src.is_loop = 1;
            }
        }
        // Count per source and track, give each run its place, then fill.
        const uint64_t first = o.first_command;
        // The entries are placed by a counting sort in three passes: count per source and track,
        // give each (source, track) run a start in that order, then fill; an object with one loop
        // therefore lays out source 0's nine track runs, then the loop's nine.
        const uint64_t last = first + o.command_count;
        auto source_of = [&](const quarn_sb_command& c) -> index_source& {
            return own[c.group_kind == QUARN_SB_IN_LOOP ? 1 + (c.group - o.first_loop) : 0];
        };
        for (uint64_t k = first; k < last; ++k) {
            track t[2];
            const uint32_t n = tracks_of(sb->commands[k], t);
            // A move adds to both the x and the y count, so one command can appear in two runs.
            for (uint32_t j = 0; j < n; ++j) ++source_of(sb->commands[k]).count[t[j]];
        }
        for (uint32_t s = 0; s <= o.loop_count; ++s)
            for (uint32_t t = 0; t < track_count; ++t) {
                own[s].first[t] = next_entry;
                next_entry += own[s].count[t];
                // The count is reset so the fill pass can use it as a cursor into the run; by the
                // end of that pass it equals the run's length again.
                own[s].count[t] = 0;
            }
        for (uint64_t k = first; k < last; ++k) {
            track t[2];
            const uint32_t n = tracks_of(sb->commands[k], t);
            index_source& src = source_of(sb->commands[k]);
            // Within a run the indices arrive in command order, which the sort below keeps for
            // equal start times.
            for (uint32_t j = 0; j < n; ++j) entries[src.first[t[j]] + src.count[t[j]]++] = static_cast<uint32_t>(k);
        }
        const quarn_sb_command* commands = sb->commands;
        for (uint32_t s = 0; s <= o.loop_count; ++s)
            for (uint32_t t = 0; t < track_count; ++t) {
                uint32_t* run = entries + own[s].first[t];
                // Ties in start key fall back to the command index, so the order is total and the
                // result is the same whatever std::sort implementation is used; equal times stay
                // in file order.
                std::sort(run, run + own[s].count[t], [commands](uint32_t a, uint32_t b) {
                    const double ka = start_key(commands[a]);
                    const double kb = start_key(commands[b]);
                    return ka != kb ? ka < kb : a < b;
                });
            }
    }

    // Drawing order: by layer, in file order within each.
    uint32_t per_layer[QUARN_SB_LAYER_COUNT + 1] = {};
    // Counts are stored one slot up so that the prefix sum below turns them into run starts: layer
    // counts 3, 0, 2 give {0, 3, 0, 2}, then {0, 3, 3, 5}.
    for (uint64_t i = 0; i < sb->object_count; ++i)
        if (is_drawable(sb->objects[i])) ++per_layer[sb->objects[i].layer + 1];
    for (uint32_t layer = 0; layer < QUARN_SB_LAYER_COUNT; ++layer) per_layer[layer + 1] += per_layer[layer];
    // Layer L's drawables are draw_order[layer_first[L], layer_first[L + 1]); the last entry
    // equals the drawable count.
    for (uint32_t layer = 0; layer <= QUARN_SB_LAYER_COUNT; ++layer) header->layer_first[layer] = per_layer[layer];
    for (uint64_t i = 0; i < sb->object_count; ++i)
        if (is_drawable(sb->objects[i])) draw_order[per_layer[sb->objects[i].layer]++] = static_cast<uint32_t>(i);
    // The index is valid only while the storyboard's arrays keep the addresses and counts it was
    // built with; view_index checks both.
    return 0;
}
