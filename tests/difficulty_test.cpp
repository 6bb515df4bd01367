// "[Difficulty]": the five table keys with their precision and clamps, the
// "ApproachRate" slot, and the final rules that fall back to
// overall_difficulty and clamp circle_size by mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "harness/guarded_input.h"
#include "key_value_cases.h"

namespace quarn::test {
namespace {

// Each case's input is appended to this header, so every line under test is read inside a
// "[Difficulty]" section of a v14 file.
constexpr std::string_view difficulty = "osu file format v14\n[Difficulty]\n";
// Only the Difficulty section is requested, so the sentinel record's mode 2 stays in force for the
// final CircleSize clamp in these cases.
constexpr uint32_t difficulty_only = QUARN_PARSE_DIFFICULTY;

// Values read at float precision come back widened to double. Expectations for decimals a float
// cannot hold, such as 6.1, are built the same way rather than written as double literals.
double widened(float f) { return static_cast<double>(f); }

TEST(Difficulty, FloatPrecisionKeys) {
    // Cases whose last field is 1 keep the sentinel value (0.25, 0.75 or 3.0), so a rejected value
    // leaves the field untouched. Range checks and clamps differ: 11 and 2147483648 clamp to 10,
    // while 3e9, nan and inf are rejected. -1 clamps to positive zero, but -0 keeps its sign.
    const field_case<double> cases[] = {
        {"HPDrainRate:5.5", &beatmap::hp_drain_rate, 5.5, 0},
        {"HPDrainRate:11", &beatmap::hp_drain_rate, 10.0, 0},
        {"HPDrainRate:10.000001", &beatmap::hp_drain_rate, 10.0, 0},
        {"HPDrainRate:2147483648", &beatmap::hp_drain_rate, 10.0, 0},
        {"HPDrainRate:-1", &beatmap::hp_drain_rate, 0.0, 0},  // positive zero
        {"HPDrainRate:-0", &beatmap::hp_drain_rate, -0.0, 0},
        {"HPDrainRate:1e-50", &beatmap::hp_drain_rate, 0.0, 0},
        {"HPDrainRate:6.1", &beatmap::hp_drain_rate, widened(6.1f), 0},
        {"HPDrainRate:", &beatmap::hp_drain_rate, 0.25, 1},
        {"HPDrainRate:abc", &beatmap::hp_drain_rate, 0.25, 1},
        {"HPDrainRate:3e9", &beatmap::hp_drain_rate, 0.25, 1},
        {"HPDrainRate:nan", &beatmap::hp_drain_rate, 0.25, 1},
        {"OverallDifficulty:8.3", &beatmap::overall_difficulty, widened(8.3f), 0},
        {"OverallDifficulty:-0.5", &beatmap::overall_difficulty, 0.0, 0},
        {"OverallDifficulty:-0", &beatmap::overall_difficulty, -0.0, 0},
        {"OverallDifficulty:12", &beatmap::overall_difficulty, 10.0, 0},
        {"OverallDifficulty:inf", &beatmap::overall_difficulty, 0.75, 1},
        // Unclamped here; the sentinel mode 2 limits it to [0, 10] at the end.
        {"CircleSize:4.2", &beatmap::circle_size, widened(4.2f), 0},
        {"CircleSize:-0", &beatmap::circle_size, -0.0, 0},
        {"CircleSize:x", &beatmap::circle_size, 3.0, 1},
    };
    check_cases(difficulty, difficulty_only, cases);
    // These pin the widened values, so the cases above cannot pass by comparing a literal with
    // itself. For example, 4.2f widens to 4.199999809265137, not 4.2.
    EXPECT_EQ(widened(4.2f), 4.199999809265137);
    EXPECT_EQ(widened(8.3f), 8.300000190734863);
}

TEST(Difficulty, SliderKeys) {
    // Slider keys keep double precision: 1.4 is expected exactly, not widened. They clamp to [0.4,
    // 3.6] and [0.5, 8], so -0 becomes 0.4 here and no sign of zero survives.
    const field_case<double> cases[] = {
        {"SliderMultiplier:1.4", &beatmap::slider_multiplier, 1.4, 0},
        {"SliderMultiplier:5", &beatmap::slider_multiplier, 3.6, 0},
        {"SliderMultiplier:3.6", &beatmap::slider_multiplier, 3.6, 0},
        {"SliderMultiplier:0.1", &beatmap::slider_multiplier, 0.4, 0},
        {"SliderMultiplier:-0", &beatmap::slider_multiplier, 0.4, 0},
        {"SliderMultiplier:nan", &beatmap::slider_multiplier, 1.25, 1},
        {"SliderMultiplier:1e400", &beatmap::slider_multiplier, 1.25, 1},
        {"SliderMultiplier:2147483648", &beatmap::slider_multiplier, 1.25, 1},
        {"SliderMultiplier:", &beatmap::slider_multiplier, 1.25, 1},
        {"SliderTickRate:0", &beatmap::slider_tick_rate, 0.5, 0},
        {"SliderTickRate:10", &beatmap::slider_tick_rate, 8.0, 0},
        {"SliderTickRate:2", &beatmap::slider_tick_rate, 2.0, 0},
        {"SliderTickRate:0.1", &beatmap::slider_tick_rate, 0.5, 0},
        {"SliderTickRate:1x", &beatmap::slider_tick_rate, 1.75, 1},
    };
    check_cases(difficulty, difficulty_only, cases);
}

// approach_rate after finalisation: the last accepted "ApproachRate", else
// overall_difficulty (0.75 in the sentinel record).
TEST(Difficulty, ApproachRate) {
    // Spaces around the key and value are tolerated. The key match is case-sensitive:
    // "approachrate" is neither applied nor counted as invalid. A later valid line overrides an
    // earlier one, but a later rejected line keeps the earlier value.
    const field_case<double> cases[] = {
        {"ApproachRate:9.5", &beatmap::approach_rate, 9.5, 0},
        {"ApproachRate:8.3", &beatmap::approach_rate, widened(8.3f), 0},
        {"ApproachRate:11", &beatmap::approach_rate, 10.0, 0},
        {"ApproachRate:-1", &beatmap::approach_rate, 0.0, 0},
        {"ApproachRate:-0", &beatmap::approach_rate, -0.0, 0},
        {"ApproachRate : 7 ", &beatmap::approach_rate, 7.0, 0},
        {"ApproachRate:8\nApproachRate:6", &beatmap::approach_rate, 6.0, 0},
        {"ApproachRate:", &beatmap::approach_rate, 0.75, 1},
        {"ApproachRate:x", &beatmap::approach_rate, 0.75, 1},
        {"ApproachRate:3e9", &beatmap::approach_rate, 0.75, 1},
        {"ApproachRate:9.5\nApproachRate:x", &beatmap::approach_rate, 9.5, 1},
        {"approachrate:5", &beatmap::approach_rate, 0.75, 0},
        {"OverallDifficulty:7", &beatmap::approach_rate, 7.0, 0},
        {"OverallDifficulty:7\nApproachRate:x", &beatmap::approach_rate, 7.0, 1},
        {"ApproachRate:4\nOverallDifficulty:7", &beatmap::approach_rate, 4.0, 0},
        // The slot survives into a second "[Difficulty]" section.
        {"ApproachRate:4\n[Difficulty]\nOverallDifficulty:7", &beatmap::approach_rate, 4.0, 0},
    };
    check_cases(difficulty, difficulty_only, cases);
}

TEST(Difficulty, ApproachRateFallsBackToTheCallersOverallDifficulty) {
    // "[Difficulty]" not requested: none of its lines counts.
    const parse_result skipped = parse_guarded("[Difficulty]\nApproachRate:9\nOverallDifficulty:3\nHPDrainRate:x",
                                               QUARN_PARSE_GENERAL, sentinel_beatmap());
    EXPECT_EQ(skipped.map.approach_rate, 0.75);
    EXPECT_EQ(skipped.map.overall_difficulty, 0.75);
    EXPECT_EQ(skipped.map.invalid_line_count, 0u);

    // Even empty input, or input without the section, still runs the fallback, copying the
    // caller's overall_difficulty of 0.75.
    for (const char* input : {"", "osu file format v14", "osu file format v14\n[General]\nMode:1"}) {
        const parse_result r = parse_guarded(input, QUARN_PARSE_ALL, sentinel_beatmap());
        EXPECT_EQ(r.map.approach_rate, 0.75) << input;
    }
}

TEST(Difficulty, CircleSizeIsClampedByModeAtTheEnd) {
    struct row {
        int32_t mode;
        double circle_size;  // the caller's value, kept when no line sets it
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows trace the bounds. Mode 3 clamps to [1, 18], and modes 0 and 1 clamp to [0, 10].
    // Mode 2 passes -0.0 through with its sign, and NaN passes through unchanged in both modes
    // tested.
    const row rows[] = {
        {3, 0.5, 1.0},  {3, 20.0, 18.0}, {3, 5.0, 5.0},   {3, 18.0, 18.0}, {0, 12.0, 10.0},
        {0, -1.0, 0.0}, {0, 4.0, 4.0},   {1, 11.0, 10.0}, {2, -0.0, -0.0}, {3, nan, nan},
        {0, nan, nan},
    };
    for (const row& r : rows) {
        // A fresh sentinel copy per row keeps each row's mode and circle_size from leaking into
        // the next.
        beatmap initial = sentinel_beatmap();
        initial.mode = r.mode;
        initial.circle_size = r.circle_size;
        // Applied with or without "[Difficulty]" in the file and the flags.
        for (uint32_t flags : {0u, QUARN_PARSE_DIFFICULTY}) {
            // The input holds no Difficulty lines, so the clamp acts on the caller's circle_size
            // alone.
            const parse_result p = parse_guarded("osu file format v14\n[Metadata]\nTitle:x", flags, initial);
            expect_same(p.map.circle_size, r.expected, "mode " + std::to_string(r.mode));
        }
    }
}

TEST(Difficulty, CircleSizeClampUsesTheParsedMode) {
    struct row {
        std::string_view input;
        uint32_t flags;
        double expected;
    };
    // The clamp runs after the whole file is read, so a Mode line placed after CircleSize still
    // decides the bound. For example, 20 followed by Mode:3 gives 18.
    const row rows[] = {
        {"[General]\nMode:3\n[Difficulty]\nCircleSize:0.5", QUARN_PARSE_ALL, 1.0},
        {"[Difficulty]\nCircleSize:20\n[General]\nMode:3", QUARN_PARSE_ALL, 18.0},
        {"[Difficulty]\nCircleSize:20\n[General]\nMode:0", QUARN_PARSE_ALL, 10.0},
        // "[General]" not requested: the caller's mode 2 applies.
        {"[General]\nMode:3\n[Difficulty]\nCircleSize:0.5", QUARN_PARSE_DIFFICULTY, 0.5},
        {"[General]\nMode:3\n[Difficulty]\nCircleSize:12", QUARN_PARSE_DIFFICULTY, 10.0},
        // A rejected mode keeps the caller's.
        {"[General]\nMode:4\n[Difficulty]\nCircleSize:0.5", QUARN_PARSE_ALL, 0.5},
    };
    for (const row& r : rows) {
        // Each row starts from the sentinel record, whose mode 2 is the fallback whenever
        // [General] is skipped or its Mode line is rejected.
        const parse_result p = parse_guarded(r.input, r.flags, sentinel_beatmap());
        expect_same(p.map.circle_size, r.expected, r.input);
    }
}

}  // namespace
}  // namespace quarn::test
