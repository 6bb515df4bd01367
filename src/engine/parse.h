// The parse entry and the preamble readers, visible to the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn_engine.h"

namespace quarn {

void parse(const uint8_t* data, uint64_t length, beatmap* out, uint32_t flags) noexcept;

// The lines before the first header: every non-empty, non-comment line is
// examined for "osu file format v" and a number; the last version found wins.
// Returns the start of the first header line, or `end`.
const uint8_t* read_preamble(const uint8_t* pos, const uint8_t* end, beatmap& map);

// The first "osu file format v" in the line, then an optional sign and at
// least one digit; the value saturates to the int32 range.
bool read_format_version(const uint8_t* line, size_t length, int32_t& version);

}  // namespace quarn
