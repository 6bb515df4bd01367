// The section table and the two enumeration word tables of "[General]".
// Key tables live with their handlers in the section sources; the event type
// table lives with the event handlers.
#pragma once

#include <cstdint>

#include "text/keyed_table.h"

namespace quarn {

// Section ids; in parse_flags the bit of section n is 1 << n.
enum section_id : int32_t {
    general_section = 1,
    editor_section = 2,
    metadata_section = 3,
    difficulty_section = 4,
    events_section = 5,
    timing_points_section = 6,
    colours_section = 7,
    hit_objects_section = 8,
    unknown_section = 9,
};

// Header lines are looked up exactly as they stand, brackets included.
inline constexpr keyed_word<int32_t> section_words[] = {
    {"[General]", general_section},   {"[Editor]", editor_section},
    {"[Metadata]", metadata_section}, {"[Difficulty]", difficulty_section},
    {"[Events]", events_section},     {"[TimingPoints]", timing_points_section},
    {"[Colours]", colours_section},   {"[HitObjects]", hit_objects_section},
};
inline constexpr auto section_table = make_keyed_table(section_words);

inline constexpr keyed_word<int32_t> countdown_words[] = {
    {"None", 0}, {"Normal", 1}, {"HalfSpeed", 2}, {"DoubleSpeed", 3}};
inline constexpr auto countdown_table = make_keyed_table(countdown_words);

inline constexpr keyed_word<int32_t> sample_set_words[] = {{"None", 0}, {"Normal", 1}, {"Soft", 2}, {"Drum", 3}};
inline constexpr auto sample_set_table = make_keyed_table(sample_set_words);

static_assert(sizeof(section_table.buckets) / sizeof(uint64_t) == 16 && section_table.max_key_length == 14);
static_assert(sizeof(countdown_table.buckets) / sizeof(uint64_t) == 8 && countdown_table.max_key_length == 11);
static_assert(sizeof(sample_set_table.buckets) / sizeof(uint64_t) == 8 && sample_set_table.max_key_length == 6);

}  // namespace quarn
