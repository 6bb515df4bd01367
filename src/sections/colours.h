// "[Colours]": lines of the form <key> : <red>,<green>,<blue>[,<ignored>].
// Every value must be a valid colour, whatever the key; the colours of
// "Combo1" to "Combo8" are appended in line order as 0x00RRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn_engine.h"

namespace quarn {

struct colour_result {
    uint32_t value;  // (R << 16) | (G << 8) | B
    bool ok;
};

// Three or four ","-separated parts; red, green and blue are integers from 0
// to 255 with ASCII white space allowed around each. A fourth part is not
// read, a fifth is not allowed.
colour_result parse_colour(const uint8_t* text, size_t length);

// One line that is not blank, a comment or a header, leading white space
// included. A "//" anywhere starts a comment; a line without ":" before it or
// with an invalid colour is counted in invalid_line_count.
void parse_colour_line(beatmap& map, uint64_t& colour_count, const uint8_t* line, size_t length);

}  // namespace quarn
