// Checked views of the caller's record, status texts and the work storage size.
#include "analysis/record_view.h"

#include "analysis/slider_path.h"
#include "analysis/statistics.h"
#include "analysis/timing.h"

namespace quarn::analysis {
namespace {

// Refuses a count above max_result, or a non-zero count with a null pointer. The count is narrowed
// to uint32_t only after that check. On refusal, data and count are left as they were.
template <typename T>
bool view_array(const out_array& a, const T*& data, uint32_t& count) {
    if (a.count > max_result) return false;
    if (a.count > 0 && a.data == nullptr) return false;
    data = static_cast<const T*>(a.data);
    count = static_cast<uint32_t>(a.count);
    return true;
}

}  // namespace

int32_t view_record(const beatmap* map, record_view& view) {
    if (map == nullptr) return QUARN_ANALYSIS_ERROR_NULL;
    bool fits = true;
    bool present = true;
    // Every array is checked before anything is returned. An oversized count clears fits and a
    // null pointer clears present. Because fits is tested first, TOO_LARGE wins over RECORD when
    // both occur.
    auto take = [&](const out_array& a, auto*& data, uint32_t& count) {
        if (a.count > max_result) fits = false;
        else if (!view_array(a, data, count)) present = false;
    };
    take(map->timing_points, view.timing, view.timing_count);
    take(map->hit_objects, view.objects, view.object_count);
    take(map->sliders, view.sliders, view.slider_count);
    take(map->slider_segments, view.segments, view.segment_count);
    take(map->control_points, view.points, view.point_count);
    take(map->breaks, view.breaks, view.break_count);
    if (!fits) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    if (!present) return QUARN_ANALYSIS_ERROR_RECORD;
    return ok;
}

}  // namespace quarn::analysis

using namespace quarn::analysis;

extern "C" const char* quarn_analysis_error_text(int32_t status) {
    switch (status) {
        case QUARN_ANALYSIS_ERROR_NULL:
            return "a required pointer is null";
        case QUARN_ANALYSIS_ERROR_WORK:
            return "work storage too small or not aligned to 8 bytes";
        case QUARN_ANALYSIS_ERROR_INDEX:
            return "hit object index out of range";
        case QUARN_ANALYSIS_ERROR_NOT_SLIDER:
            return "the hit object is not a slider";
        case QUARN_ANALYSIS_ERROR_RECORD:
            return "the record's indices point outside its arrays";
        case QUARN_ANALYSIS_ERROR_TOO_LARGE:
            return "a count or result exceeds INT32_MAX";
        case QUARN_ANALYSIS_ERROR_INCOMPLETE:
            return "the storyboard was read into arrays too small for it";
        case QUARN_ANALYSIS_ERROR_MISMATCH:
            return "the index was built for another storyboard";
        default:
            // A non-negative status, such as a count or size returned by another call, reads as
            // "ok". Any other negative value is unknown.
            return status >= 0 ? "ok" : "unknown error";
    }
}

extern "C" int32_t quarn_analysis_work_size(const beatmap* map) {
    record_view r;
    if (const int32_t status = view_record(map, r); status != ok) return status;
    // Scratch starts at the statistics need and is raised to the largest path need of any slider.
    uint64_t scratch = statistics_scratch_bytes(r);  // covers what object timings need
    for (uint32_t i = 0; i < r.object_count; ++i) {
        const hit_object& o = r.objects[i];
        const slider* s = nullptr;
        // Non-sliders are skipped, as are sliders whose indices fail check_slider, since
        // quarn_slider_path refuses those before it needs work.
        if (kind_of(o.type) != object_kind::slider || check_slider(r, o, s) != slider_check::ok) continue;
        const uint64_t need = path_work_bytes(r, o, *s);
        if (need > scratch) scratch = need;
    }
    // The timing index is added on top of the scratch, while object timings only need to fit on
    // their own. For example, an index of 100, scratch of 400 and timings of 450 give 500.
    uint64_t total = timing_index::bytes(r.timing_count) + scratch;
    const uint64_t timings = object_timings_work_bytes(r);
    if (timings > total) total = timings;
    // The sums stay in 64 bits, so they cannot wrap before this int32_t limit is checked.
    if (total > max_result) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    return static_cast<int32_t>(total);
}
