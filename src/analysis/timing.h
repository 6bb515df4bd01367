// Timing in force at any moment and at every hit object (the rules are
// documented with quarn_timing_state in quarn_analysis.h).
//
// The timing points apply in the order of their times, file order among equal
// times (files almost always keep them so; otherwise an order is sorted in
// the caller's work storage). Two ways find the state at a time:
//
// - the timing walk applies the points one after the other and works a state
//   out only when asked: objects usually come in time order, so one walk
//   serves them all, and the state after a point that no object follows
//   closely is never worked out;
// - the timing index keeps the state after every point in the work storage,
//   for times in any order (a cursor, else a binary search): statistics, and
//   object timings once an object comes before the one ahead of it.
//
// Both hand out runs: the state in force over a span of time, so that a loop
// over objects asks again only when an object leaves the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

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

// The state given the points that decide it (indices into timing_points, -1
// for none): the first point and the first uninherited one in order, the
// latest point and the latest uninherited one at or before the time, and the
// latest inherited one when no uninherited point applies after it.
quarn_timing_state state_from(const timing_point* points, int64_t first, int64_t first_uninherited, int64_t latest,
                              int64_t latest_uninherited, int64_t velocity_point);

// The timing in force from `from` up to `until`, with what sliders need of
// it: beat_length / (multiplier x 100 x velocity) and tick_rate /
// (multiplier x 100 x velocity), worked out once per run rather than once per
// object.
struct timing_run {
    double from, until;
    quarn_timing_state state;
    double ms_per_pixel;
    double ticks_per_pixel;
    bool holds(double time) const { return (time >= from) & (time < until); }
};
timing_run run_of(double from, double until, const quarn_timing_state& state, const slider_rules& rules);

// The two factors of a run alone.
struct slider_factors {
    double ms_per_pixel;
    double ticks_per_pixel;
};
slider_factors slider_factors_of(const quarn_timing_state& state, const slider_rules& rules);

// The state once point `i` applies after the points that gave `state`.
void apply_point(quarn_timing_state& state, const timing_point& p, uint32_t i);

// The order in which the points apply, or null when it is file order. `area`
// must hold points_order_bytes(r.timing_count); it is used only when the
// points need sorting.
inline uint64_t points_order_bytes(uint32_t timing_count) {
    return work_area::round_up(sizeof(uint32_t) * uint64_t{timing_count});
}
const uint32_t* points_order(const record_view& r, void* area);

class timing_walk {
public:
    // `order` as points_order gives it.
    timing_walk(const record_view& r, const uint32_t* order);

    // Whether `time` lies before the run reached last (the walk cannot go back).
    bool behind(double time) const { return time < from_; }

    // Applies the points up to `time` (finite, not behind): then state()
    // is in force from from() up to until(). Out of line: inlined into the
    // object loop, it made that loop save and restore more around each run.
    [[gnu::noinline]] void advance(double time) {
        while (next_ <= time) {
            const uint32_t i = point_at(applied_);
            from_ = next_;
            apply_point(state_, points_[i], i);
            ++applied_;
            next_ = applied_ < count_ ? finite_time(points_[point_at(applied_)].time)
                                      : std::numeric_limits<double>::infinity();
        }
    }
    const quarn_timing_state& state() const { return state_; }
    double from() const { return from_; }
    double until() const { return next_; }

private:
    uint32_t point_at(uint32_t k) const { return order_ != nullptr ? order_[k] : k; }

    const timing_point* points_;
    uint32_t count_;
    const uint32_t* order_;
    uint32_t applied_ = 0;  // points applied so far, in order
    double from_ = -std::numeric_limits<double>::infinity();
    double next_;  // the time of the next point to apply (made finite), infinity after the last
    quarn_timing_state state_;  // after the points applied, carried forward as the index carries it
};

struct timing_entry {
    double time;  // of the point this entry follows (unused for entry 0)
    quarn_timing_state state;
    double ms_per_pixel;
    double ticks_per_pixel;
};

