// Timing at any moment and at every hit object, and slider timing.
#include "analysis/timing.h"

#include <bit>
#include <cmath>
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

// The same choice of points as state_from makes, without redoing it.
void apply_point(quarn_timing_state& state, const timing_point& p, uint32_t i) {
    constexpr uint32_t before_any = QUARN_TIMING_BEFORE_FIRST_POINT;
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
}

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

slider_factors slider_factors_of(const quarn_timing_state& state, const slider_rules& rules) {
    // Both quotients by one two-lane division: each lane is rounded as its
    // scalar division would be, at half the cost (every run of objects
    // needs them).
    typedef double lanes __attribute__((vector_size(16)));
    const double pixels_per_beat = rules.multiplier * 100.0 * state.velocity;
    const lanes quotients = lanes{state.beat_length, rules.tick_rate} / lanes{pixels_per_beat, pixels_per_beat};
    return {quotients[0], quotients[1]};
}

timing_run run_of(double from, double until, const quarn_timing_state& state, const slider_rules& rules) {
    const slider_factors f = slider_factors_of(state, rules);
    return {from, until, state, f.ms_per_pixel, f.ticks_per_pixel};
}

const uint32_t* points_order(const record_view& r, void* area) {
    const uint32_t n = r.timing_count;
    const timing_point* tp = r.timing;
    // Files keep their points in time order almost always: check before
    // sorting. Times in order as stored are in order once made finite (NaN
    // fails the first look).
    bool ordered = true;
    for (uint32_t i = 1; i < n; ++i) ordered &= tp[i].time >= tp[i - 1].time;
    if (ordered && (n == 0 || tp[0].time == tp[0].time)) return nullptr;
    bool sorted = true;
    for (uint32_t i = 1; i < n; ++i) sorted &= !(finite_time(tp[i].time) < finite_time(tp[i - 1].time));
    if (sorted) return nullptr;
    auto* order = static_cast<uint32_t*>(area);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    heap_sort(order, n, [tp](uint32_t a, uint32_t b) {
        const double ta = finite_time(tp[a].time), tb = finite_time(tp[b].time);
        return ta < tb || (ta == tb && a < b);
    });
    return order;
}

timing_walk::timing_walk(const record_view& r, const uint32_t* order)
    : points_(r.timing), count_(r.timing_count), order_(order) {
    const int64_t first = count_ > 0 ? int64_t{point_at(0)} : -1;
    int64_t first_uninherited = -1;
    for (uint32_t k = 0; k < count_ && first_uninherited < 0; ++k)
        if (points_[point_at(k)].uninherited) first_uninherited = point_at(k);
    state_ = state_from(points_, first, first_uninherited, -1, -1, -1);
    next_ = count_ > 0 ? finite_time(points_[point_at(0)].time) : std::numeric_limits<double>::infinity();
}

void timing_index::build(const record_view& r, const slider_rules& rules, work_area& area) {
    const uint32_t n = r.timing_count;
    const timing_point* tp = r.timing;
    order_ = points_order(r, area.take(points_order_bytes(n)));  // where timing_walk's order goes too
    auto* entries = static_cast<timing_entry*>(area.take(sizeof(timing_entry) * (uint64_t{n} + 1)));
    auto point_at = [this](uint32_t k) { return point_in_order(k); };

    const int64_t first = n > 0 ? int64_t{point_at(0)} : -1;
    int64_t first_uninherited = -1;
    for (uint32_t k = 0; k < n && first_uninherited < 0; ++k)
        if (tp[point_at(k)].uninherited) first_uninherited = point_at(k);

    // The state after each point, carried forward from the one before.
    auto entry = [&rules](double time, const quarn_timing_state& state) {
        const timing_run run = run_of(time, time, state, rules);
        return timing_entry{time, state, run.ms_per_pixel, run.ticks_per_pixel};
    };
    quarn_timing_state state = state_from(tp, first, first_uninherited, -1, -1, -1);
    entries[0] = entry(0.0, state);
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = point_at(k);
        apply_point(state, tp[i], i);
        entries[k + 1] = entry(finite_time(tp[i].time), state);
    }
    entries_ = entries;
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

