// The [Events] lines of a storyboard, one after another: which object, loop
// or trigger each line belongs to, and the records they make.
//
// The reader keeps what is open: the object of the last depth-0 line and the
// loop or trigger of the last depth-1 L or T line under it. Their records are
// written when they close (at the next line of their depth or less, or at the
// end), since their lifetimes and command counts are known only then; the
// commands are written as they come. A line that cannot be read is reported
// and left out; the lines under a dropped object, loop or trigger are counted
// in its diagnostic.
#pragma once

#include <cstdint>
#include <limits>

#include "quarn_storyboard.h"
#include "storyboard/output.h"
#include "storyboard/variables.h"

namespace quarn::storyboard {

// Where a line is, for its records and diagnostics.
struct line_place {
    uint64_t number;  // 1-based
    uint64_t offset;  // of its first byte in the input
};

// A line's body: the bytes after its depth prefix, with its variables
// replaced; `rewritten` when they lie in the variable table's buffer (texts
// kept from them are then copied into the caller's text storage).
struct line_body {
    const uint8_t* begin;
    const uint8_t* end;
    bool rewritten;
};

class events_reader {
public:
    events_reader(storyboard_output& out, const variable_table& variables, int32_t time_offset)
        : out_(out), variables_(variables), time_offset_(static_cast<double>(time_offset)) {}

    // Reads the section body from `start`, whose first line is line
    // `first_line` of the input `data`. Returns the start of the next header
    // line, or `end`.
    const uint8_t* read_section(const uint8_t* data, const uint8_t* start, const uint8_t* end, uint64_t first_line);

    // Closes what is still open; after the last section.
    void finish() { close_object(); }

private:
    static constexpr uint64_t none = std::numeric_limits<uint64_t>::max();

    void line(const line_place& at, uint32_t depth, const line_body& body);
    void object_line(const line_place& at, const line_body& body);
    void member_line(const line_place& at, uint32_t depth, const line_body& body);
    void loop_line(const line_place& at, const line_body& body);
    void trigger_line(const line_place& at, const line_body& body);
    // A command line (letter, easing, times, values) of the open object, or
    // of its open loop or trigger when `in_group`.
    void command_line(const line_place& at, const line_body& body, bool in_group);

    void close_group();
    void close_object();

    uint64_t drop(const line_place& at, uint32_t code, uint32_t field) {
        return out_.report(at.number, at.offset, code, field, true, QUARN_SB_SECTION_EVENTS);
    }
    void note(const line_place& at, uint32_t code, uint32_t field) {
        out_.report(at.number, at.offset, code, field, false, QUARN_SB_SECTION_EVENTS);
    }
    text_ref kept_text(text_ref bytes, const line_body& body) {
        return body.rewritten ? out_.keep_text(bytes) : bytes;
    }

    storyboard_output& out_;
    const variable_table& variables_;
    double time_offset_;

    // The open object.
    bool object_open_ = false;
    uint64_t object_index_ = 0;
    quarn_sb_object object_{};
    double first_start_ = 0;  // its lifetime so far (valid when has_lifetime_)
    double last_end_ = 0;
    bool has_lifetime_ = false;

    // The open loop or trigger of the open object.
    enum class group : uint8_t { none, loop, trigger };
    group group_ = group::none;
    uint64_t group_index_ = 0;
    quarn_sb_loop loop_{};
    quarn_sb_trigger trigger_{};
    double body_first_ = 0;  // the loop body's span so far (valid when body_commands_ != 0)
    double body_last_ = 0;
    uint64_t body_commands_ = 0;

    // Diagnostics that count the lines under a dropped line: commands while
    // no object is open, and deeper lines under a dropped loop or trigger.
    uint64_t orphans_ = none;
    uint64_t group_orphans_ = none;
};

}  // namespace quarn::storyboard
