// The fields after hitSound: hit samples, spinner and hold end times, and
// whole slider paths.
#pragma once

#include <cstdint>

#include "engine/parse_state.h"
#include "quarn_engine.h"

namespace quarn {

// What the extended fields of one hit object line give back. The caller sets
// hit_sample empty and slider_index to -1 before the call.
struct extended_fields {
    double end_time = 0.0;  // as read, before the time offset (spinner, hold)
    text_ref hit_sample{nullptr, 0};
    int32_t slider_index = -1;
};

// Reads the rest of a hit object line by kind (circle, slider, spinner, hold,
// in that order of the type bits). `rest` is the position after hitSound: the
// ',' that follows it, or line_end. `time` is the start time as read.
bool read_extended_fields(beatmap& map, hit_object_counters& counts, uint32_t type, double time,
                          const uint8_t* rest, const uint8_t* line_end, const delimiter_vectors& delimiters,
                          extended_fields& fields);

// A slider's fields from the curve letter on (`pos` is the byte after the ','
// that follows hitSound). Writes the slider record only when the whole slider
// is accepted; on failure the control point and segment counts are restored.
bool read_slider(beatmap& map, hit_object_counters& counts, const uint8_t* pos, const uint8_t* line_end,
                 const delimiter_vectors& delimiters, extended_fields& fields);

}  // namespace quarn
