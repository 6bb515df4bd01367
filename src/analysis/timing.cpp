// Timing at any moment and at every hit object, and slider timing.
#include "analysis/timing.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "analysis/slider_path.h"

namespace quarn::analysis {
namespace {

constexpr double default_beat_length = 1000.0;
constexpr double min_beat_length = 1.0 / 1048576.0;  // 2^-20
constexpr double max_beat_length = 2147483648.0;     // 2^31

double beat_length_of(double b, uint32_t& flags) {
    if (!(b > 0) || b == std::numeric_limits<double>::infinity()) {
        flags |= QUARN_TIMING_BEAT_LENGTH_REPLACED;
        return default_beat_length;
    }
    if (b < min_beat_length) {
        flags |= QUARN_TIMING_BEAT_LENGTH_REPLACED;
        return min_beat_length;
    }
    if (b > max_beat_length) {
        flags |= QUARN_TIMING_BEAT_LENGTH_REPLACED;
        return max_beat_length;
    }
    return b;
}

double velocity_of(double b, uint32_t& flags) {
    if (!(b < 0)) {  // NaN, zero or positive
        flags |= QUARN_TIMING_VELOCITY_REPLACED;
        return 1.0;
    }
    const double v = -100.0 / b;
    if (v < 0.1) return 0.1;
    if (v > 10.0) return 10.0;
    return v;
}

}  // namespace

quarn_timing_state state_from(const timing_point* points, int64_t first, int64_t first_uninherited, int64_t latest,
                              int64_t latest_uninherited, int64_t velocity_point) {
    quarn_timing_state s{};
    int64_t beat_point = latest_uninherited;
    if (beat_point < 0) {
        beat_point = first_uninherited;
        s.flags |= beat_point < 0 ? QUARN_TIMING_NO_UNINHERITED : QUARN_TIMING_BEFORE_FIRST_UNINHERITED;
    }
    if (beat_point >= 0) {
        s.beat_length = beat_length_of(points[beat_point].beat_length, s.flags);
        s.meter = points[beat_point].meter;
    } else {
        s.beat_length = default_beat_length;
        s.meter = 4;
    }
    s.uninherited_point = static_cast<int32_t>(beat_point);

    s.velocity = velocity_point >= 0 ? velocity_of(points[velocity_point].beat_length, s.flags) : 1.0;
    s.inherited_point = static_cast<int32_t>(velocity_point);

    int64_t sample_point = latest;
    if (sample_point < 0 && first >= 0) {
        sample_point = first;
        s.flags |= QUARN_TIMING_BEFORE_FIRST_POINT;
    }
    if (sample_point >= 0) {
        const timing_point& p = points[sample_point];
        s.sample_set = p.sample_set;
        s.sample_index = p.sample_index;
        s.volume = p.volume;
        s.effects = p.effects;
    } else {
        s.volume = 100;
    }
    return s;
}

void timing_index::build(const record_view& r, const slider_rules& rules, work_area& area) {
    const uint32_t n = r.timing_count;
    const timing_point* tp = r.timing;
    auto* entries = static_cast<timing_entry*>(area.take(sizeof(timing_entry) * (uint64_t{n} + 1)));
    auto* order = static_cast<uint32_t*>(area.take(sizeof(uint32_t) * uint64_t{n}));

    // Files keep their points in time order almost always: check before sorting.
    bool sorted = true;
    for (uint32_t i = 0; i < n; ++i) {
        order[i] = i;
        if (i > 0 && finite_time(tp[i].time) < finite_time(tp[i - 1].time)) sorted = false;
    }
    if (!sorted) {
        heap_sort(order, n, [tp](uint32_t a, uint32_t b) {
            const double ta = finite_time(tp[a].time), tb = finite_time(tp[b].time);
            return ta < tb || (ta == tb && a < b);
        });
    }

    const int64_t first = n > 0 ? int64_t{order[0]} : -1;
    int64_t first_uninherited = -1;
    for (uint32_t k = 0; k < n && first_uninherited < 0; ++k)
        if (tp[order[k]].uninherited) first_uninherited = order[k];

    // The state after each point, carried forward from the one before: the
    // same choice of points as state_from makes, without redoing it.
    auto entry = [&rules](double time, const quarn_timing_state& state) {
        const double pixels_per_beat = rules.multiplier * 100.0 * state.velocity;
        return timing_entry{time, state, state.beat_length / pixels_per_beat, rules.tick_rate / pixels_per_beat};
    };
    quarn_timing_state state = state_from(tp, first, first_uninherited, -1, -1, -1);
    entries[0] = entry(0.0, state);
    constexpr uint32_t before_any = QUARN_TIMING_BEFORE_FIRST_POINT;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = order[k];
        const timing_point& p = tp[i];
        if (p.uninherited) {
            // New beat length and meter; the velocity returns to 1.
            state.flags &= QUARN_TIMING_NO_UNINHERITED | before_any;
            state.beat_length = beat_length_of(p.beat_length, state.flags);
            state.meter = p.meter;
            state.uninherited_point = static_cast<int32_t>(i);
            state.velocity = 1.0;
            state.inherited_point = -1;
        } else {
            state.flags &= ~QUARN_TIMING_VELOCITY_REPLACED;
            state.velocity = velocity_of(p.beat_length, state.flags);
            state.inherited_point = static_cast<int32_t>(i);
        }
        state.flags &= ~before_any;
        state.sample_set = p.sample_set;
        state.sample_index = p.sample_index;
        state.volume = p.volume;
        state.effects = p.effects;
        entries[k + 1] = entry(finite_time(p.time), state);
    }
    entries_ = entries;
    order_ = order;
    count_ = n;
    cursor_ = 0;
}

