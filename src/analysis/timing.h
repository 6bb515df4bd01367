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

// The record's slider_multiplier and slider_tick_rate as sliders use them.
struct slider_rules {
    double multiplier;
    double tick_rate;
    bool replaced;
};
slider_rules slider_rules_of(const beatmap& map);

struct timing_entry {
    double time;  // of the point this entry follows (unused for entry 0)
    quarn_timing_state state;
    // What sliders need of the state, worked out once per point rather than
    // once per object: beat_length / (multiplier x 100 x velocity) and
    // tick_rate / (multiplier x 100 x velocity).
    double ms_per_pixel;
    double ticks_per_pixel;
};

class timing_index {
public:
    static uint64_t bytes(uint32_t timing_count) {
        return work_area::round_up(sizeof(timing_entry) * (uint64_t{timing_count} + 1)) +
               work_area::round_up(sizeof(uint32_t) * uint64_t{timing_count});
    }

    // Builds the index in `area`, which must hold bytes(r.timing_count).
    void build(const record_view& r, const slider_rules& rules, work_area& area);

    // The entry in force at `time` (already finite).
    const timing_entry& at(double time) {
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
        return entries_[k];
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

// Ticks inside one slide of `ratio` tick distances, ceil(ratio - 1/1024) - 1
// within 0 .. 2^31 - 1 (a tick within 1/1024 of a tick distance of the end
// does not count), without branches.
inline uint32_t ticks_of(double ratio) {
    double x = ratio - 1.0 / 1024.0;
    x = x > 0 ? x : 0.0;
    x = x < 2147483648.0 ? x : 2147483648.0;
    int64_t whole = static_cast<int64_t>(x);  // x - 1 < whole <= x
    whole += static_cast<double>(whole) < x;  // ceil(x)
    return whole > 0 ? static_cast<uint32_t>(whole - 1) : 0u;
}

// What time_object does for the rare sliders: one whose record points outside
// the counts (timed by its declared length, flagged), one without a declared
// length (timed by its path's length) or one beyond the length limit.
double unusual_slider_length(const record_view& r, const hit_object& object, const slider& s, void* work,
                             uint64_t work_bytes, uint32_t& flags);

// The timing of one object, given the state in force at its time. `work`
// serves the path of a slider without a declared length. Inline, and without
// branches on the object's kind, which changes unpredictably from object to
// object: every object goes through the slider formulas, with a slider of
// length 0 and no slides when it is none.
inline void time_object(const record_view& r, const hit_object& object, const timing_entry& entry,
                        const slider_rules& rules, void* work, uint64_t work_bytes, quarn_object_timing& out) {
    const quarn_timing_state& state = entry.state;
    static_assert(offsetof(quarn_object_timing, flags) == offsetof(quarn_timing_state, flags));
    std::memcpy(&out, &state, sizeof state);  // the object's timing begins with the state
    const double time = finite_time(object.time);
    const uint32_t type = object.type;
    const bool slider_kind = (type & (QUARN_HIT_CIRCLE | QUARN_HIT_SLIDER)) == QUARN_HIT_SLIDER;
    const bool ends_later = ((type & (QUARN_HIT_CIRCLE | QUARN_HIT_SLIDER)) == 0) &
                            ((type & (QUARN_HIT_SPINNER | QUARN_HIT_HOLD)) != 0);
    const bool linked = slider_kind & (static_cast<uint32_t>(object.slider_index) < r.slider_count);
    static constexpr slider no_slider{};
    const slider& s = linked ? r.sliders[object.slider_index] : no_slider;

    uint32_t flags = state.flags;
    double length = s.length;
    // Bitwise rather than short-circuit operators: no branch on the kind.
    const bool usual = (length > 0) & (length <= length_limit) & slider_ranges_within(r, s);
    if (linked & !usual) [[unlikely]]
        length = unusual_slider_length(r, object, s, work, work_bytes, flags);
    flags |= (slider_kind & !linked) ? QUARN_TIMING_BAD_SLIDER : 0u;
    flags |= (linked & rules.replaced) ? QUARN_TIMING_DIFFICULTY_REPLACED : 0u;

    const int32_t slides = linked ? (s.repeat_count > 1 ? s.repeat_count : 1) : 0;
    const double duration = length * entry.ms_per_pixel;
    const double end = finite_time(object.end_time);
    double end_time = linked ? time + static_cast<double>(slides) * duration : time;
    end_time = (ends_later & (end > time)) ? end : end_time;

    out.flags = flags;
    out.end_time = end_time;
    out.slide_duration = duration;
    out.slide_length = length;
    out.slides = slides;
    out.tick_count = ticks_of(length * entry.ticks_per_pixel);
}

// Work bytes that time_object needs for the record's sliders.
uint64_t object_scratch_bytes(const record_view& r);

}  // namespace quarn::analysis
