// "[Editor]": the five table keys, the "VelocityPresets" list and the default
// presets that finalisation supplies when no such line was read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/guarded_input.h"
#include "key_value_cases.h"

namespace quarn::test {
namespace {

constexpr std::string_view editor = "osu file format v14\n[Editor]\n";
constexpr uint32_t editor_only = QUARN_PARSE_EDITOR;

TEST(Editor, TableKeys) {
    const text_case texts[] = {
        {"Bookmarks: 1000,2000 ", &beatmap::bookmarks, "1000,2000", 0},
        {"Bookmarks:", &beatmap::bookmarks, "", 0},
    };
    check_cases(editor, editor_only, texts);

    const field_case<int32_t> integers[] = {
        {"BeatDivisor:4", &beatmap::beat_divisor, 4, 0},
        {"BeatDivisor:0", &beatmap::beat_divisor, 1, 0},
        {"BeatDivisor:-2147483647", &beatmap::beat_divisor, 1, 0},
        {"BeatDivisor:64", &beatmap::beat_divisor, 64, 0},
        {"BeatDivisor:100", &beatmap::beat_divisor, 64, 0},
        {"BeatDivisor:4.5", &beatmap::beat_divisor, 107, 1},
        {"BeatDivisor:", &beatmap::beat_divisor, 107, 1},
        {"GridSize:-5", &beatmap::grid_size, -5, 0},  // no clamp
        {"GridSize:2147483647", &beatmap::grid_size, 2147483647, 0},
        {"GridSize:x", &beatmap::grid_size, 108, 1},
    };
    check_cases(editor, editor_only, integers);

    const field_case<double> doubles[] = {
        {"DistanceSpacing:1.2", &beatmap::distance_spacing, 1.2, 0},
        {"DistanceSpacing:-3", &beatmap::distance_spacing, 0.0, 0},
        {"DistanceSpacing:-0", &beatmap::distance_spacing, 0.0, 0},  // positive zero
        {"DistanceSpacing:-1e-400", &beatmap::distance_spacing, 0.0, 0},
        {"DistanceSpacing:2147483647", &beatmap::distance_spacing, 2147483647.0, 0},
        {"DistanceSpacing:2147483648", &beatmap::distance_spacing, 0.375, 1},
        {"DistanceSpacing:1e10", &beatmap::distance_spacing, 0.375, 1},
        {"DistanceSpacing:inf", &beatmap::distance_spacing, 0.375, 1},
        {"DistanceSpacing:nan", &beatmap::distance_spacing, 0.375, 1},
        {"DistanceSpacing:1,2", &beatmap::distance_spacing, 0.375, 1},
        {"DistanceSpacing:", &beatmap::distance_spacing, 0.375, 1},
        {"TimelineZoom:2.5", &beatmap::timeline_zoom, 2.5, 0},
        {"TimelineZoom:-0.5", &beatmap::timeline_zoom, 0.0, 0},
        {"TimelineZoom:-0", &beatmap::timeline_zoom, 0.0, 0},
        {"TimelineZoom:-inf", &beatmap::timeline_zoom, 0.625, 1},
    };
    check_cases(editor, editor_only, doubles);
}

struct presets_case {
    std::string_view lines;
    uint64_t capacity;
    std::vector<double> expected;  // the elements up to the final count
    uint32_t invalid;
};

void check_presets(const presets_case& c, uint32_t flags = editor_only) {
    capacities caps;
    caps.velocity_presets = c.capacity;
    const parse_result r = parse_guarded(std::string(editor) + std::string(c.lines), flags, sentinel_beatmap(), caps);
    EXPECT_EQ(r.map.velocity_presets.count, c.expected.size()) << c.lines;
    EXPECT_EQ(r.velocity_presets, c.expected) << c.lines;
    EXPECT_EQ(r.map.invalid_line_count, c.invalid) << c.lines;
}

TEST(Editor, VelocityPresets) {
    const presets_case cases[] = {
        {"VelocityPresets:0.5,1,2", 8, {0.5, 1.0, 2.0}, 0},
        {"VelocityPresets : 0.5 , 1 , 2 ", 8, {0.5, 1.0, 2.0}, 0},
        // Unusable and empty items are skipped without a count.
        {"VelocityPresets:1, x, ,2", 8, {1.0, 2.0}, 0},
        {"VelocityPresets:,,1,,", 8, {1.0}, 0},
        {"VelocityPresets:-1.5, 1e3 ,inf,nan,2147483648,1e400,3 4,2147483647", 8, {-1.5, 1000.0, 2147483647.0}, 0},
        {"VelocityPresets:1\xE3\x80\x80,\xC2\xA0" "2", 8, {1.0, 2.0}, 0},
        // Items across several 32-byte blocks.
        {"VelocityPresets:0.125,0.25,0.375,0.5,0.625,0.75,0.875,1,1.125,1.25,1.375,1.5", 16,
         {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0, 1.125, 1.25, 1.375, 1.5}, 0},
        // Exactly full.
        {"VelocityPresets:1,2,3", 3, {1.0, 2.0, 3.0}, 0},
        // Unusable items do not count against the capacity.
        {"VelocityPresets:1,x,2,,y", 2, {1.0, 2.0}, 0},
        // A later line replaces the list, from element 0.
        {"VelocityPresets:1,2,3\nVelocityPresets:4", 8, {4.0}, 0},
        {"VelocityPresets:1,2,3\nVelocityPresets:", 8, {}, 0},
        // Nothing usable: no presets, and no defaults either.
        {"VelocityPresets:", 8, {}, 0},
        {"VelocityPresets:x,,y", 8, {}, 0},
        {"VelocityPresets:", 0, {}, 0},
        // Too many usable values: the line is rejected and counted once.
        {"VelocityPresets:1,2,3", 2, {}, 1},
        {"VelocityPresets:1,2,3,4", 3, {}, 1},  // and no defaults
        {"VelocityPresets:1", 0, {}, 1},
        {"VelocityPresets:1,2,3\nVelocityPresets:1,2,3,4,5", 4, {1.0, 2.0, 3.0}, 1},
        // The other letter case is an unknown key: the defaults apply.
        {"velocitypresets:1,2", 8, {0.75, 1.0, 1.5}, 0},
    };
    for (const presets_case& c : cases) check_presets(c);
}

// A rejected list must leave the array exactly as the accepted list before it
// wrote it: its values must not be overwritten in part by the rejected one.
TEST(Editor, RejectedVelocityPresetsKeepTheEarlierList) {
    check_presets({"VelocityPresets:1,2\nVelocityPresets:5,6,7", 2, {1.0, 2.0}, 1});
    check_presets({"VelocityPresets:1,2\nVelocityPresets:5,x,6,7,8", 3, {1.0, 2.0}, 1});
    check_presets({"VelocityPresets:1,2\nVelocityPresets:5,6,7\nVelocityPresets:9", 2, {9.0}, 1});
    // The lines may lie in two "[Editor]" sections.
    check_presets({"VelocityPresets:1,2\n[Editor]\nVelocityPresets:5,6,7", 2, {1.0, 2.0}, 1});
}

// Finalisation supplies 0.75, 1.0 and 1.5 only when "[Editor]" is requested,
// no "VelocityPresets" line was read and the array holds at least three.
TEST(Editor, DefaultVelocityPresets) {
    struct row {
        std::string_view input;
        uint32_t flags;
        uint64_t capacity;
        std::vector<double> expected;
    };
    const std::vector<double> defaults = {0.75, 1.0, 1.5};
    const row rows[] = {
        {"", editor_only, 3, defaults},
        {"", QUARN_PARSE_ALL, 16, defaults},
        {"", editor_only, 2, {}},
        {"", QUARN_PARSE_ALL & ~QUARN_PARSE_EDITOR, 16, {}},
        {"osu file format v14\n[General]\nMode:1", QUARN_PARSE_ALL, 3, defaults},
        {"[Editor]\nBeatDivisor:4", editor_only, 3, defaults},
        {"[Editor]\nVelocityPresets:", editor_only, 3, {}},
        {"[Editor]\nVelocityPresets:1,2", QUARN_PARSE_ALL & ~QUARN_PARSE_EDITOR, 3, {}},
        {"[Editor]\nVelocityPresets:1,2", QUARN_PARSE_GENERAL | QUARN_PARSE_EDITOR, 3, {1.0, 2.0}},
    };
    for (const row& r : rows) {
        capacities caps;
        caps.velocity_presets = r.capacity;
        const parse_result p = parse_guarded(r.input, r.flags, sentinel_beatmap(), caps);
        EXPECT_EQ(p.map.velocity_presets.count, r.expected.size()) << r.input << " flags " << r.flags;
        EXPECT_EQ(p.velocity_presets, r.expected) << r.input << " flags " << r.flags;
    }
}

}  // namespace
}  // namespace quarn::test
