// One line at a time through the parser's own section parsers, to learn
// whether parse() rejects it.
//
// Each section parser is handed a single line: start = the line's first byte,
// end = its CR or LF (or the end of the input). A parser never lets bytes past
// `end` change a result and reads at most 64 bytes past it, which stays inside
// the input and its padding. The record it writes into is a scratch record
// whose arrays have room for every element the line can hold (work storage
// sized from the input's longest lines), so a line is rejected only for its
// format, never for lack of room; the parser's invalid_line_count rising is
// the verdict. What a line's acceptance depends on besides its bytes is set
// as parse() sets it: the format version in force (hit object coordinates and
// slider segments), and, per line, fresh running counts.
#pragma once

#include <cstdint>

#include "analysis/check_input.h"
#include "engine/parse_state.h"
#include "quarn_engine.h"

namespace quarn::check {

// What failed in a rejected line, where cheaply known.
enum class rejection_detail : uint8_t {
    key_value,       // the value of a known key (the key is given)
    break_event,     // a break event line
    timing_point,    // a timing point line
    colour,          // a colour line
    leading_fields,  // a hit object's x, y, time, type or hitSound
    no_kind,         // a hit object type without circle, slider, spinner or hold bit
    circle_rest,     // a circle's hit sample
    slider_rest,     // a slider's path, repeats, length, edge sets or hit sample
    spinner_rest,    // a spinner's end time or hit sample
    hold_rest,       // a hold's end time or hit sample
};

class line_checker {
public:
    // `work` is aligned for double and holds layout.bytes bytes.
    line_checker(void* work, const work_layout& layout, int32_t format_version);

    // Whether parse() rejects the line [begin, end) of section `section`
    // (1 to 8). The line is neither empty, nor white space, nor a comment,
    // nor a header line.
    bool rejected(int32_t section, const uint8_t* begin, const uint8_t* end);

    // For a rejected line: what failed; for a hit object, its type field too.
    struct detail {
        rejection_detail what;
        uint32_t type;
    };
    detail explain(int32_t section, const uint8_t* begin, const uint8_t* end);

    // The number of lines of the [Events] section body from `start` that
    // the parser does not read (what it adds to ignored_event_line_count).
    uint64_t ignored_event_lines(const uint8_t* start, const uint8_t* end);

private:
    beatmap map_{};
    hit_object object_{};
    slider slider_{};
    break_period break_{};
    timing_point timing_point_{};
    uint32_t colour_ = 0;
    approach_rate_slot approach_rate_;
    bool velocity_presets_seen_ = false;
    uint64_t velocity_presets_count_ = 0;
    editor_context editor_{};
    delimiter_vectors delimiters_;
    int32_t time_offset_ = 0;
};

}  // namespace quarn::check
