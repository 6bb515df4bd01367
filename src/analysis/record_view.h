// What the timing, path and statistics functions share: checked views of the
// caller's record, the rules that turn hostile numbers into finite ones, the
// carving of the caller's work storage, and an in-place sort.
//
// The record's count words are trusted to describe its storage; every index
// stored inside an element is checked against them before it is followed.
// All floating-point work is plain IEEE arithmetic and sqrt (these sources are
// compiled without contraction), so every target computes the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn_analysis.h"

namespace quarn::analysis {

constexpr int32_t ok = 0;
constexpr uint64_t max_result = 0x7FFFFFFF;  // counts and sizes are returned as int32_t

// Times are limited to +-2^42 ms (139 years) and NaN counts as 0, so that sums
// of times and durations stay finite and exact to well below a millisecond.
constexpr double time_limit = 4398046511104.0;  // 2^42
inline double finite_time(double t) {
    if (!(t == t)) return 0.0;
    if (t > time_limit) return time_limit;
    if (t < -time_limit) return -time_limit;
    return t;
}

// The parser's clamps of the two difficulty values that sliders use; NaN
// gives the format's usual values. `replaced` is set when the value changed.
inline double slider_multiplier_of(double v, bool& replaced) {
    if (!(v == v)) {
        replaced = true;
        return 1.4;
    }
    if (v < 0.4) {
        replaced = true;
        return 0.4;
    }
    if (v > 3.6) {
        replaced = true;
        return 3.6;
    }
    return v;
}
inline double slider_tick_rate_of(double v, bool& replaced) {
    if (!(v == v)) {
        replaced = true;
        return 1.0;
    }
    if (v < 0.5) {
        replaced = true;
        return 0.5;
    }
    if (v > 8.0) {
        replaced = true;
        return 8.0;
    }
    return v;
}

// Kinds in the parser's order of classification.
enum class object_kind : uint8_t { circle, slider, spinner, hold, none };
inline object_kind kind_of(uint32_t type) {
    if (type & QUARN_HIT_CIRCLE) return object_kind::circle;
    if (type & QUARN_HIT_SLIDER) return object_kind::slider;
    if (type & QUARN_HIT_SPINNER) return object_kind::spinner;
    if (type & QUARN_HIT_HOLD) return object_kind::hold;
    return object_kind::none;
}

// The arrays of a record as (pointer, count) pairs. A count above INT32_MAX is
// refused (results are int32_t), as is a non-zero count with a null pointer.
struct record_view {
    const timing_point* timing = nullptr;
    uint32_t timing_count = 0;
    const hit_object* objects = nullptr;
    uint32_t object_count = 0;
    const slider* sliders = nullptr;
    uint32_t slider_count = 0;
    const slider_segment* segments = nullptr;
    uint32_t segment_count = 0;
    const control_point* points = nullptr;
    uint32_t point_count = 0;
    const break_period* breaks = nullptr;
    uint32_t break_count = 0;
};

// Fills `view` from `map`; returns ok or an error code.
int32_t view_record(const beatmap* map, record_view& view);

// The slider record of an object, when its index and every index inside the
// slider stay within the counts.
enum class slider_check { ok, no_record, outside };
inline bool slider_ranges_within(const record_view& r, const slider& s) {
    if (uint64_t{s.first_point} + s.point_count > r.point_count) return false;
    if (uint64_t{s.first_segment} + s.segment_count > r.segment_count) return false;
    for (uint32_t k = 0; k < s.segment_count; ++k) {
        const slider_segment& g = r.segments[uint64_t{s.first_segment} + k];
        if (uint64_t{g.first_point} + g.point_count > s.point_count) return false;
    }
    return true;
}
inline slider_check check_slider(const record_view& r, const hit_object& object, const slider*& out) {
    if (object.slider_index < 0 || static_cast<uint32_t>(object.slider_index) >= r.slider_count)
        return slider_check::no_record;
    out = &r.sliders[object.slider_index];
    return slider_ranges_within(r, *out) ? slider_check::ok : slider_check::outside;
}

// ---- work storage ---------------------------------------------------------------

// Hands out consecutive, 8-byte aligned pieces of the caller's work storage.
class work_area {
public:
    work_area(void* base, uint64_t bytes) : base_(static_cast<uint8_t*>(base)), bytes_(bytes) {}
    static constexpr uint64_t round_up(uint64_t n) { return (n + 7) & ~uint64_t{7}; }
    // Null when fewer than `n` bytes are left (callers size the storage first).
    void* take(uint64_t n) {
        n = round_up(n);
        if (n > bytes_ - used_) return nullptr;
        void* p = base_ + used_;
        used_ += n;
        return p;
    }
    uint64_t left() const { return bytes_ - used_; }
    void* rest() const { return base_ + used_; }

private:
    uint8_t* base_;
    uint64_t bytes_;
    uint64_t used_ = 0;
};

// Checks a caller's work arguments against a need; ok or an error code.
inline int32_t check_work(const void* work, uint32_t work_bytes, uint64_t need) {
    if (need == 0) return ok;
    if (work == nullptr || work_bytes < need) return QUARN_ANALYSIS_ERROR_WORK;
    if (reinterpret_cast<uintptr_t>(work) % 8 != 0) return QUARN_ANALYSIS_ERROR_WORK;
    return ok;
}

// ---- sorting ----------------------------------------------------------------------

// Heapsort of `n` items by `less`, which must be a strict total order (callers
// break ties by index, so the result is unique and needs no stability). In
// place, O(n log n) in the worst case, no allocation.
template <typename T, typename Less>
void heap_sort(T* items, uint32_t n, Less less) {
    auto sift_down = [&](uint32_t root, uint32_t end) {
        for (;;) {
            uint64_t child = 2 * uint64_t{root} + 1;
            if (child >= end) return;
            if (child + 1 < end && less(items[child], items[child + 1])) ++child;
            if (!less(items[root], items[child])) return;
            const T t = items[root];
            items[root] = items[child];
            items[child] = t;
            root = static_cast<uint32_t>(child);
        }
    };
    if (n < 2) return;
    for (uint32_t i = n / 2; i-- > 0;) sift_down(i, n);
    for (uint32_t end = n - 1; end > 0; --end) {
        const T t = items[0];
        items[0] = items[end];
        items[end] = t;
        sift_down(0, end);
    }
}

}  // namespace quarn::analysis