class timing_index {
public:
    static uint64_t bytes(uint32_t timing_count) {
        return points_order_bytes(timing_count) +
               work_area::round_up(sizeof(timing_entry) * (uint64_t{timing_count} + 1));
    }

    // Builds the index in `area`, which must hold bytes(r.timing_count); the
    // order of the points comes first, where points_order(r, area.rest())
    // puts it.
    void build(const record_view& r, const slider_rules& rules, work_area& area);

    // The entry in force at `time` (already finite).
    const timing_entry& at(double time) { return entries_[locate(time)]; }

    // The run of time around `time` (already finite) over which one entry is
    // in force.
    timing_run run_at(double time) {
        const uint32_t k = locate(time);
        const timing_entry& e = entries_[k];
        constexpr double forever = std::numeric_limits<double>::infinity();
        return {k > 0 ? e.time : -forever, k < count_ ? entries_[k + 1].time : forever, e.state, e.ms_per_pixel,
                e.ticks_per_pixel};
    }

    // The points in the order they apply: entry(k + 1) is the state after
    // point_in_order(k); entry(0) the state before every point.
    uint32_t size() const { return count_; }
    uint32_t point_in_order(uint32_t k) const { return order_ != nullptr ? order_[k] : k; }
    const timing_entry& entry(uint32_t k) const { return entries_[k]; }

private:
    // The index of the entry in force at `time`, from the cursor.
    uint32_t locate(double time) {
        uint32_t k = cursor_;
        if (k > 0 && entries_[k].time > time) {
            k = search(time);
        } else {
            // Mostly a few steps forward, else search.
            for (uint32_t steps = 0; k < count_ && entries_[k + 1].time <= time; ++k) {
                if (++steps == 8) {
                    k = search(time);
                    break;
                }
            }
        }
        cursor_ = k;
        return k;
    }
    uint32_t search(double time) const;

    const timing_entry* entries_ = nullptr;
    const uint32_t* order_ = nullptr;
    uint32_t count_ = 0;
    uint32_t cursor_ = 0;
};

// Ticks inside one slide of `ratio` tick distances, ceil(ratio - 1/1024) - 1
// within 0 .. 2^31 - 1 (a tick within 1/1024 of a tick distance of the end
// does not count). `ratio` is finite and not negative, so x >= -1/1024 and
// truncates to 0 or more. No branches.
inline uint32_t ticks_of(double ratio) {
    double x = ratio - 1.0 / 1024.0;
    x = x < 2147483648.0 ? x : 2147483648.0;
    const int64_t whole = static_cast<int64_t>(x);                       // x - 1 < whole <= x
    const int64_t ticks = whole + (static_cast<double>(whole) < x) - 1;  // ceil(x) - 1, at least -1
    return static_cast<uint32_t>(ticks & ~(ticks >> 63));                // -1 gives 0
}

