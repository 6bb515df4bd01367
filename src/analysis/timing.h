// Timing in force at any moment and at every hit object (the rules are
// documented with quarn_timing_state in quarn_analysis.h).
//
// The timing points are put in the order in which they apply (time, then file
// position) in the caller's work storage, together with the state in force
// after each of them; objects, usually in time order themselves, then find
// their state with a cursor that moves forward and falls back to a binary
// search.
#pragma once

#include <cstdint>

#include "analysis/record_view.h"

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
    const quarn_timing_state& at(double time);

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

// The timing of one object, given the state in force at its time. `work`
// serves the path of a slider without a declared length.
void time_object(const record_view& r, const hit_object& object, const quarn_timing_state& state,
                 const slider_rules& rules, void* work, uint64_t work_bytes, quarn_object_timing& out);

// Work bytes that time_object needs for the record's sliders.
uint64_t object_scratch_bytes(const record_view& r);

}  // namespace quarn::analysis