// The number of points at or before `time`: the entry in force.
uint32_t timing_index::search(double time) const {
    uint32_t low = 0, high = count_;  // the answer lies in [low, high]
    while (low < high) {
        const uint32_t mid = low + (high - low + 1) / 2;
        if (entries_[mid].time <= time) low = mid;
        else high = mid - 1;
    }
    return low;
}

slider_rules slider_rules_of(const beatmap& map) {
    slider_rules rules{};
    rules.multiplier = slider_multiplier_of(map.slider_multiplier, rules.replaced);
    rules.tick_rate = slider_tick_rate_of(map.slider_tick_rate, rules.replaced);
    return rules;
}

double unusual_slider_length(const record_view& r, const hit_object& object, const slider& s, void* work,
                             uint64_t work_bytes, uint32_t& flags) {
    bool clamped = false;
    const double declared = declared_length_of(s.length, clamped);
    if (!slider_ranges_within(r, s)) {
        flags |= QUARN_TIMING_BAD_SLIDER;  // its declared length still times it
        return declared;
    }
    if (declared > 0) return declared;
    flags |= QUARN_TIMING_CURVE_LENGTH;
    return draw_slider_path(r, object, s, QUARN_DEFAULT_TOLERANCE, nullptr, 0, work, work_bytes).length;
}

uint64_t object_scratch_bytes(const record_view& r) {
    // Only a slider without a declared length is drawn, and only one of more
    // points than the local buffer serves needs work storage: most records
    // have none, which a look at the sliders alone shows.
    bool any = false;
    for (uint32_t i = 0; i < r.slider_count && !any; ++i)
        any = !(r.sliders[i].length > 0) && uint64_t{r.sliders[i].point_count} + 1 > small_path_points;
    if (!any) return 0;
    uint64_t most = 0;
    for (uint32_t i = 0; i < r.object_count; ++i) {
        // Sliders that declare their length (nearly all) need no path.
        const hit_object& o = r.objects[i];
        if (o.slider_index < 0 || static_cast<uint32_t>(o.slider_index) >= r.slider_count) continue;
        if (r.sliders[o.slider_index].length > 0 || kind_of(o.type) != object_kind::slider) continue;
        const slider* s = nullptr;
        if (check_slider(r, o, s) != slider_check::ok) continue;
        const uint64_t need = path_work_bytes(r, o, *s);
        if (need > most) most = need;
    }
    return most;
}

}  // namespace quarn::analysis

// ---- the C interface -------------------------------------------------------------

using namespace quarn::analysis;

extern "C" int32_t quarn_timing_at(const beatmap* map, double time, quarn_timing_state* out) {
    if (map == nullptr || out == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    record_view r;
    if (const int32_t status = view_record(map, r); status != ok) return status;
    const double t = finite_time(time);
    // The same choice of points as the index makes, by one scan: a point comes
    // later in the order of application when its time is later, or equal and
    // its file position later.
    int64_t first = -1, first_uninherited = -1, latest = -1, latest_uninherited = -1, latest_inherited = -1;
    auto before = [&](int64_t a, int64_t b) {  // a applies before b
        const double ta = finite_time(r.timing[a].time), tb = finite_time(r.timing[b].time);
        return ta < tb || (ta == tb && a < b);
    };
    for (uint32_t i = 0; i < r.timing_count; ++i) {
        const timing_point& p = r.timing[i];
        if (first < 0 || before(i, first)) first = i;
        if (p.uninherited && (first_uninherited < 0 || before(i, first_uninherited))) first_uninherited = i;
        if (finite_time(p.time) > t) continue;
        if (latest < 0 || before(latest, i)) latest = i;
        int64_t& slot = p.uninherited ? latest_uninherited : latest_inherited;
        if (slot < 0 || before(slot, i)) slot = i;
    }
    const int64_t velocity_point =
        latest_inherited >= 0 && (latest_uninherited < 0 || before(latest_uninherited, latest_inherited))
            ? latest_inherited
            : -1;
    *out = state_from(r.timing, first, first_uninherited, latest, latest_uninherited, velocity_point);
    return ok;
}

extern "C" int32_t quarn_object_timings(const beatmap* map, quarn_object_timing* out, uint32_t capacity, void* work,
                                        uint32_t work_bytes) {
    if (map == nullptr || (out == nullptr && capacity > 0)) return QUARN_ANALYSIS_ERROR_NULL;
    record_view r;
    if (const int32_t status = view_record(map, r); status != ok) return status;
    const uint32_t n = r.object_count < capacity ? r.object_count : capacity;
    if (n == 0) return static_cast<int32_t>(r.object_count);  // a sizing call needs no work storage
    const uint64_t index_bytes = timing_index::bytes(r.timing_count);
    const uint64_t scratch_bytes = object_scratch_bytes(r);
    if (index_bytes + scratch_bytes > max_result) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    if (const int32_t status = check_work(work, work_bytes, index_bytes + scratch_bytes); status != ok) return status;

    work_area area(work, work_bytes);
    const slider_rules rules = slider_rules_of(*map);
    timing_index index;
    index.build(r, rules, area);
    for (uint32_t i = 0; i < n; ++i) {
        const hit_object& o = r.objects[i];
        time_object(r, o, index.at(finite_time(o.time)), rules, area.rest(), area.left(), out[i]);
    }
    return static_cast<int32_t>(r.object_count);
}
