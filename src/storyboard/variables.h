// [Variables]: "$name=value" lines, and their replacement in [Events] lines.
//
// The table lives in the read's work storage: one entry per variable line,
// sorted by the byte after the '$', then longest name first (then, for a name
// defined twice, latest definition first), with the start of each first
// byte's run in a 257-entry bucket array. At a '$' the first entry of the
// next byte's run whose name follows is the longest match. After the table
// comes the buffer that a line with variables is rewritten into: at most
// QUARN_SB_LINE_MAX bytes and QUARN_PADDING zero bytes behind them, so that
// the parser's readers can read it as they read the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn_storyboard.h"
#include "storyboard/output.h"

namespace quarn::storyboard {

struct variable_entry {
    const uint8_t* name;  // its '$' included
    const uint8_t* value;
    uint64_t value_length;
    uint64_t offset;      // of its line in the input
    uint32_t name_length;
    uint32_t line;
    uint32_t order;       // the definition's place among all variable lines
    uint32_t reserved;
};

// The work storage for `variable_lines` lines of [Variables] sections: 0
// bytes without any.
uint64_t variable_work_bytes(uint64_t variable_lines);

// One [Variables] line [begin, end): white space around it cut, a '$', at
// least one more byte before the first '=', blanks around the '='.
struct variable_line {
    text_ref name;
    text_ref value;
    bool ok;
};
variable_line read_variable_line(const uint8_t* begin, const uint8_t* end);

class variable_table {
public:
    // `work` holds variable_work_bytes(capacity) bytes, 8-byte aligned (or
    // is null for a capacity of 0).
    variable_table(void* work, uint64_t capacity);

    void add(const variable_entry& entry) {
        if (count_ < capacity_) entries_[count_++] = entry;
    }
    // Sorts the entries and reports names defined again (kept: the last
    // definition counts).
    void finish(storyboard_output& out);

    bool empty() const { return count_ == 0; }

    // The variable whose name (after its '$') starts at `after_dollar`,
    // longest first; nullptr when none does.
    const variable_entry* find(const uint8_t* after_dollar, const uint8_t* line_end) const;

    uint8_t* line_buffer() const { return buffer_; }

private:
    uint32_t* buckets_ = nullptr;  // 257 run starts
    variable_entry* entries_ = nullptr;
    uint8_t* buffer_ = nullptr;
    uint64_t capacity_ = 0;
    uint64_t count_ = 0;
};

// A line's body with its variables replaced.
struct substituted_line {
    const uint8_t* begin;
    const uint8_t* end;
    bool rewritten;            // [begin, end) lies in the table's line buffer
    bool too_long;             // longer than QUARN_SB_LINE_MAX: nothing usable
    uint32_t undefined_field;  // field of the first '$' that starts no name, QUARN_SB_NO_FIELD
};

// [begin, end) holds a '$' at first_dollar.
substituted_line substitute(const variable_table& table, const uint8_t* begin, const uint8_t* end,
                            const uint8_t* first_dollar);

}  // namespace quarn::storyboard