// `a` when `choose_a`, else `b`, by bit masks: compilers turn conditional
// expressions on doubles into branches, which the kinds of objects, mixed at
// random, would make unpredictable.
inline double select(bool choose_a, double a, double b) {
    uint64_t bits_a, bits_b;
    std::memcpy(&bits_a, &a, sizeof a);
    std::memcpy(&bits_b, &b, sizeof b);
    const uint64_t mask = uint64_t{0} - uint64_t{choose_a};
    const uint64_t bits = (bits_a & mask) | (bits_b & ~mask);
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// The length that times a slider whose record is not usual: one pointing
// outside the counts (timed by its declared length, flagged), one without a
// declared length (timed by its path's length) or one beyond the length limit.
double unusual_slider_length(const record_view& r, const hit_object& object, const slider& s, void* work,
                             uint64_t work_bytes, uint32_t& flags);

// Whether a slider record gives its length as it is: above 0, within the
// limit, its indices within the counts.
inline bool usual_slider(const record_view& r, const slider& s) {
    return (s.length > 0) & (s.length <= length_limit) & slider_ranges_within(r, s);
}

// The slider fields of an object's timing, given its length and run.
inline void time_slider(double time, double length, int32_t repeat_count, double ms_per_pixel,
                        double ticks_per_pixel, quarn_object_timing& out) {
    const int32_t slides = repeat_count > 1 ? repeat_count : 1;
    const double duration = length * ms_per_pixel;
    out.end_time = time + static_cast<double>(slides) * duration;
    out.slide_duration = duration;
    out.slide_length = length;
    out.slides = slides;
    out.tick_count = ticks_of(length * ticks_per_pixel);
}

// What an object's kind adds to its timing once `out` holds it as a circle
// (the state, end_time its finite time, the rest zero): a slider's fields
// from the factors of its run, a spinner's or hold's end. `difficulty`:
// QUARN_TIMING_DIFFICULTY_REPLACED when the slider rules were replaced, else
// 0; `all_usual`: every slider record is known to be usual (survey_sliders).
// `work` serves the path of a slider without a declared length.
inline void time_kind(const record_view& r, const hit_object& object, object_kind kind,
                      const slider_factors& factors, uint32_t difficulty, bool all_usual, void* work,
                      uint64_t work_bytes, quarn_object_timing& out) {
    switch (kind) {
        case object_kind::slider: {
            if (static_cast<uint32_t>(object.slider_index) >= r.slider_count) {  // negative ones too
                out.flags |= QUARN_TIMING_BAD_SLIDER;
                return;
            }
            const slider& s = r.sliders[object.slider_index];
            out.flags |= difficulty;
            double length = s.length;
            if (!all_usual && !usual_slider(r, s)) [[unlikely]]
                length = unusual_slider_length(r, object, s, work, work_bytes, out.flags);
            time_slider(out.end_time, length, s.repeat_count, factors.ms_per_pixel, factors.ticks_per_pixel, out);
            return;
        }
        case object_kind::spinner:
        case object_kind::hold: {
            const double end = finite_time(object.end_time);
            if (end > out.end_time) out.end_time = end;
            return;
        }
        case object_kind::circle:
        case object_kind::none:
            return;
    }
}

// The timing of one object at `time` (its finite time), given the run it
// falls into.
inline void time_object(const record_view& r, const hit_object& object, double time, const timing_run& run,
                        const slider_rules& rules, void* work, uint64_t work_bytes, quarn_object_timing& out) {
    static_assert(offsetof(quarn_object_timing, flags) == offsetof(quarn_timing_state, flags));
    std::memcpy(&out, &run.state, sizeof run.state);  // the object's timing begins with the state
    out.end_time = time;
    out.slide_duration = 0;
    out.slide_length = 0;
    out.slides = 0;
    out.tick_count = 0;
    const uint32_t difficulty = rules.replaced ? QUARN_TIMING_DIFFICULTY_REPLACED : 0u;
    time_kind(r, object, kind_of(object.type), {run.ms_per_pixel, run.ticks_per_pixel}, difficulty, false, work,
              work_bytes, out);
}

// What a look at every slider record tells: whether all of them are usual
// (then no object needs the check again) and the work bytes that
// unusual_slider_length needs for the record's sliders.
struct slider_survey {
    bool all_usual;
    uint64_t scratch_bytes;
};
slider_survey survey_sliders(const record_view& r);
inline uint64_t object_scratch_bytes(const record_view& r) { return survey_sliders(r).scratch_bytes; }

// Work bytes of quarn_object_timings: the index (only objects out of time
// order use it) and what unusual sliders need.
inline uint64_t object_timings_work_bytes(const record_view& r, const slider_survey& survey) {
    return timing_index::bytes(r.timing_count) + survey.scratch_bytes;
}
uint64_t object_timings_work_bytes(const record_view& r);

}  // namespace quarn::analysis
