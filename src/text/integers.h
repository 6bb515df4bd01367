// Integer and enumeration readers.
#pragma once

#include <cstdint>

#include "quarn_engine.h"
#include "text/keyed_table.h"

namespace quarn {

struct int_result {
    int32_t value;
    bool ok;  // when false, value is meaningless
};

// The whole range as one signed decimal integer in [-2147483647, 2147483647],
// ASCII white space allowed around it.
int_result parse_int32(text_ref text);

// An integer in the full int32 range, or a ","-separated list of words from
// `table` whose values are ORed together.
template <size_t N, size_t B>
int_result parse_enum(text_ref text, const keyed_table<int32_t, N, B>& table);

// One integer at the start of [begin, end): returns the position after it and
// the white space behind it, or `begin` on failure. *value may be written also
// when the call fails.
const uint8_t* parse_integer(const uint8_t* begin, const uint8_t* end, int64_t* value);

}  // namespace quarn
