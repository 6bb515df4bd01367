// Map statistics: the BPM range and the BPM in force longest, drain time
// with overlapping and partial breaks, object counts.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "analysis_support.h"

namespace {

using namespace quarn::test;

struct bpm_case {
    const char* name;
    std::vector<std::pair<double, double>> uninherited;  // time, beat length; file order
    std::vector<double> objects;                         // circle times
    double min, max, main;
    uint32_t flags;
};

TEST(AnalysisStatistics, BpmOfTheSectionsInForce) {
    const std::vector<bpm_case> cases = {
        // 120 BPM for 9000 + 5000 ms, 150 for 10000, 240 for 5000; the 60 BPM
        // point comes after the last object and does not count.
        {"sections of several lengths",
         {{25000, 250}, {0, 500}, {60000, 1000}, {20000, 500}, {10000, 400}},
         {1000, 30000},
         120, 240, 120, 0},
        {"a tie goes to the BPM in force first", {{1000, 250}, {0, 500}}, {0, 2000}, 120, 240, 120, 0},
        {"a range without length", {{0, 500}, {5000, 300}}, {5000}, 200, 200, 200, 0},
        // From 0 to the inherited point at 15000: 120 BPM for 1000 ms, 240 for
        // 4000, 60 for 10000.
        {"without objects, the timing points' range",
         {{0, 500}, {1000, 250}, {5000, 1000}},
         {},
         60, 240, 60, QUARN_STATISTICS_NO_OBJECTS},
        {"without uninherited points", {}, {0, 1000}, 60, 60, 60, QUARN_STATISTICS_NO_UNINHERITED},
    };
    for (const bpm_case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis_map m;
        for (const auto& [time, beat] : c.uninherited) m.add_timing(time, beat, true);
        m.add_timing(15000, -50, false);  // inherited points do not change the BPM
        for (double t : c.objects) m.add_object(QUARN_HIT_CIRCLE, t);
        const quarn_map_statistics s = statistics_of(m.bind());
        EXPECT_DOUBLE_EQ(s.bpm_min, c.min);
        EXPECT_DOUBLE_EQ(s.bpm_max, c.max);
        EXPECT_DOUBLE_EQ(s.bpm_main, c.main);
        EXPECT_EQ(s.flags, c.flags);
    }
}

// The range runs to the latest end (here a slider's), breaks count once where
// they overlap and only inside the range.
TEST(AnalysisStatistics, DrainTimeLeavesOutTheBreaks) {
    analysis_map m;
    m.add_timing(0, 500, true);
    m.add_object(QUARN_HIT_SPINNER, 5000, 256, 192, 9000);
    m.add_object(QUARN_HIT_CIRCLE, 1000);
    m.add_slider(20000, {0, 0}, 'L', {{100, 0}}, 100);  // 100 x 500 / 140 ms
    m.add_object(QUARN_HIT_HOLD, 3000, 0, 0, 4000);
    m.add_object(QUARN_HIT_NEW_COMBO, 2000);  // no kind bit
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m.breaks = {{12000, 16000}, {0, 500}, {19000, 25000}, {10000, 15000}, {nan, nan}, {11000, 11500}};
    const quarn_map_statistics s = statistics_of(m.bind());

    const double last = 20000 + 100 * (500 / 140.0);
    EXPECT_EQ(s.first_object_time, 1000);
    EXPECT_EQ(s.last_object_end, last);
    EXPECT_DOUBLE_EQ(s.break_time, 6000 + (last - 19000));
    EXPECT_DOUBLE_EQ(s.drain_time, 12000);
    EXPECT_EQ(s.object_count, 5u);
    EXPECT_EQ(s.circle_count, 1u);
    EXPECT_EQ(s.slider_count, 1u);
    EXPECT_EQ(s.spinner_count, 1u);
    EXPECT_EQ(s.hold_count, 1u);
    EXPECT_EQ(s.other_count, 1u);
}

TEST(AnalysisStatistics, SummarisesAParsedFile) {
    analysis_map m = analysis_map::parse(
        "osu file format v14\n[Difficulty]\nSliderMultiplier:1.6\n[Events]\n2,24900,34800\n"
        "[TimingPoints]\n1520,378.151260504202,4,2,1,60,1,0\n12870,-100,4,2,1,70,0,0\n"
        "35570,378.151260504202,4,2,2,65,1,0\n"
        "[HitObjects]\n256,192,1520,5,4,0:0:0:0:\n100,120,1898,1,0,0:0:0:0:\n"
        "256,192,5300,12,0,7000,0:0:0:0:\n256,300,8134,2,0,C|200:340|150:300|100:340|60:300,1,200\n");
    const quarn_map_statistics s = statistics_of(m.bind());
    const double bpm = 60000 / 378.151260504202;
    EXPECT_EQ(s.bpm_min, bpm);
    EXPECT_EQ(s.bpm_max, bpm);
    EXPECT_EQ(s.bpm_main, bpm);
    EXPECT_EQ(s.last_object_end, 8134 + 200 * (378.151260504202 / (1.6 * 100)));
    EXPECT_EQ(s.drain_time, s.last_object_end - 1520);
    EXPECT_EQ(s.break_time, 0);
    EXPECT_EQ(s.circle_count, 2u);
    EXPECT_EQ(s.slider_count, 1u);
    EXPECT_EQ(s.spinner_count, 1u);
}

TEST(AnalysisStatistics, RefusesBadArguments) {
    analysis_map m;
    m.add_timing(0, 500, true);
    m.add_object(QUARN_HIT_CIRCLE, 0);
    const beatmap& map = m.bind();
    work_storage work(map);
    quarn_map_statistics s{};
    EXPECT_EQ(quarn_map_statistics_of(nullptr, work.data(), work.bytes, &s), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_map_statistics_of(&map, work.data(), work.bytes, nullptr), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_map_statistics_of(&map, work.data(), work.bytes - 8, &s), QUARN_ANALYSIS_ERROR_WORK);
    EXPECT_EQ(quarn_map_statistics_of(&map, nullptr, 0, &s), QUARN_ANALYSIS_ERROR_WORK);
}

}  // namespace
