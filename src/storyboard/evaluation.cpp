// The state of objects at a time (see "Evaluation" in
// include/quarn_storyboard.h): per property, the command in force, found by
// binary search in each of the object's sources (its own commands and one
// per loop) and picked across them by start time.
#include <algorithm>
#include <cmath>

#include "quarn_storyboard.h"
#include "storyboard/easing.h"
#include "storyboard/index.h"

namespace quarn::storyboard {

namespace {

// The command in force of one track, or, before any has started, the one
// whose start values hold.
struct in_force {
    // Stays null only when none of the object's sources has a command on the track; state() then
    // leaves that property at its default.
    const quarn_sb_command* command = nullptr;
    double shift = 0;      // added to the command's times: its loop iteration's start, or 0
    double start = 0;      // absolute start time
    uint32_t order = 0;    // command index: of two starting together, the later in the file wins
    // False marks the fallback from before anything started: values_at then gives the command's
    // start values whatever the time.
    bool started = false;
};

// Answers state queries for one storyboard through its index view. It holds both by reference
// without owning them, so they must outlive it.
class evaluator {
public:
    evaluator(const quarn_storyboard& sb, const index_view& view) : sb_(sb), view_(view) {}

    void state(uint32_t object, double time, uint32_t board, quarn_sb_state& out) const;

private:
    // The number of entries of a run whose command starts at or before `local`.
    uint32_t started(const uint32_t* run, uint32_t n, double local) const {
        // Upper bound over a run kept in start-time order: with starts 0, 5, 5, 9 and local 5 it
        // returns 3, counting both commands that start at 5.
        uint32_t low = 0, high = n;
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (sb_.commands[run[mid]].start_time <= local)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    // The loop iteration running, or last run, at `time` (0 before the first).
    static double iteration(const index_source& s, double time) {
        // Time measured from the first iteration's start. With base 100, body_start 10,
        // body_length 20 and 3 iterations, time 155 gives into 45 and iteration floor(45 / 20) =
        // 2; time 200 gives 4, capped at the last, 2.
        const double into = time - s.base - s.body_start;
        const double last = static_cast<double>(s.iterations) - 1.0;
        // Covers times before the loop and a NaN difference.
        if (!(into > 0)) return 0.0;
        // A body of zero, negative or NaN length puts every iteration at the same moment, so the
        // last one counts.
        if (!(s.body_length > 0)) return last;
        return std::min(std::floor(into / s.body_length), last);
    }

    in_force find(const object_sources& o, track t, double time) const;
    bool holds(const object_sources& o, track t, double time) const;

    const quarn_storyboard& sb_;
    const index_view& view_;
};

// Builds two candidates over all sources: the latest started command, and the earliest-starting
// one as a fallback for times before any command.
in_force evaluator::find(const object_sources& o, track t, double time) const {
    in_force best;
    in_force first;
    for (uint32_t s = 0; s < o.count; ++s) {
        const index_source& src = view_.sources[o.first + s];
        const uint32_t n = src.count[t];
        if (n == 0) continue;
        const uint32_t* run = view_.entries + src.first[t];

        // Before anything started: the earliest start (in a loop, its first
        // iteration's), the last written of those starting then.
        uint32_t k0 = 0;
        // run[0] has the earliest start; the while loop moves k0 to the last entry of the run that
        // shares that start.
        const double s0 = sb_.commands[run[0]].start_time;
        while (k0 + 1 < n && sb_.commands[run[k0 + 1]].start_time == s0) ++k0;
        // Loop command times are relative to the iteration: the first iteration is shifted by
        // src.base alone.
        const double first_start = src.base + s0;
        if (first.command == nullptr || first_start < first.start ||
            (first_start == first.start && run[k0] > first.order))
            first = {&sb_.commands[run[k0]], src.base, first_start, run[k0], false};

        double shift = 0;
        uint32_t k = 0;
        // Plain sources keep shift 0 and compare command times directly with time.
        if (!src.is_loop) {
            k = started(run, n, time);
        } else {
            double i = iteration(src, time);
            // For example, base 100, body_length 20 and iteration 2 give shift 140, so commands
            // are searched at time - 140.
            shift = src.base + i * src.body_length;
            k = started(run, n, time - shift);
            // Without this, a track whose commands start late in the body would report nothing
            // from this loop between iterations, although iteration i - 1 ended with its commands
            // applied.
            if (k == 0 && i >= 1) {
                // This track's commands of iteration i start later in its
                // body: the last of iteration i - 1 is the latest started.
                i -= 1.0;
                shift = src.base + i * src.body_length;
                k = n;
            }
        }
        // This source can still have supplied the fallback above.
        if (k == 0) continue;
        const uint32_t index = run[k - 1];
        const double start = shift + sb_.commands[index].start_time;
        // Across sources the latest absolute start wins; an equal start goes to the higher command
        // index.
        if (!best.started || start > best.start || (start == best.start && index > best.order))
            best = {&sb_.commands[index], shift, start, index, true};
    }
    // When nothing has started anywhere, first supplies start values; when no source has commands,
    // its command is null.
    return best.started ? best : first;
}

// True while some started command of the track is still running or has zero length, so an instant
// command holds from its start on.
bool evaluator::holds(const object_sources& o, track t, double time) const {
    auto any_running = [&](const uint32_t* run, uint32_t n, double local) {
        const uint32_t k = started(run, n, local);
        for (uint32_t j = 0; j < k; ++j) {
            const quarn_sb_command& c = sb_.commands[run[j]];
            // end_time == start_time: a zero-length command keeps holding once it has started.
            if (c.end_time >= local || c.end_time == c.start_time) return true;
        }
        return false;
    };
    for (uint32_t s = 0; s < o.count; ++s) {
        const index_source& src = view_.sources[o.first + s];
        const uint32_t n = src.count[t];
        if (n == 0) continue;
        const uint32_t* run = view_.entries + src.first[t];
        if (!src.is_loop) {
            if (any_running(run, n, time)) return true;
            continue;
        }
        const double i = iteration(src, time);
        if (any_running(run, n, time - (src.base + i * src.body_length))) return true;
        // A command of the previous iteration can run past the boundary into the current one, so
        // that iteration is checked too.
        if (i >= 1 && any_running(run, n, time - (src.base + (i - 1.0) * src.body_length))) return true;
    }
    return false;
}

// The values of the command in force at `time`.
void values_at(const in_force& f, double time, double out[3]) {
    // Before the start, or for the fallback, start values; from end_time on, end values; otherwise
    // interpolated. With values 0 to 100 over times 0..10, local 2.5 and easing 0, progress 0.25
    // gives 25.
    const quarn_sb_command& c = *f.command;
    const double local = time - f.shift;
    if (!f.started || local < c.start_time) {
        for (int i = 0; i < 3; ++i) out[i] = c.start_values[i];
    } else if (local >= c.end_time) {
        for (int i = 0; i < 3; ++i) out[i] = c.end_values[i];
    } else {
        // Reached only with start_time <= local < end_time, so the divisor is positive.
        const double e = ease(c.easing, (local - c.start_time) / (c.end_time - c.start_time));
        for (int i = 0; i < 3; ++i) out[i] = c.start_values[i] + (c.end_values[i] - c.start_values[i]) * e;
    }
}

// NaN fails both compares and comes back unchanged.
double clamp(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

// With frame_delay 50, frame_count 4 and elapsed 275, frame is 5: looping shows 5 - 4 = 1, a
// loop-once animation stops at 3.
uint32_t animation_frame(const quarn_sb_object& o, double time) {
    if (o.kind != QUARN_SB_ANIMATION || o.frame_count == 0) return 0;
    const double elapsed = time - o.start_time;
    // Not yet started, NaN elapsed time or a delay that is not positive all show frame 0.
    if (!(elapsed > 0) || !(o.frame_delay > 0)) return 0;
    const double frame = std::floor(elapsed / o.frame_delay);
    const double count = static_cast<double>(o.frame_count);
    const double shown = o.loop_type == QUARN_SB_LOOP_ONCE ? std::min(frame, count - 1.0)
                                                           : frame - std::floor(frame / count) * count;
    return static_cast<uint32_t>(clamp(shown, 0.0, count - 1.0));
}

// Starts from the object's position with scale 1, opacity 1 and white colour, then overrides each
// property that has a command in force.
void evaluator::state(uint32_t object, double time, uint32_t board, quarn_sb_state& out) const {
    const quarn_sb_object& o = sb_.objects[object];
    const object_sources& sources = view_.objects[object];
    out = quarn_sb_state{};
    out.object = object;
    out.board = board;
    out.layer = o.layer;
    out.origin = o.origin;
    out.kind = o.kind;
    out.x = o.x;
    out.y = o.y;
    out.scale_x = out.scale_y = 1.0;
    out.opacity = 1.0;
    out.red = out.green = out.blue = 255.0;

    double v[3];
    if (const in_force f = find(sources, track_x, time); f.command != nullptr) {
        values_at(f, time, v);
        out.x = v[0];
    }
    if (const in_force f = find(sources, track_y, time); f.command != nullptr) {
        values_at(f, time, v);
        // Move writes x and y to the y track as its second value; MoveY has only one value.
        out.y = f.command->type == QUARN_SB_MOVE ? v[1] : v[0];
    }
    if (const in_force f = find(sources, track_scale, time); f.command != nullptr) {
        values_at(f, time, v);
        out.scale_x = v[0];
        // Scale is uniform and gives one value for both axes; vector scale gives two.
        out.scale_y = f.command->type == QUARN_SB_SCALE ? v[0] : v[1];
    }
    if (const in_force f = find(sources, track_rotation, time); f.command != nullptr) {
        values_at(f, time, v);
        out.rotation = v[0];
    }
    if (const in_force f = find(sources, track_colour, time); f.command != nullptr) {
        values_at(f, time, v);
        out.red = clamp(v[0], 0.0, 255.0);
        out.green = clamp(v[1], 0.0, 255.0);
        out.blue = clamp(v[2], 0.0, 255.0);
    }
    if (const in_force f = find(sources, track_opacity, time); f.command != nullptr) {
        values_at(f, time, v);
        out.opacity = clamp(v[0], 0.0, 1.0);
    }
    // Flips and additive blending come from running commands, not from the last command in force.
    if (holds(sources, track_flip_h, time)) out.flags |= QUARN_SB_STATE_FLIP_H;
    if (holds(sources, track_flip_v, time)) out.flags |= QUARN_SB_STATE_FLIP_V;
    if (holds(sources, track_additive, time)) out.flags |= QUARN_SB_STATE_ADDITIVE;

    // The same test as active_at, which the frame listing uses to pick objects.
    const bool active = !(o.flags & QUARN_SB_OBJECT_NO_LIFETIME) && o.start_time <= time && time <= o.end_time;
    if (active) {
        out.flags |= QUARN_SB_STATE_ACTIVE;
        if (out.opacity > 0 && out.scale_x != 0 && out.scale_y != 0) out.flags |= QUARN_SB_STATE_VISIBLE;
    }
    // The animation frame is filled in even for inactive objects.
    out.frame = animation_frame(o, time);
}

bool active_at(const quarn_sb_object& o, double time) {
    return !(o.flags & QUARN_SB_OBJECT_NO_LIFETIME) && o.start_time <= time && time <= o.end_time;
}

// A NaN time is evaluated as time 0.
double usable_time(double time) { return std::isnan(time) ? 0.0 : time; }

}  // namespace

}  // namespace quarn::storyboard

using namespace quarn::storyboard;

// Checks the output, then the index, then the object number; board is always 0 here.
extern "C" int32_t quarn_storyboard_state_at(const quarn_storyboard* sb, const void* index, uint32_t object,
                                             double time, quarn_sb_state* out) {
    if (out == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    index_view view;
    if (const int32_t status = view_index(sb, index, view); status != 0) return status;
    if (object >= sb->object_count) return QUARN_ANALYSIS_ERROR_INDEX;
    evaluator(*sb, view).state(object, usable_time(time), 0, *out);
    return 0;
}

// Returns the count of active objects even beyond capacity; only the first capacity states are
// written, so a caller can retry with a larger buffer.
extern "C" int64_t quarn_storyboard_frame(const quarn_storyboard* const* boards, const void* const* indexes,
                                          uint32_t board_count, double time, quarn_sb_state* states,
                                          uint64_t capacity) {
    if ((board_count != 0 && (boards == nullptr || indexes == nullptr)) || (states == nullptr && capacity != 0))
        return QUARN_ANALYSIS_ERROR_NULL;
    // Every index is validated before any state is written, so a failure leaves states untouched.
    for (uint32_t b = 0; b < board_count; ++b) {
        index_view view;
        if (const int32_t status = view_index(boards[b], indexes[b], view); status != 0) return status;
    }
    time = usable_time(time);
    uint64_t count = 0;
    // Layers are the outer loop, so all boards' objects of one layer come before the next layer.
    for (uint32_t layer = 0; layer < QUARN_SB_LAYER_COUNT; ++layer) {
        for (uint32_t b = 0; b < board_count; ++b) {
            const quarn_storyboard& sb = *boards[b];
            index_view view;
            // The status is ignored because the first pass already checked this board.
            view_index(&sb, indexes[b], view);
            const evaluator e(sb, view);
            // The objects of a layer are the slice layer_first[layer]..layer_first[layer + 1] of
            // draw_order.
            for (uint32_t k = view.header->layer_first[layer]; k < view.header->layer_first[layer + 1]; ++k) {
                const uint32_t object = view.draw_order[k];
                if (!active_at(sb.objects[object], time)) continue;
                if (count < capacity) e.state(object, time, b, states[count]);
                ++count;
            }
        }
    }
    return static_cast<int64_t>(count);
}

extern "C" double quarn_storyboard_ease(uint32_t easing, double p) { return ease(easing, p); }

// Puts the frame number in decimal before the extension: "sprites/a.png" with frame 12 gives
// "sprites/a12.png". Output is cut at capacity and has no terminator.
extern "C" int64_t quarn_storyboard_frame_path(const quarn_sb_object* object, uint32_t frame, uint8_t* out,
                                               uint64_t capacity) {
    if (object == nullptr || (out == nullptr && capacity != 0) ||
        (object->path.data == nullptr && object->path.length != 0))
        return QUARN_ANALYSIS_ERROR_NULL;
    const uint8_t* path = object->path.data;
    const uint64_t length = object->path.length;
    // The extension's '.': the last one after the last directory separator.
    uint64_t dot = length;
    // A '.' only before the last separator is a folder name, not an extension: "dir.x/a" with
    // frame 3 gives "dir.x/a3".
    for (uint64_t i = length; i > 0; --i) {
        const uint8_t c = path[i - 1];
        if (c == '/' || c == '\\') break;
        if (c == '.') {
            dot = i - 1;
            break;
        }
    }
    // Ten digits hold any uint32_t; they are collected lowest first and written back in reverse.
    char digits[10];
    uint32_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + frame % 10);
        frame /= 10;
    } while (frame != 0);
    const uint64_t total = length + n;
    uint64_t w = 0;
    auto put = [&](uint8_t c) {
        if (w < capacity) out[w] = c;
        ++w;
    };
    for (uint64_t i = 0; i < dot; ++i) put(path[i]);
    while (n > 0) put(static_cast<uint8_t>(digits[--n]));
    for (uint64_t i = dot; i < length; ++i) put(path[i]);
    // The full length is returned even when capacity cut the output short.
    return static_cast<int64_t>(total);
}