slider_survey survey_sliders(const record_view& r) {
    // Reductions without branches: whether every declared length lies in
    // (0, limit] (a length's bits less 1, as an unsigned number, are below
    // the limit's exactly then: NaN, zeros and negative lengths give more),
    // and where the sliders' point and segment ranges end.
    constexpr uint64_t limit_bits = std::bit_cast<uint64_t>(length_limit);
    uint64_t most_length_bits = 0, point_end = 0, segment_end = 0;
    uint32_t segmented = 0;
    for (uint32_t i = 0; i < r.slider_count; ++i) {
        const slider& s = r.sliders[i];
        const uint64_t length_bits = std::bit_cast<uint64_t>(s.length) - 1;
        const uint64_t points = uint64_t{s.first_point} + s.point_count;
        const uint64_t segments = uint64_t{s.first_segment} + s.segment_count;
        most_length_bits = length_bits > most_length_bits ? length_bits : most_length_bits;
        point_end = points > point_end ? points : point_end;
        segment_end = segments > segment_end ? segments : segment_end;
        segmented |= s.segment_count;
    }
    const bool declared = most_length_bits < limit_bits;
    bool usual = declared & (point_end <= r.point_count) & (segment_end <= r.segment_count);
    for (uint32_t i = 0; i < r.slider_count && usual && segmented != 0; ++i) usual = slider_ranges_within(r, r.sliders[i]);
    if (declared) return {usual, 0};  // no slider's path is drawn

    // Only a slider without a declared length is drawn, and only one of more
    // points than the local buffer serves needs work storage: most records
    // have none, which a look at the sliders alone shows.
    bool large = false;
    for (uint32_t i = 0; i < r.slider_count && !large; ++i)
        large = !(r.sliders[i].length > 0) && uint64_t{r.sliders[i].point_count} + 1 > small_path_points;
    if (!large) return {usual, 0};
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
    return {usual, most};
}

uint64_t object_timings_work_bytes(const record_view& r) { return object_timings_work_bytes(r, survey_sliders(r)); }

}  // namespace quarn::analysis

// ---- the C interface -------------------------------------------------------------

using namespace quarn::analysis;

