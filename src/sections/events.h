// "[Events]": the three event lines the parser interprets, and the line-end
// search of the section loop.
//
// An event line is comma-separated and its first field is the type, looked up
// exactly as it stands in event_type_table:
//   "0"             background   0,<start time>,<file name>[,...]
//   "1", "Video"    video        1,<start time>,<file name>[,...]
//   "2", "Break"    break        2,<start>,<end>
// Every other non-blank, non-comment line (storyboard commands, which are
// indented with a space or '_', and types the table does not hold) is only
// counted in ignored_event_line_count.
#pragma once

#include <cstdint>

#include "engine/lines.h"
#include "quarn_engine.h"
#include "simd/bits.h"
#include "simd/vec128.h"
#include "text/keyed_table.h"

namespace quarn {

// The handler of one event type. `rest` is the byte after the comma that ends
// the type field; `line_end` is the line's CR or LF, or the end of the input.
using event_line_handler = void (*)(beatmap& map, uint64_t& break_count, const uint8_t* rest, const uint8_t* line_end,
                                    int32_t time_offset);

void background_line(beatmap& map, uint64_t& break_count, const uint8_t* rest, const uint8_t* line_end,
                     int32_t time_offset);
void video_line(beatmap& map, uint64_t& break_count, const uint8_t* rest, const uint8_t* line_end, int32_t time_offset);
void break_line(beatmap& map, uint64_t& break_count, const uint8_t* rest, const uint8_t* line_end, int32_t time_offset);

inline constexpr keyed_word<event_line_handler> event_type_words[] = {
    {"0", background_line}, {"1", video_line}, {"Video", video_line}, {"2", break_line}, {"Break", break_line},
};
inline constexpr auto event_type_table = make_keyed_table(event_type_words);
static_assert(sizeof(event_type_table.buckets) / sizeof(uint64_t) == 16 && event_type_table.max_key_length == 5);

struct event_file_name {
    text_ref name;
    bool ok;
};

// The file name field of a background or video line: the field after the
// first comma at or after `first` (the start time's end), up to the next comma
// or `last`, with blanks cut from both ends and then one pair of enclosing
// double quotes removed. Fails when no comma lies before `last`.
event_file_name read_event_file_name(const uint8_t* first, const uint8_t* last);

// The line-end search reads the 64 bytes at the line start whole, then 32-byte
// blocks that start before `end`: at most 63 bytes past the end of the input.
inline constexpr int event_line_read_ahead = 63;
static_assert(event_line_read_ahead < QUARN_PADDING);

// The line that starts at `pos` (pos < end). Most event lines are shorter than
// 64 bytes, so one 64-bit CR/LF mask of the first 64 bytes usually settles it;
// longer lines go on in 32-byte blocks, each 16-byte half giving the index of
// its first break as a lane minimum. A break at or past `end` never counts.
inline line_span event_line(const uint8_t* pos, const uint8_t* end) {
    const uint8_t* brk = nullptr;
    if (const uint64_t mask = simd::line_break_mask64(pos); mask != 0) {
        brk = pos + bits::lowest(mask);
    } else {
        for (const uint8_t* block = pos + 64; block < end; block += 32) {
            uint32_t index = simd::first_set_lane(simd::line_break_lanes(simd::load(block)));
            if (index == 16) index = 16 + simd::first_set_lane(simd::line_break_lanes(simd::load(block + 16)));
            if (index < 32) {
                brk = block + index;
                break;
            }
        }
    }
    if (brk == nullptr || brk >= end) return {pos, end, end};
    return {pos, brk, after_break(brk, end)};
}

}  // namespace quarn
