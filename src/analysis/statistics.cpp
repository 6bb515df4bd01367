// Map statistics: BPM range and main BPM, drain time, object counts.
#include "analysis/statistics.h"

#include <limits>

#include "analysis/timing.h"

namespace quarn::analysis {
namespace {

// The part of one uninherited point's time in force that lies in the
// playing range.
struct section {
    double beat_length;
    double duration;
    uint32_t order;  // position in the order of application
    uint32_t reserved;
};

// Length of the intersection of [start, end] with [low, high], or 0 when they don't meet; infinite
// ends work, so overlap(-inf, 800, 500, 2000) gives 300.
double overlap(double start, double end, double low, double high) {
    const double from = start > low ? start : low;
    const double to = end < high ? end : high;
    return to > from ? to - from : 0.0;
}

}  // namespace

// The scratch area holds the object timing work, then the sections, then the breaks, each use
// finished before the next starts, so it is sized to the largest of the three and not to their
// sum.
uint64_t statistics_scratch_bytes(const record_view& r) {
    uint64_t need = work_area::round_up(sizeof(section) * uint64_t{r.timing_count});
    const uint64_t breaks = work_area::round_up(sizeof(break_period) * uint64_t{r.break_count});
    if (breaks > need) need = breaks;
    const uint64_t objects = object_scratch_bytes(r);
    if (objects > need) need = objects;
    return need;
}

}  // namespace quarn::analysis

using namespace quarn::analysis;

