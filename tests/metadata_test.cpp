// "[Metadata]": eight text keys that never reject and two 32-bit identifiers
// stored as 64-bit values.
#include <gtest/gtest.h>

#include <cstdint>

#include "harness/guarded_input.h"
#include "key_value_cases.h"

namespace quarn::test {
namespace {

// Each case's line is appended to this header, so every case is read as a line of the Metadata
// section of a version 14 file.
constexpr std::string_view metadata = "osu file format v14\n[Metadata]\n";
// Only the metadata flag is set, so these cases exercise the Metadata readers alone.
constexpr uint32_t metadata_only = QUARN_PARSE_METADATA;

// Each case gives the line, the member it targets, the expected text and the expected number of
// invalid lines. untouched_text is expected wherever the line must leave that member alone.
TEST(Metadata, TextKeys) {
    const text_case cases[] = {
        {"Title: Song ", &beatmap::title, "Song", 0},
        {"Title:", &beatmap::title, "", 0},
        // The bytes are kept as they are; only Unicode white space is trimmed.
        {"TitleUnicode:\xE3\x80\x80\xE6\xAD\x8C\xE3\x80\x80", &beatmap::title_unicode, "\xE6\xAD\x8C", 0},
        {"TitleUnicode:\xFF\xFE", &beatmap::title_unicode, "\xFF\xFE", 0},
        {"Artist:Someone", &beatmap::artist, "Someone", 0},
        {"ArtistUnicode:Someone Else", &beatmap::artist_unicode, "Someone Else", 0},
        {"Creator:maker", &beatmap::creator, "maker", 0},
        {"Version:Hard: extra", &beatmap::version, "Hard: extra", 0},
        {"Source: ", &beatmap::source, "", 0},
        {"Tags:a b,c", &beatmap::tags, "a b,c", 0},
        {"Tags:", &beatmap::tags, "", 0},
        // "Title" and "TitleUnicode" are distinct keys.
        {"TitleUnicode:u", &beatmap::title, untouched_text, 0},
        {"Title:t", &beatmap::title_unicode, untouched_text, 0},
        {"Artist:a\nArtist:b", &beatmap::artist, "b", 0},
    };
    check_cases(metadata, metadata_only, cases);
}

// -2147483648 fits in an int32_t but is still rejected, so the accepted range is the symmetric
// ±2147483647. A rejected line expects 109 or 110 and one invalid line. The BeatmapSetID:42 case
// expects that same 109 for a beatmap_id it never writes.
TEST(Metadata, Identifiers) {
    const field_case<int64_t> cases[] = {
        {"BeatmapID:123456", &beatmap::beatmap_id, 123456, 0},
        {"BeatmapID:-1", &beatmap::beatmap_id, -1, 0},
        {"BeatmapID:-2147483647", &beatmap::beatmap_id, -2147483647, 0},
        {"BeatmapID:2147483647", &beatmap::beatmap_id, 2147483647, 0},
        {"BeatmapID:3000000000", &beatmap::beatmap_id, 109, 1},
        {"BeatmapID:-2147483648", &beatmap::beatmap_id, 109, 1},
        {"BeatmapID:12 34", &beatmap::beatmap_id, 109, 1},
        {"BeatmapID:", &beatmap::beatmap_id, 109, 1},
        {"BeatmapSetID:-7", &beatmap::beatmap_set_id, -7, 0},
        {"BeatmapSetID:x", &beatmap::beatmap_set_id, 110, 1},
        {"BeatmapSetID:42", &beatmap::beatmap_id, 109, 0},
    };
    check_cases(metadata, metadata_only, cases);
}

// Every section but Metadata is requested. The title keeps its untouched value and the malformed
// BeatmapID line adds nothing to invalid_line_count, so the section's lines are skipped rather
// than rejected.
TEST(Metadata, NotParsedWhenNotRequested) {
    const parse_result r =
        parse_guarded("[Metadata]\nTitle:t\nBeatmapID:x", QUARN_PARSE_ALL & ~QUARN_PARSE_METADATA, sentinel_beatmap());
    EXPECT_EQ(r.text(r.map.title), untouched_text);
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

}  // namespace
}  // namespace quarn::test
