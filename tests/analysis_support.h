// Records for the timing, path and statistics tests: built element by element
// (so that any value, hostile ones included, can be stored) or parsed from
// text, owning their arrays; and thin wrappers that size and call the C
// functions the way a host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parse.h"
#include "quarn_analysis.h"

namespace quarn::test {

struct point_xy {
    float x, y;
};

struct segment_def {
    char curve;
    std::vector<point_xy> points;  // the first segment's points exclude the head
    uint32_t degree = 0;           // 0: none written
};

class analysis_map {
public:
    analysis_map() {
        std::memset(&map_, 0, sizeof map_);
        map_.format_version = 14;
        map_.slider_multiplier = 1.4;
        map_.slider_tick_rate = 1.0;
    }

    // Parses `text` (every section) into a record whose arrays have room for
    // anything the text can hold.
    static analysis_map parse(std::string_view text, int32_t default_version = 14) {
        analysis_map m;
        m.text_.assign(text.begin(), text.end());
        m.text_.resize(text.size() + QUARN_PADDING, 0);
        uint64_t lines = 1, pipes = 0;
        for (char c : text) {
            lines += c == '\n' || c == '\r';
            pipes += c == '|';
        }
        m.timing.resize(lines);
        m.objects.resize(lines);
        m.sliders.resize(lines);
        m.segments.resize(lines + pipes);
        m.points.resize(pipes + 1);
        m.breaks.resize(lines);
        m.map_.format_version = default_version;
        beatmap& b = m.bind();
        quarn::parse(reinterpret_cast<const uint8_t*>(m.text_.data()), text.size(), &b, QUARN_PARSE_ALL);
        m.timing.resize(b.timing_points.count);
        m.objects.resize(b.hit_objects.count);
        m.sliders.resize(b.sliders.count);
        m.segments.resize(b.slider_segments.count);
        m.points.resize(b.control_points.count);
        m.breaks.resize(b.breaks.count);
        return m;
    }

    // The record over the vectors as they are now.
    beatmap& bind() {
        map_.timing_points = {timing.data(), timing.size()};
        map_.hit_objects = {objects.data(), objects.size()};
        map_.sliders = {sliders.data(), sliders.size()};
        map_.slider_segments = {segments.data(), segments.size()};
        map_.control_points = {points.data(), points.size()};
        map_.breaks = {breaks.data(), breaks.size()};
        return map_;
    }
    beatmap& fields() { return map_; }  // scalar fields, without rebinding

    void add_timing(double time, double beat_length, bool uninherited, int32_t meter = 4, int32_t volume = 100,
                    int32_t sample_set = 0, int32_t effects = 0) {
        timing_point p{};
        p.time = time;
        p.beat_length = beat_length;
        p.meter = meter;
        p.sample_set = sample_set;
        p.volume = volume;
        p.uninherited = uninherited;
        p.effects = effects;
        timing.push_back(p);
    }

    uint32_t add_object(uint32_t type, double time, float x = 0, float y = 0, double end_time = 0) {
        hit_object o{};
        o.x = x;
        o.y = y;
        o.type = type;
        o.time = time;
        o.end_time = end_time;
        o.slider_index = -1;
        objects.push_back(o);
        return static_cast<uint32_t>(objects.size() - 1);
    }

    // A slider whose path is one segment of `curve` (no segment records).
    uint32_t add_slider(double time, point_xy head, char curve, const std::vector<point_xy>& path, double length,
                        int32_t repeats = 1) {
        return add_segmented_slider(time, head, {{curve, path}}, length, repeats, false);
    }

