// The line rules of the key/value loop, checked once through "[General]" and
// "[Metadata]": splitting at the first ":", trimming, blank and comment lines,
// unknown keys, counting of rejected values and the header line that ends a
// section.
#include <gtest/gtest.h>

#include <string>

#include "harness/guarded_input.h"
#include "key_value_cases.h"

namespace quarn::test {
namespace {

constexpr std::string_view general = "osu file format v14\n[General]\n";

TEST(KeyValueLoop, KeyAndValueAreTrimmedAndSplitAtTheFirstColon) {
    const text_case cases[] = {
        {"AudioFilename:a.mp3", &beatmap::audio_filename, "a.mp3", 0},
        {"AudioFilename : a.mp3", &beatmap::audio_filename, "a.mp3", 0},
        {"  AudioFilename\t:\t a.mp3 \t", &beatmap::audio_filename, "a.mp3", 0},
        {"\v\fAudioFilename:a.mp3\r\n", &beatmap::audio_filename, "a.mp3", 0},
        // Unicode white space: U+3000 before the key, U+00A0 and U+2028 around the value.
        {"\xE3\x80\x80" "AudioFilename\xC2\xA0:\xE2\x80\xA8 a.mp3\xC2\xA0", &beatmap::audio_filename, "a.mp3", 0},
        // Only the first ":" splits; "//" inside a value is kept.
        {"AudioFilename: C:\\x:y.mp3 ", &beatmap::audio_filename, "C:\\x:y.mp3", 0},
        {"AudioFilename: a//b.mp3", &beatmap::audio_filename, "a//b.mp3", 0},
        {"AudioFilename:", &beatmap::audio_filename, "", 0},
        {"AudioFilename: \t ", &beatmap::audio_filename, "", 0},
        // The ":" lies past the first 32-byte block of the line.
        {"AudioFilename                                        :far.mp3", &beatmap::audio_filename, "far.mp3", 0},
        {"AudioFilename: 0123456789012345678901234567890123456789.mp3", &beatmap::audio_filename,
         "0123456789012345678901234567890123456789.mp3", 0},
    };
    check_cases(general, QUARN_PARSE_GENERAL, cases);

    const text_case metadata[] = {
        {"Title: Part one: the return ", &beatmap::title, "Part one: the return", 0},
        {"Title:::", &beatmap::title, "::", 0},
    };
    check_cases("[Metadata]\n", QUARN_PARSE_METADATA, metadata);
}

// Every line here is ignored: mode keeps its value and nothing is counted.
TEST(KeyValueLoop, IgnoredLinesChangeNothing) {
    const field_case<int32_t> cases[] = {
        {"", &beatmap::mode, 2, 0},
        {"\n\n\r\n\r", &beatmap::mode, 2, 0},
        {" \t \t", &beatmap::mode, 2, 0},
        {"//Mode:3", &beatmap::mode, 2, 0},
        {"   \t// Mode: 3", &beatmap::mode, 2, 0},
        {"Mode 3", &beatmap::mode, 2, 0},
        {"mode:3", &beatmap::mode, 2, 0},
        {"MODE:3", &beatmap::mode, 2, 0},
        {"Mod:3", &beatmap::mode, 2, 0},
        {"Mode3:3", &beatmap::mode, 2, 0},
        {":3", &beatmap::mode, 2, 0},
        {"NoSuchKey:3", &beatmap::mode, 2, 0},
        // 25 bytes: longer than any key; 24 bytes: hashed and not found.
        {"SamplesMatchPlaybackRateX:1", &beatmap::mode, 2, 0},
        {"SamplesMatchPlaybackRatX:1", &beatmap::mode, 2, 0},
        // A key of another section.
        {"Title:Mode", &beatmap::mode, 2, 0},
        // Not a header: a blank before '[' or text after ']'; no ":" either.
        {" [General]", &beatmap::mode, 2, 0},
        {"[General] x", &beatmap::mode, 2, 0},
    };
    check_cases(general, QUARN_PARSE_GENERAL, cases);
}

TEST(KeyValueLoop, ColonOnTheNextLineIsNotTaken) {
    // The 32-byte block that holds "Mode 3" also holds the next line's ":".
    const parse_result r = parse_guarded(std::string(general) + "Mode 3\nAudioFilename:x\nSampleVolume 1", QUARN_PARSE_GENERAL,
                                         sentinel_beatmap());
    EXPECT_EQ(r.map.mode, 2);
    EXPECT_EQ(r.text(r.map.audio_filename), "x");
    EXPECT_EQ(r.map.sample_volume, 105);
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

TEST(KeyValueLoop, RejectedValuesOfKnownKeysAreCounted) {
    beatmap initial = sentinel_beatmap();
    initial.invalid_line_count = 5;  // added to, never reset
    const parse_result r = parse_guarded(std::string(general) +
                                             "Mode:9\n"
                                             "SampleVolume:\n"
                                             "AudioLeadIn: 3 // three\n"
                                             "Unknown:9\n"
                                             "Countdown:2\n",
                                         QUARN_PARSE_GENERAL, initial);
    EXPECT_EQ(r.map.mode, 2);
    EXPECT_EQ(r.map.sample_volume, 105);
    EXPECT_EQ(r.map.audio_lead_in, 101);
    EXPECT_EQ(r.map.countdown, 2);
    EXPECT_EQ(r.map.invalid_line_count, 8u);
}

TEST(KeyValueLoop, LastAcceptedValueWins) {
    const field_case<int32_t> cases[] = {
        {"Mode:1\nMode:3", &beatmap::mode, 3, 0},
        {"Mode:1\nMode:9", &beatmap::mode, 1, 1},
        {"Mode:9\nMode:1\nMode:x", &beatmap::mode, 1, 2},
        // A second "[General]" is read as well and overwrites.
        {"Mode:1\n[General]\nMode:3", &beatmap::mode, 3, 0},
    };
    check_cases(general, QUARN_PARSE_GENERAL, cases);
}

// With only "[General]" requested the walk stops at the header line that ends
// it, so a "Mode" line after that header must not be read.
TEST(KeyValueLoop, AnyHeaderLineEndsTheSection) {
    const field_case<int32_t> cases[] = {
        {"Mode:1\n[Events]\nMode:3", &beatmap::mode, 1, 0},
        {"Mode:1\n[Events] \t\nMode:3", &beatmap::mode, 1, 0},
        {"Mode:1\n[NoSuchSection]\nMode:3", &beatmap::mode, 1, 0},
        {"Mode:1\n[]\nMode:3", &beatmap::mode, 1, 0},
        {"Mode:1\r\n[Events]\r\nMode:3", &beatmap::mode, 1, 0},
        // Ordinary lines: the section goes on.
        {"Mode:1\n [Events]\nMode:3", &beatmap::mode, 3, 0},
        {"Mode:1\n[Events]x\nMode:3", &beatmap::mode, 3, 0},
        {"Mode:1\n[Events:x]y\nMode:3", &beatmap::mode, 3, 0},
    };
    check_cases(general, QUARN_PARSE_GENERAL, cases);
}

TEST(KeyValueLoop, ReturnsTheNextHeaderToTheWalk) {
    const parse_result r = parse_guarded(
        "[General]\nMode:1\n[Metadata]\nTitle:t\n[Difficulty]\nHPDrainRate:4\n[Editor]\nGridSize:8",
        QUARN_PARSE_GENERAL | QUARN_PARSE_METADATA | QUARN_PARSE_DIFFICULTY | QUARN_PARSE_EDITOR, sentinel_beatmap());
    EXPECT_EQ(r.map.mode, 1);
    EXPECT_EQ(r.text(r.map.title), "t");
    EXPECT_EQ(r.map.hp_drain_rate, 4.0);
    EXPECT_EQ(r.map.grid_size, 8);
}

TEST(KeyValueLoop, LineBreaksOfEveryKindSplitAlike) {
    const char* inputs[] = {
        "[General]\nMode:1\nAudioLeadIn:5\nCountdown:2\nSampleVolume:9",
        "[General]\r\nMode:1\r\nAudioLeadIn:5\r\nCountdown:2\r\nSampleVolume:9\r\n",
        "[General]\rMode:1\rAudioLeadIn:5\rCountdown:2\rSampleVolume:9\r",
        "[General]\n\rMode:1\n\r\n\rAudioLeadIn:5\r\r\nCountdown:2\n\n\nSampleVolume:9\n",
    };
    for (const char* input : inputs) {
        const parse_result r = parse_guarded(input, QUARN_PARSE_GENERAL, sentinel_beatmap());
        EXPECT_EQ(r.map.mode, 1) << input;
        EXPECT_EQ(r.map.audio_lead_in, 5) << input;
        EXPECT_EQ(r.map.countdown, 2) << input;
        EXPECT_EQ(r.map.sample_volume, 9) << input;
        EXPECT_EQ(r.map.invalid_line_count, 0u) << input;
    }
}

TEST(KeyValueLoop, EmptySectionAtTheEndOfTheInput) {
    for (const char* input : {"[General]", "[General]\n", "[General]\r\n", "[General]\n\n"}) {
        const parse_result r = parse_guarded(input, QUARN_PARSE_GENERAL, sentinel_beatmap());
        EXPECT_EQ(r.map.mode, 2) << input;
        EXPECT_EQ(r.map.invalid_line_count, 0u) << input;
    }
}

// Lines of every length around the 32-byte block size, each ending at the end
// of the input (so the ":" search meets the padding) or before another line.
TEST(KeyValueLoop, LinesAroundTheBlockSize) {
    for (size_t length = 1; length <= 70; ++length) {
        const std::string name(length, 'n');
        for (const char* after : {"", "\n", "\nMode 1"}) {
            const parse_result r =
                parse_guarded(std::string(general) + "AudioFilename:" + name + after, QUARN_PARSE_GENERAL,
                              sentinel_beatmap());
            EXPECT_EQ(r.text(r.map.audio_filename), name);
            const parse_result no_colon =
                parse_guarded(std::string(general) + "AudioFilename " + name + after, QUARN_PARSE_GENERAL,
                              sentinel_beatmap());
            EXPECT_EQ(no_colon.text(no_colon.map.audio_filename), untouched_text);
        }
    }
}

}  // namespace
}  // namespace quarn::test
