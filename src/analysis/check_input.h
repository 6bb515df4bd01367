// The check's survey of an input before any line is read: what kind of bytes
// it holds (signatures of binary formats, UTF-16, NUL bytes) and the numbers
// that size the work storage (the most '|' and ',' on one line) or are
// reported in summaries (overlong lines). One pass over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarn::check {

struct input_survey {
    uint64_t nul_count = 0;
    uint64_t first_nul = 0;       // offset of the first NUL byte
    uint64_t first_nul_line = 0;  // its 1-based line
    uint64_t max_pipes = 0;       // the most '|' on one line
    uint64_t max_commas = 0;      // the most ',' on one line
    uint64_t long_lines = 0;      // lines longer than QUARN_CHECK_LONG_LINE_BYTES
    uint64_t first_long_line = 0; // 1-based line of the first of them
    uint64_t longest_line = 0;    // bytes of the longest line
    uint64_t longest_line_number = 0;
};

// Lines are split as the parser splits them: at LF, CR, or CR LF (one break).
input_survey survey_input(const uint8_t* data, uint64_t length);

// What the first bytes say the input is, when they say it is not text.
enum class input_kind : uint8_t {
    text,
    utf16,   // a UTF-16 (or UTF-32) byte-order mark, or alternating zero bytes
    binary,  // the signature of a binary file format
};

struct input_verdict {
    input_kind kind;
    const char* what;  // for binary, the format the signature names; for utf16, how it was seen
};

input_verdict classify_input(const uint8_t* data, uint64_t length);

// Work storage for one line's elements, laid out in the caller's area.
struct work_layout {
    uint64_t control_points;    // capacity in elements
    uint64_t slider_segments;
    uint64_t velocity_presets;
    uint64_t bytes;             // the area needed, alignment slack included
};

work_layout plan_work(const input_survey& survey);

}  // namespace quarn::check