    // A slider with segment records (as version 128 files give them). The
    // first segment's points follow the head; each later segment's points
    // begin with the previous one's last point (shared, as the parser stores
    // it). Without `records` the points are stored as one segment.
    uint32_t add_segmented_slider(double time, point_xy head, const std::vector<segment_def>& defs, double length,
                                  int32_t repeats = 1, bool records = true) {
        slider s{};
        s.first_point = static_cast<uint32_t>(points.size());
        s.first_segment = static_cast<uint32_t>(segments.size());
        s.curve_type = static_cast<uint8_t>(defs.empty() ? 'B' : defs[0].curve);
        s.repeat_count = repeats;
        s.length = length;
        uint32_t relative = 0;
        for (size_t k = 0; k < defs.size(); ++k) {
            const segment_def& def = defs[k];
            slider_segment g{};
            g.curve_type = static_cast<uint8_t>(def.curve);
            g.degree = def.degree;
            g.has_degree = def.degree != 0;
            // A later segment's first point is the previous one's last,
            // stored once.
            const size_t shared = k > 0 && !def.points.empty() ? 1 : 0;
            g.first_point = relative - static_cast<uint32_t>(shared);
            for (size_t i = shared; i < def.points.size(); ++i) points.push_back({def.points[i].x, def.points[i].y});
            relative += static_cast<uint32_t>(def.points.size() - shared);
            g.point_count = relative - g.first_point;
            if (records) segments.push_back(g);
        }
        s.point_count = relative;
        s.segment_count = records ? static_cast<uint32_t>(defs.size()) : 0;
        sliders.push_back(s);
        const uint32_t i = add_object(QUARN_HIT_SLIDER, time, head.x, head.y);
        objects[i].slider_index = static_cast<int32_t>(sliders.size() - 1);
        return i;
    }

    std::vector<timing_point> timing;
    std::vector<hit_object> objects;
    std::vector<slider> sliders;
    std::vector<slider_segment> segments;
    std::vector<control_point> points;
    std::vector<break_period> breaks;

private:
    beatmap map_;
    std::string text_;  // the parsed input, with its padding
};

// Work storage of the size quarn_analysis_work_size asks for, 8-byte aligned.
struct work_storage {
    explicit work_storage(const beatmap& map) {
        const int32_t size = quarn_analysis_work_size(&map);
        EXPECT_GE(size, 0) << quarn_analysis_error_text(size);
        bytes = size > 0 ? static_cast<uint32_t>(size) : 0;
        words.resize(bytes / 8 + 1);
    }
    void* data() { return words.data(); }
    std::vector<uint64_t> words;
    uint32_t bytes = 0;
};

struct path_outcome {
    int32_t status = 0;
    std::vector<quarn_path_point> points;
    quarn_path_info info{};
};

// A slider's path the way a host gets it: a sizing call, then the call that
// fills exactly that many points. Both must agree.
inline path_outcome slider_path(const beatmap& map, uint32_t object, double tolerance = QUARN_DEFAULT_TOLERANCE) {
    work_storage work(map);
    path_outcome out;
    out.status = quarn_slider_path(&map, object, tolerance, nullptr, 0, work.data(), work.bytes, &out.info);
    if (out.status <= 0) return out;
    out.points.resize(static_cast<size_t>(out.status));
    quarn_path_info second{};
    const int32_t filled = quarn_slider_path(&map, object, tolerance, out.points.data(),
                                             static_cast<uint32_t>(out.points.size()), work.data(), work.bytes, &second);
    EXPECT_EQ(filled, out.status) << "the sizing call and the filling call disagree";
    EXPECT_EQ(std::memcmp(&second, &out.info, sizeof second), 0) << "the sizing call and the filling call disagree";
    return out;
}

inline std::vector<quarn_object_timing> object_timings(const beatmap& map) {
    work_storage work(map);
    std::vector<quarn_object_timing> out(map.hit_objects.count);
    const int32_t n = quarn_object_timings(&map, out.data(), static_cast<uint32_t>(out.size()), work.data(), work.bytes);
    EXPECT_EQ(n, static_cast<int32_t>(map.hit_objects.count)) << quarn_analysis_error_text(n);
    return out;
}

inline quarn_map_statistics statistics_of(const beatmap& map) {
    work_storage work(map);
    quarn_map_statistics s{};
    const int32_t status = quarn_map_statistics_of(&map, work.data(), work.bytes, &s);
    EXPECT_EQ(status, 0) << quarn_analysis_error_text(status);
    return s;
}

}  // namespace quarn::test
