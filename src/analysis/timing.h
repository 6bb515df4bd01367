// Timing in force at any moment and at every hit object (the rules are
// documented with quarn_timing_state in quarn_analysis.h).
//
// The timing points are put in the order in which they apply (time, then file
// position) in the caller's work storage, together with the state in force
// after each of them; objects, usually in time order themselves, then find
// their state with a cursor that moves forward and falls back to a binary
// search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "analysis/record_view.h"
#include "analysis/slider_path.h"

namespace quarn::analysis {

struct timing_entry {
    double time;  // of the point this entry follows (unused for entry 0)
    quarn_timing_state state;
};

class timing_index {
public:
    static uint64_t bytes(uint32_t timing_count) {
        return work_area::round_up(sizeof(timing_entry) * (uint64_t{timing_count} + 1)) +
               work_area::round_up(sizeof(uint32_t) * uint64_t{timing_count});
    }

    // Builds the index in `area`, which must hold bytes(r.timing_count).
    void build(const record_view& r, work_area& area);

    // The state at `time` (already finite).
    const quarn_timing_state& at(double time) {
        uint32_t k = cursor_;
        if (k > 0 && entries_[k].time > time) {
            k = search(time);
        } else {
            // Objects mostly come in time order: a few steps forward, else search.
            for (uint32_t steps = 0; k < count_ && entries_[k + 1].time <= time; ++k) {
                if (++steps == 8) {
                    k = search(time);
                    break;
                }
            }
        }
        cursor_ = k;
        return entries_[k].state;
    }

    // The points in the order they apply: entry(k + 1) is the state after
    // point_in_order(k); entry(0) the state before every point.
    uint32_t size() const { return count_; }
    uint32_t point_in_order(uint32_t k) const { return order_[k]; }
    const timing_entry& entry(uint32_t k) const { return entries_[k]; }

private:
    uint32_t search(double time) const;

    const timing_entry* entries_ = nullptr;
    const uint32_t* order_ = nullptr;
    uint32_t count_ = 0;
    uint32_t cursor_ = 0;
};

// The state given the points that decide it (indices into timing_points, -1
// for none): the first point and the first uninherited one in order, the
// latest point and the latest uninherited one at or before the time, and the
// latest inherited one when no uninherited point applies after it.
quarn_timing_state state_from(const timing_point* points, int64_t first, int64_t first_uninherited, int64_t latest,
                              int64_t latest_uninherited, int64_t velocity_point);

// The record's slider_multiplier and slider_tick_rate as sliders use them.
struct slider_rules {
    double multiplier;
    double tick_rate;
    bool replaced;
};
slider_rules slider_rules_of(const beatmap& map);

// The length of a slider's path at the default tolerance, for a slider
// without a declared length.
double curve_length_of(const record_view& r, const hit_object& object, const slider& s, void* work,
                       uint64_t work_bytes);

// Ticks inside one slide of `ratio` tick distances; one within 1/1024 of a
// tick distance of the end does not count.
inline uint32_t ticks_of(double ratio) {
    const double x = ratio - 1.0 / 1024.0;
    if (!(x > 0)) return 0;
    if (x > 2147483647.0) return 2147483647u;
    int64_t whole = static_cast<int64_t>(x);      // x - 1 < whole <= x
    if (static_cast<double>(whole) < x) ++whole;  // ceil(x)
    return static_cast<uint32_t>(whole - 1);
}

// The timing of one object, given the state in force at its time. `work`
// serves the path of a slider without a declared length. Inline: it runs
// once per object in the timing and statistics passes.
inline void time_object(const record_view& r, const hit_object& object, const quarn_timing_state& state,
                        const slider_rules& rules, void* work, uint64_t work_bytes, quarn_object_timing& out) {
    static_assert(offsetof(quarn_object_timing, flags) == offsetof(quarn_timing_state, flags));
    std::memcpy(&out, &state, sizeof state);  // the object's timing begins with the state
    const double time = finite_time(object.time);
    out.end_time = time;
    out.slide_duration = 0;
    out.slide_length = 0;
    out.slides = 0;
    out.tick_count = 0;

    switch (kind_of(object.type)) {
        case object_kind::slider: {
            const slider* s = nullptr;
            const slider_check check = check_slider(r, object, s);
            if (check == slider_check::no_record) {
                out.flags |= QUARN_TIMING_BAD_SLIDER;
                return;
            }
            bool clamped = false;
            double length = declared_length_of(s->length, clamped);
            if (check == slider_check::outside) {
                out.flags |= QUARN_TIMING_BAD_SLIDER;  // its declared length still times it
            } else if (length <= 0) {
                out.flags |= QUARN_TIMING_CURVE_LENGTH;
                length = curve_length_of(r, object, *s, work, work_bytes);
            }
            if (rules.replaced) out.flags |= QUARN_TIMING_DIFFICULTY_REPLACED;
            const int32_t slides = s->repeat_count > 1 ? s->repeat_count : 1;
            const double pixels_per_beat = rules.multiplier * 100.0 * state.velocity;
            const double duration = length / pixels_per_beat * state.beat_length;
            out.slides = slides;
            out.slide_length = length;
            out.slide_duration = duration;
            out.end_time = time + static_cast<double>(slides) * duration;
            out.tick_count = ticks_of(length * rules.tick_rate / pixels_per_beat);
            return;
        }
        case object_kind::spinner:
        case object_kind::hold: {
            const double end = finite_time(object.end_time);
            if (end > time) out.end_time = end;
            return;
        }
        case object_kind::circle:
        case object_kind::none:
            return;
    }
}

// Work bytes that time_object needs for the record's sliders.
uint64_t object_scratch_bytes(const record_view& r);

}  // namespace quarn::analysis
