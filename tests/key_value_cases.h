// Table-driven checks for the key/value sections: each case is some lines of
// one section, the field they set, the value it must hold afterwards and the
// invalid_line_count the parse must end with. The record starts from
// distinctive values, so a rejected line is seen to leave its field alone.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "harness/guarded_input.h"

namespace quarn::test {

// The text every text field of sentinel_beatmap() refers to: it lies outside
// any input, so a field still holding it was never written.
inline constexpr std::string_view untouched_text = "untouched";

inline beatmap sentinel_beatmap() {
    beatmap m = blank_beatmap();
    const text_ref untouched{reinterpret_cast<const uint8_t*>(untouched_text.data()), untouched_text.size()};
    for (text_ref* t : {&m.audio_filename, &m.overlay_position, &m.skin_preference, &m.bookmarks, &m.title,
                        &m.title_unicode, &m.artist, &m.artist_unicode, &m.creator, &m.version, &m.source, &m.tags})
        *t = untouched;
    m.format_version = 14;
    m.audio_lead_in = 101;
    m.preview_time = 102;
    m.countdown = 103;
    m.sample_set = 104;
    m.sample_volume = 105;
    m.stack_leniency = 0.125;
    m.mode = 2;
    m.letterbox_in_breaks = true;
    m.widescreen_storyboard = true;
    m.epilepsy_warning = true;
    m.special_style = true;
    m.use_skin_sprites = true;
    m.samples_match_playback_rate = true;
    m.countdown_offset = 106;
    m.distance_spacing = 0.375;
    m.beat_divisor = 107;
    m.grid_size = 108;
    m.timeline_zoom = 0.625;
    m.beatmap_id = 109;
    m.beatmap_set_id = 110;
    m.hp_drain_rate = 0.25;
    m.circle_size = 3.0;
    m.overall_difficulty = 0.75;
    m.approach_rate = 0.875;
    m.slider_multiplier = 1.25;
    m.slider_tick_rate = 1.75;
    return m;
}

template <typename T>
struct field_case {
    std::string_view lines;  // the section's lines after its header
    T beatmap::*field;
    T expected;
    uint32_t invalid;  // invalid_line_count after the parse
};

struct text_case {
    std::string_view lines;
    text_ref beatmap::*field;
    std::string_view expected;  // untouched_text when the field must keep its value
    uint32_t invalid;
};

inline std::string describe(double v) {
    std::ostringstream out;
    out << std::setprecision(17) << v << " (bits 0x" << std::hex << std::bit_cast<uint64_t>(v) << ")";
    return out.str();
}

template <typename T>
void expect_same(const T& actual, const T& expected, std::string_view lines) {
    if constexpr (std::is_floating_point_v<T>)
        EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
            << "lines: " << lines << "\n  actual   " << describe(actual) << "\n  expected " << describe(expected);
    else
        EXPECT_EQ(actual, expected) << "lines: " << lines;
}

// Parses `prefix` (the preamble and the header line) followed by each case's
// lines with `flags`, starting from sentinel_beatmap().
template <typename T, size_t N>
void check_cases(std::string_view prefix, uint32_t flags, const field_case<T> (&cases)[N]) {
    for (const auto& c : cases) {
        const parse_result r = parse_guarded(std::string(prefix) + std::string(c.lines), flags, sentinel_beatmap());
        expect_same(r.map.*c.field, c.expected, c.lines);
        EXPECT_EQ(r.map.invalid_line_count, c.invalid) << "lines: " << c.lines;
    }
}

template <size_t N>
void check_cases(std::string_view prefix, uint32_t flags, const text_case (&cases)[N]) {
    for (const auto& c : cases) {
        const parse_result r = parse_guarded(std::string(prefix) + std::string(c.lines), flags, sentinel_beatmap());
        EXPECT_EQ(r.text(r.map.*c.field), c.expected) << "lines: " << c.lines;
        EXPECT_EQ(r.map.invalid_line_count, c.invalid) << "lines: " << c.lines;
    }
}

}  // namespace quarn::test
