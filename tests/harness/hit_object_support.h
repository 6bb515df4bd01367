// Helpers for unit tests of the hit object readers that take pointers into one
// line: the padding fills every reading is repeated with, the line end by the
// format's rule, and the caller-owned side arrays (sliders, segments, points)
// with canary bytes past their capacity.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parse_state.h"
#include "harness/guarded_input.h"

namespace quarn::test {

// Written past every capacity; a changed canary is a write out of bounds.
inline constexpr uint8_t canary = 0xA5;

// The 64 padding bytes are filled with each in turn; no reading may depend
// on them.
inline constexpr uint8_t padding_fills[] = {0x00, 0xFF, '7', '|', ',', ':'};

// Strings are joined through a stream: long chains of std::string '+' trip a
// false -Wrestrict in some optimising compilers.
template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// The line is everything up to the first CR or LF of the input, or all of it.
inline const uint8_t* line_end_of(const guarded_bytes& in) {
    const uint8_t* p = in.begin();
    while (p < in.end() && *p != '\r' && *p != '\n') ++p;
    return p;
}

// Caller-owned arrays with canary bytes past the capacity, and counts that
// start where earlier sliders of the same section would have left them: by
// default two sliders with three points and one segment already stored.
struct side_arrays {
    std::vector<uint8_t> points, segments, sliders;
    uint64_t point_capacity, segment_capacity, slider_capacity;
    beatmap map{};
    hit_object_counters counts{};

    explicit side_arrays(int32_t version, uint64_t point_cap = 64, uint64_t segment_cap = 16,
                         uint64_t slider_cap = 8, hit_object_counters start = {0, 2, 1, 3})
        : points((point_cap + 2) * sizeof(control_point), canary),
          segments((segment_cap + 2) * sizeof(slider_segment), canary),
          sliders((slider_cap + 2) * sizeof(slider), canary),
          point_capacity(point_cap),
          segment_capacity(segment_cap),
          slider_capacity(slider_cap),
          counts(start) {
        map.format_version = version;
        map.control_points = {points.data(), point_cap};
        map.slider_segments = {segments.data(), segment_cap};
        map.sliders = {sliders.data(), slider_cap};
    }

    bool canaries_intact() const {
        auto intact = [](const std::vector<uint8_t>& bytes, size_t from) {
            for (size_t i = from; i < bytes.size(); ++i)
                if (bytes[i] != canary) return false;
            return true;
        };
        return intact(points, point_capacity * sizeof(control_point)) &&
               intact(segments, segment_capacity * sizeof(slider_segment)) &&
               intact(sliders, slider_capacity * sizeof(slider));
    }
    const control_point& point(uint64_t i) const { return reinterpret_cast<const control_point*>(points.data())[i]; }
    const slider_segment& segment(uint64_t i) const {
        return reinterpret_cast<const slider_segment*>(segments.data())[i];
    }
    const slider& slider_at(uint64_t i) const { return reinterpret_cast<const slider*>(sliders.data())[i]; }
};

// A rejected slider (or line) takes back every point and segment it wrote:
// the side array counts are where they were before it.
inline void expect_side_counts_restored(const hit_object_counters& now, const hit_object_counters& before,
                                        std::string_view what) {
    EXPECT_EQ(now.control_points, before.control_points) << what;
    EXPECT_EQ(now.slider_segments, before.slider_segments) << what;
    EXPECT_EQ(now.sliders, before.sliders) << what;
}

}  // namespace quarn::test