namespace {

// Results are written in 16-byte pieces held in registers.
typedef uint64_t piece __attribute__((vector_size(16)));
inline piece piece_at(const quarn_object_timing* t, size_t offset) {
    piece p;
    std::memcpy(&p, reinterpret_cast<const uint8_t*>(t) + offset, sizeof p);
    return p;
}
inline void put_piece(quarn_object_timing* t, size_t offset, piece p) {
    std::memcpy(reinterpret_cast<uint8_t*>(t) + offset, &p, sizeof p);
}

}  // namespace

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
    const slider_survey survey = survey_sliders(r);
    const uint64_t need = object_timings_work_bytes(r, survey);
    if (need > max_result) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    if (const int32_t status = check_work(work, work_bytes, need); status != ok) return status;

    work_area area(work, work_bytes);
    work_area index_area(area.take(timing_index::bytes(r.timing_count)), timing_index::bytes(r.timing_count));
    const slider_rules rules = slider_rules_of(*map);
    timing_walk walk(r, points_order(r, index_area.rest()));
    timing_index index;
    bool indexed = false;
    const uint32_t difficulty = rules.replaced ? QUARN_TIMING_DIFFICULTY_REPLACED : 0u;
    const bool all_usual = survey.all_usual;

    // Objects in blocks, each in two passes while its data is at hand. First
    // every object as a circle, in runs of objects under one state (objects
    // come in time order as a rule), without looking at its kind: kinds mixed
    // at random would make any decision on them a branch that mispredicts.
    // Each object of a run is a copy of the run's prepared result with its
    // time as end_time. Objects that are no circles are listed with their
    // run's slider factors; the second pass times them.
    constexpr uint32_t block = 256;
    uint64_t listed[block];          // the object's index, its run's above bit 32
    slider_factors runs[block + 1];  // the run carried over, and at most one new run per object
    constexpr double forever = std::numeric_limits<double>::infinity();
    // A run prepared: the result of a circle in it (end_time aside), and the
    // times it holds as bounds that also keep out NaN and times beyond the
    // limits, which the slow path makes finite.
    quarn_object_timing prepared{};
    double low = forever, high = -forever;  // holds no time
    slider_factors factors{};
    auto prepare = [&](double from, double until, const quarn_timing_state& state, const slider_factors& f) {
        std::memcpy(&prepared, &state, sizeof state);
        low = from < -time_limit ? -time_limit : from;
        high = until > time_limit ? time_limit + 1.0 / 1024.0 : until;  // the next double above the limit
        factors = f;
    };
    for (uint32_t first = 0; first < n; first += block) {
        const uint32_t end = n - first < block ? n : first + block;
        uint32_t run_count = 0, listed_count = 0;
        runs[run_count++] = factors;
        for (uint32_t i = first; i < end;) {
            // Objects at finite times within the run, the common case.
            {
                const piece state_0 = piece_at(&prepared, 0), state_1 = piece_at(&prepared, 16),
                            state_2 = piece_at(&prepared, 32);
                const double from = low, until = high;
                const uint64_t run_tag = uint64_t{run_count - 1} << 32;
                const hit_object* o = r.objects + i;
                quarn_object_timing* t = out + i;
                for (; i < end; ++i, ++o, ++t) {
                    const double time = o->time;
                    if (!((time >= from) & (time < until))) break;
                    uint64_t time_bits;
                    std::memcpy(&time_bits, &time, sizeof time);
                    put_piece(t, 0, state_0);
                    put_piece(t, 16, state_1);
                    put_piece(t, 32, state_2);
                    put_piece(t, 48, piece{time_bits, 0});  // end_time, slide_duration
                    put_piece(t, 64, piece{0, 0});          // slide_length, slides, tick_count
                    listed[listed_count] = run_tag | i;
                    listed_count += (o->type & QUARN_HIT_CIRCLE) == 0;
                }
            }
            if (i == end) break;
            // The next run, or a time beyond the limits.
            const double time = finite_time(r.objects[i].time);
            if (!((time >= low) & (time < high))) {
                if (!indexed && walk.behind(time)) [[unlikely]] {
                    index.build(r, rules, index_area);  // an object out of order: the walk cannot go back
                    indexed = true;
                }
                if (indexed) [[unlikely]] {
                    const timing_run run = index.run_at(time);
                    prepare(run.from, run.until, run.state, {run.ms_per_pixel, run.ticks_per_pixel});
                } else {
                    walk.advance(time);
                    prepare(walk.from(), walk.until(), walk.state(), slider_factors_of(walk.state(), rules));
                }
                runs[run_count++] = factors;
            }
            quarn_object_timing& t = out[i];
            std::memcpy(&t, &prepared, sizeof prepared);
            t.end_time = time;
            listed[listed_count] = uint64_t{run_count - 1} << 32 | i;
            listed_count += (r.objects[i].type & QUARN_HIT_CIRCLE) == 0;
            ++i;
        }

        // Then the others: sliders, spinners and holds.
        for (uint32_t k = 0; k < listed_count; ++k) {
            const uint32_t i = static_cast<uint32_t>(listed[k]);
            const hit_object& o = r.objects[i];
            time_kind(r, o, kind_of(o.type), runs[listed[k] >> 32], difficulty, all_usual, area.rest(), area.left(),
                      out[i]);
        }
    }
    return static_cast<int32_t>(r.object_count);
}
