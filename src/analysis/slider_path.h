// Slider paths: the curve of each segment as chords, cut or extended to the
// declared length (the rules are documented with quarn_slider_path in
// quarn_analysis.h).
#pragma once

#include <cstdint>

#include "analysis/record_view.h"

namespace quarn::analysis {

// Coordinates are limited to +-2^20 px; NaN counts as 0.
constexpr double coordinate_limit = 1048576.0;
// Declared lengths are limited to 2^24 px.
constexpr double length_limit = 16777216.0;
// Paths whose segments have at most this many points (the head included)
// need no work storage.
constexpr uint32_t small_path_points = 12;

struct path_result {
    uint64_t count = 0;         // points of the whole path
    double length = 0;          // the last point's distance
    double curve_length = 0;    // before the cut or extension
    double end_x = 0, end_y = 0;  // the last point
    double head_x = 0, head_y = 0;
    uint32_t flags = 0;
};

// Bytes of work storage that the path of `object` (whose slider record `s`
// passed check_slider) needs beyond a fixed local buffer: 0 for most sliders.
uint64_t path_work_bytes(const record_view& r, const hit_object& object, const slider& s);

// Draws the path of `object`, whose slider record `s` passed check_slider,
// into `out` (at most `capacity` points; `out` may be null when capacity is
// 0). `work` must hold path_work_bytes(r, s) bytes. The tolerance is taken as
// given (callers apply the default and the minimum).
path_result draw_slider_path(const record_view& r, const hit_object& object, const slider& s, double tolerance,
                             quarn_path_point* out, uint64_t capacity, void* work, uint64_t work_bytes);

// The tolerance the caller asked for, with the default and the minimum applied.
inline double effective_tolerance(double tolerance) {
    if (!(tolerance > 0)) return QUARN_DEFAULT_TOLERANCE;
    if (tolerance < QUARN_MIN_TOLERANCE) return QUARN_MIN_TOLERANCE;
    return tolerance;
}

// The declared length as the path uses it: NaN and values of 0 or less give 0
// (use the curve's own length), values above the limit give the limit.
inline double declared_length_of(double length, bool& clamped) {
    if (!(length > 0)) return 0.0;
    if (length > length_limit) {
        clamped = true;
        return length_limit;
    }
    return length;
}

}  // namespace quarn::analysis
