// "[TimingPoints]" internals: the per-line readers behind parse_timing_points,
// declared here so that the tests can reach them. The section parser itself is
// declared with the other section parsers in engine/section_parsers.h.
//
// A timing line holds up to eight ","-separated fields; the first two are
// required and fields after the eighth are ignored:
//
//   time, beat_length, meter, sample_set, sample_index, volume, uninherited, effects
//
// Defaults for missing fields: meter 4, sample_set 0, sample_index 0,
// volume 100, uninherited true, effects 0.
#pragma once

#include <cstdint>

#include "engine/lines.h"
#include "quarn_engine.h"

namespace quarn {

// A line and its 64-byte classification, built once per line and shared by the
// fast path and the general reader. Bit i of a mask stands for byte i of the
// line; both masks are cut to the line, so they are 0 past its end and fully
// meaningful only for lines of at most 64 bytes.
struct timing_line_block {
    line_span line;
    uint64_t commas;      // ','
    uint64_t non_digits;  // every byte other than '0'..'9'
};

// Finds the line that starts at `pos` (pos < end) and classifies its first 64
// bytes.
timing_line_block classify_timing_line(const uint8_t* pos, const uint8_t* end);

struct timing_line_result {
    timing_point point;
    bool accepted;
};

// The fast path for the common shape: eight short, purely numeric fields.
// Declines (accepted false) every line it does not take; for a line it takes,
// the record is bit for bit the one parse_timing_line gives.
timing_line_result fast_timing_line(const timing_line_block& block, int32_t time_offset);

// The general reader of one line [line, line_end). `commas` is the comma mask
// of the line when it is at most 64 bytes long, ignored otherwise.
timing_line_result parse_timing_line(const uint8_t* line, const uint8_t* line_end, uint64_t commas,
                                     int32_t time_offset);

// A beat length: a decimal number of magnitude at most 2147483647, or "nan" in
// any letter case (a positive quiet NaN whatever its sign). Returns the position
// after it and the white space behind it, or `first` when nothing was read.
const uint8_t* read_beat_length(const uint8_t* first, const uint8_t* last, double* value);

// A meter field [first, last) that begins with "0": its digits give the meter
// when they are below 2^31 and only white space follows them; otherwise the
// meter becomes 4. Never rejects.
void read_lenient_meter(const uint8_t* first, const uint8_t* last, int32_t* meter);

}  // namespace quarn