// Fills `out` only on success; every early return leaves it untouched. The work buffer is split
// into the timing index first and the shared scratch after it.
extern "C" int32_t quarn_map_statistics_of(const beatmap* map, void* work, uint32_t work_bytes,
                                           quarn_map_statistics* out) {
    if (map == nullptr || out == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    record_view r;
    if (const int32_t status = view_record(map, r); status != ok) return status;
    const uint64_t need = timing_index::bytes(r.timing_count) + statistics_scratch_bytes(r);
    if (need > max_result) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    if (const int32_t status = check_work(work, work_bytes, need); status != ok) return status;

    work_area area(work, work_bytes);
    const slider_rules rules = slider_rules_of(*map);
    timing_index index;
    // The index takes its bytes from the area first, so rest() and left() below describe only what
    // it left over.
    index.build(r, rules, area);
    void* scratch = area.rest();
    const uint64_t scratch_bytes = area.left();

    quarn_map_statistics s{};
    double first = 0, last = 0;
    for (uint32_t i = 0; i < r.object_count; ++i) {
        const hit_object& o = r.objects[i];
        switch (kind_of(o.type)) {
            case object_kind::circle: ++s.circle_count; break;
            case object_kind::slider: ++s.slider_count; break;
            case object_kind::spinner: ++s.spinner_count; break;
            case object_kind::hold: ++s.hold_count; break;
            case object_kind::none: ++s.other_count; break;
        }
        const double time = finite_time(o.time);
        quarn_object_timing t;
        // Only the end time of `t` is used here; time_object also uses the scratch that the
        // sections and breaks overwrite later.
        time_object(r, o, time, index.run_at(time), rules, scratch, scratch_bytes, t);
        // Index 0 seeds both bounds so they never keep the 0 they started with.
        if (i == 0 || time < first) first = time;
        if (i == 0 || t.end_time > last) last = t.end_time;
    }
    s.object_count = r.object_count;

    // The playing range: the objects', else the timing points'.
    double low = first, high = last;
    if (r.object_count == 0) {
        s.flags |= QUARN_STATISTICS_NO_OBJECTS;
        const uint32_t n = index.size();
        // Entries 1..n stand for the timing points, so without objects the range runs from entry
        // 1's time to entry n's time.
        low = n > 0 ? index.entry(1).time : 0.0;
        high = n > 0 ? index.entry(n).time : 0.0;
    } else {
        s.first_object_time = first;
        s.last_object_end = last;
    }

    // BPM: the uninherited points' sections within the range.
    if (index.entry(0).state.flags & QUARN_TIMING_NO_UNINHERITED) {
        s.flags |= QUARN_STATISTICS_NO_UNINHERITED;
        s.bpm_min = s.bpm_max = s.bpm_main = 60.0;
    } else if (!(high > low)) {
        // The range is empty or a single instant, so the beat length in force at `low` decides all
        // three values; a beat length of 500 ms gives 120 BPM.
        s.bpm_min = s.bpm_max = s.bpm_main = 60000.0 / index.at(low).state.beat_length;
    } else {
        auto* sections = static_cast<section*>(scratch);
        uint32_t count = 0;
        constexpr double forever = std::numeric_limits<double>::infinity();
        double start = -forever;  // the first section also covers everything before it
        int64_t open = -1;               // order position of the section being measured
        auto close = [&](double end) {
            if (open < 0) return;
            const double d = overlap(start, end, low, high);
            // A point at order position k sits at index entry k + 1; entry 0 holds the state
            // before any point.
            if (d > 0) sections[count++] = {index.entry(static_cast<uint32_t>(open) + 1).state.beat_length, d,
                                            static_cast<uint32_t>(open), 0};
        };
        for (uint32_t k = 0; k < index.size(); ++k) {
            if (!r.timing[index.point_in_order(k)].uninherited) continue;
            const double at = index.entry(k + 1).time;
            close(at);
            // At the first uninherited point `start` stays at minus infinity; later points each
            // begin a section where the previous one ends.
            if (open >= 0) start = at;
            open = k;
        }
        close(forever);  // and the last one everything after it
        // When no section overlaps the range, one zero-length section with the beat length at
        // `low` keeps the steps below well defined.
        if (count == 0) sections[count++] = {index.at(low).state.beat_length, 0.0, 0, 0};

        double lowest = sections[0].beat_length, highest = lowest;
        for (uint32_t i = 1; i < count; ++i) {
            if (sections[i].beat_length < lowest) lowest = sections[i].beat_length;
            if (sections[i].beat_length > highest) highest = sections[i].beat_length;
        }
        // The shortest beat gives the highest BPM; 300 ms gives 200 and 600 ms gives 100.
        s.bpm_max = 60000.0 / lowest;
        s.bpm_min = 60000.0 / highest;

        // Equal beat lengths side by side; the group with the longest total
        // time wins, on a tie the one in force first.
        heap_sort(sections, count, [](const section& a, const section& b) {
            return a.beat_length < b.beat_length || (a.beat_length == b.beat_length && a.order < b.order);
        });
        // Starting at -1 lets even a total of 0 win, as happens for the zero-length fallback
        // section.
        double best_total = -1, best_beat = lowest;
        uint32_t best_order = 0;
        for (uint32_t i = 0; i < count;) {
            uint32_t j = i;
            double total = 0;
            // Beat lengths of 500 ms for 60000 ms and 400 ms for 30000 + 40000 ms give group
            // totals of 60000 and 70000, so 400 wins with 150 BPM.
            for (; j < count && sections[j].beat_length == sections[i].beat_length; ++j) total += sections[j].duration;
            if (total > best_total || (total == best_total && sections[i].order < best_order)) {
                best_total = total;
                best_beat = sections[i].beat_length;
                best_order = sections[i].order;
            }
            i = j;
        }
        s.bpm_main = 60000.0 / best_beat;
    }

    // Breaks inside the objects' range, overlapping ones counted once.
    if (r.object_count > 0) {
        // The sections are done, so the breaks take over the same scratch.
        auto* breaks = static_cast<break_period*>(scratch);
        for (uint32_t i = 0; i < r.break_count; ++i) {
            const double b_start = finite_time(r.breaks[i].start);
            const double b_end = finite_time(r.breaks[i].end);
            // An end before its start becomes the start, so that break has no length.
            breaks[i] = {b_start, b_end > b_start ? b_end : b_start};
        }
        heap_sort(breaks, r.break_count, [](const break_period& a, const break_period& b) {
            return a.start < b.start || (a.start == b.start && a.end < b.end);
        });
        double covered = 0;
        for (uint32_t i = 0; i < r.break_count;) {
            double b_end = breaks[i].end;
            uint32_t j = i + 1;
            // Merges every break that starts before the running end; [1000, 3000], [2000, 5000]
            // and [6000, 7000] cover [1000, 5000] and [6000, 7000].
            for (; j < r.break_count && breaks[j].start <= b_end; ++j)
                if (breaks[j].end > b_end) b_end = breaks[j].end;
            covered += overlap(breaks[i].start, b_end, low, high);
            i = j;
        }
        s.break_time = covered;
        // Drain is the playing range minus the covered break time, held at 0 or more.
        const double drain = (high - low) - covered;
        s.drain_time = drain > 0 ? drain : 0.0;
    }
    *out = s;
    return ok;
}
