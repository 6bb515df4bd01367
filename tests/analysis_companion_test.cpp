// quarn_engine.hpp's timing, slider path and statistics functions: what they
// return for small maps worked out by hand, that they hand on exactly what the
// C functions compute (sizing, retries and work storage included), and the
// exceptions that carry the library's errors.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "quarn_engine.hpp"

namespace {

using quarn::test::analysis_map;
using quarn::test::point_xy;

quarn_engine::parsed_beatmap parse_text(std::string_view text) {
    return quarn_engine::parse(quarn_engine::padded_input(text));
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// 120 BPM, slider multiplier 1 (100 px per beat), the velocity doubled from
// 2000 ms on. A circle, then two straight sliders: the first 100 px long in
// one slide of 500 ms, the second cut from 200 to 100 px and slid there and
// back at double speed (2 x 250 ms), so that it ends at its head.
constexpr std::string_view two_sliders =
    "osu file format v14\n"
    "[Difficulty]\nSliderMultiplier:1\nSliderTickRate:1\n"
    "[TimingPoints]\n0,500,4,1,0,100,1,0\n2000,-50,4,1,0,100,0,0\n"
    "[HitObjects]\n"
    "0,0,0,1,0\n"
    "100,100,1000,2,0,L|200:100,1,100\n"
    "50,50,3000,2,0,L|50:250,2,100\n";

TEST(AnalysisCompanion, TimingAndStatisticsOfASmallMap) {
    const quarn_engine::parsed_beatmap map = parse_text(two_sliders);

    const std::vector<quarn_engine::object_timing> timings = map.object_timings();
    ASSERT_EQ(timings.size(), 3u);
    EXPECT_EQ(timings[0].end_time, 0.0);
    EXPECT_EQ(timings[0].slides, 0);
    EXPECT_EQ(timings[1].beat_length, 500.0);
    EXPECT_EQ(timings[1].velocity, 1.0);
    EXPECT_EQ(timings[1].slide_duration, 500.0);
    EXPECT_EQ(timings[1].end_time, 1500.0);
    EXPECT_EQ(timings[2].velocity, 2.0);
    EXPECT_EQ(timings[2].inherited_point, 1);
    EXPECT_EQ(timings[2].slides, 2);
    EXPECT_EQ(timings[2].slide_duration, 250.0);
    EXPECT_EQ(timings[2].end_time, 3500.0);

    EXPECT_EQ(map.slider_end_times(), (std::vector<double>{1500.0, 3500.0}));

    const quarn_engine::timing_state before = map.timing_at(1999.0), after = map.timing_at(2500.0);
    EXPECT_EQ(before.velocity, 1.0);
    EXPECT_EQ(before.inherited_point, -1);
    EXPECT_EQ(after.velocity, 2.0);
    EXPECT_EQ(after.uninherited_point, 0);
    EXPECT_EQ(after.inherited_point, 1);

    const quarn_engine::map_statistics stats = map.statistics();
    EXPECT_EQ(stats.bpm_main, 120.0);
    EXPECT_EQ(stats.first_object_time, 0.0);
    EXPECT_EQ(stats.last_object_end, 3500.0);
    EXPECT_EQ(stats.drain_time, 3500.0);
    EXPECT_EQ(stats.object_count, 3u);
    EXPECT_EQ(stats.circle_count, 1u);
    EXPECT_EQ(stats.slider_count, 2u);
}

TEST(AnalysisCompanion, PathsAndPositionsOfASmallMap) {
    const quarn_engine::parsed_beatmap map = parse_text(two_sliders);
    auto xy = [](quarn_engine::position p) { return std::pair(p.x, p.y); };

    const quarn_engine::slider_polyline first = map.slider_path(1);
    ASSERT_EQ(first.points.size(), 2u);
    EXPECT_EQ(first.points[0].x, 100.0);
    EXPECT_EQ(first.points[1].x, 200.0);
    EXPECT_EQ(first.points[1].distance, 100.0);
    EXPECT_EQ(first.length(), 100.0);
    EXPECT_EQ(xy(first.position_at(0.25)), std::pair(125.0, 100.0));
    EXPECT_EQ(xy(first.position_at(7.0)), std::pair(200.0, 100.0));  // clamped to the end
    EXPECT_EQ(xy(first.end_position()), std::pair(200.0, 100.0));

    const quarn_engine::slider_polyline second = map.slider_path(2);
    EXPECT_EQ(second.info.slides, 2);
    EXPECT_NE(second.info.flags & QUARN_PATH_CUT, 0u);
    EXPECT_EQ(xy(second.end_position(1)), std::pair(50.0, 150.0));  // the cut end
    EXPECT_EQ(xy(second.end_position(2)), std::pair(50.0, 50.0));   // back at the head
    EXPECT_EQ(xy(second.end_position()), std::pair(50.0, 50.0));

    const std::vector<quarn_engine::position> ends = map.slider_end_positions();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(xy(ends[0]), std::pair(200.0, 100.0));
    EXPECT_EQ(xy(ends[1]), std::pair(50.0, 50.0));
}

// The example file's sliders end where the C example of docs/analysis.md says.
TEST(AnalysisCompanion, TheExampleSlidersEndAsTheCExamplePrints) {
    const quarn_engine::parsed_beatmap map = quarn_engine::parse_file(QUARN_EXAMPLES_DIR "/complete.beatmap");
    const std::vector<double> times = map.slider_end_times();
    const std::vector<quarn_engine::position> ends = map.slider_end_positions();
    const double expected[][3] = {
        {2606.9, 310.2, 306.0}, {3882.7, 320.0, 240.0}, {4827.6, 411.0, 265.1}, {8606.7, 101.2, 339.8}};
    ASSERT_EQ(times.size(), 4u);
    ASSERT_EQ(ends.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(times[k], expected[k][0], 0.05) << k;
        EXPECT_NEAR(ends[k].x, expected[k][1], 0.05) << k;
        EXPECT_NEAR(ends[k].y, expected[k][2], 0.05) << k;
    }
}

// Every value is the C function's, bit for bit: on a record of our own
// (free functions) with paths that need work storage (a Bezier piece of 300
// points, beyond what the library's own buffer holds) and more points than the first call has room for, at several
// tolerances.
TEST(AnalysisCompanion, ResultsAreTheCFunctionsOwn) {
    analysis_map m;
    m.add_timing(0, 400, true);
    m.add_timing(900, -80, false);
    m.add_timing(2500, 300, true, 3);
    m.breaks.push_back({1200, 1800});
    std::vector<point_xy> wiggle;
    for (int i = 0; i < 300; ++i) wiggle.push_back({float(40 + 1.5 * i), float(i % 2 ? 300 : 60)});
    m.add_slider(100, {10, 10}, 'B', wiggle, 0, 3);  // the curve's own length
    m.add_object(QUARN_HIT_CIRCLE, 700, 5, 5);
    m.add_slider(1000, {200, 200}, 'P', {{300, 100}, {400, 200}}, 250, 2);
    m.add_segmented_slider(2600, {0, 0}, {{'C', {{50, 80}, {120, 40}}}, {'B', {{120, 40}, {200, 300}, {260, 20}}}},
                           900);
    m.add_object(QUARN_HIT_SPINNER, 4000, 256, 192, 5200);
    const beatmap& map = m.bind();

    const std::vector<quarn_engine::object_timing> timings = quarn_engine::object_timings(map);
    const std::vector<quarn_object_timing> c_timings = quarn::test::object_timings(map);
    ASSERT_EQ(timings.size(), c_timings.size());
    for (size_t i = 0; i < timings.size(); ++i) EXPECT_TRUE(same_bytes(timings[i], c_timings[i])) << i;
    EXPECT_TRUE(same_bytes(quarn_engine::statistics(map), quarn::test::statistics_of(map)));
    for (const double t : {-50.0, 0.0, 950.0, 2500.0, 1e9}) {
        quarn_timing_state c_state{};
        ASSERT_EQ(quarn_timing_at(&map, t, &c_state), 0);
        EXPECT_TRUE(same_bytes(quarn_engine::timing_at(map, t), c_state)) << t;
    }

    const std::vector<double> end_times = quarn_engine::slider_end_times(map);
    ASSERT_EQ(end_times.size(), 3u);
    size_t slider = 0;
    bool grew = false;
    for (const double tolerance : {quarn_engine::default_tolerance, 0.01, 3.0}) {
        const std::vector<quarn_engine::position> ends = quarn_engine::slider_end_positions(map, tolerance);
        slider = 0;
        for (uint32_t i = 0; i < m.objects.size(); ++i) {
            if (m.objects[i].slider_index < 0) continue;
            const quarn::test::path_outcome c = quarn::test::slider_path(map, i, tolerance);
            const quarn_engine::slider_polyline path = quarn_engine::slider_path(map, i, tolerance);
            ASSERT_EQ(path.points.size(), c.points.size()) << i;
            grew = grew || path.points.size() > 64;
            for (size_t k = 0; k < c.points.size(); ++k)
                ASSERT_TRUE(same_bytes(path.points[k], c.points[k])) << i << " point " << k;
            EXPECT_TRUE(same_bytes(path.info, c.info)) << i;
            for (const double progress : {0.0, 0.3, 0.999}) {
                quarn_position at{};
                ASSERT_EQ(quarn_path_position(c.points.data(), uint32_t(c.points.size()), progress, &at), 0);
                EXPECT_TRUE(same_bytes(path.position_at(progress), at)) << i << " at " << progress;
            }
            EXPECT_EQ(ends[slider].x, c.info.final_x) << i;
            EXPECT_EQ(ends[slider].y, c.info.final_y) << i;
            EXPECT_EQ(end_times[slider], c_timings[i].end_time) << i;
            ++slider;
        }
    }
    EXPECT_EQ(slider, 3u);
    EXPECT_TRUE(grew) << "no path outgrew the first call's room";
    EXPECT_EQ(quarn_slider_path(&map, 0, QUARN_DEFAULT_TOLERANCE, nullptr, 0, nullptr, 0, nullptr),
              QUARN_ANALYSIS_ERROR_WORK)
        << "the long Bezier piece needs no work storage: the retry with work is not exercised";
}

TEST(AnalysisCompanion, ErrorsAreExceptionsWithTheLibrarysText) {
    const quarn_engine::parsed_beatmap map = parse_text(two_sliders);
    auto message_of = [](auto call) -> std::string {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no exception";
    };

    EXPECT_THROW(map.slider_path(3), std::out_of_range);
    // 2^32 + 1 must not be cut to 32 bits and name hit object 1, a slider.
    EXPECT_THROW(map.slider_path((size_t{1} << 32) | 1), std::out_of_range);
    EXPECT_EQ(message_of([&] { map.slider_path(3); }),
              "quarn_engine: quarn_slider_path: hit object index out of range (hit object 3 of 3)");

    EXPECT_THROW(map.slider_path(0), std::invalid_argument);
    EXPECT_EQ(message_of([&] { map.slider_path(0); }),
              "quarn_engine: quarn_slider_path: the hit object is not a slider (hit object 0)");

    EXPECT_THROW(quarn_engine::slider_polyline{}.position_at(0.5), std::out_of_range);
    EXPECT_THROW(quarn_engine::slider_polyline{}.end_position(1), std::out_of_range);

    // A record whose slider index points past its sliders.
    analysis_map broken;
    broken.add_slider(0, {0, 0}, 'L', {{10, 0}}, 10);
    broken.objects[0].slider_index = 5;
    const beatmap& record = broken.bind();
    try {
        quarn_engine::slider_path(record, 0);
        ADD_FAILURE() << "no exception";
    } catch (const quarn_engine::analysis_error& e) {
        EXPECT_EQ(e.status(), QUARN_ANALYSIS_ERROR_RECORD);
        EXPECT_NE(std::string(e.what()).find(quarn_analysis_error_text(QUARN_ANALYSIS_ERROR_RECORD)), std::string::npos)
            << e.what();
    }
    // Counts beyond what the library takes are refused before anything is
    // read or allocated.
    analysis_map huge;
    beatmap too_large = huge.bind();
    hit_object one{};
    too_large.hit_objects = {&one, uint64_t{1} << 31};
    EXPECT_THROW(quarn_engine::object_timings(too_large), std::length_error);
    EXPECT_THROW(quarn_engine::statistics(too_large), std::length_error);
    too_large.hit_objects = {nullptr, 1};
    EXPECT_THROW(quarn_engine::statistics(too_large), quarn_engine::analysis_error);
}

}  // namespace
