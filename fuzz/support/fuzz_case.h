// How a fuzz input becomes one parse call. The first eight bytes are the
// settings, the rest is the beatmap text:
//
//   byte 0, 1   parse_flags, little endian (bits 10 to 15 have no effect and
//               are kept so that they are exercised too)
//   byte 2      low four bits pick the format_version the record starts with
//               from version_choices (the file's own version line overrides it)
//   byte 3..6   one nibble per array picks its capacity from capacity_choices,
//               in record order: breaks, combo_colours, timing_points,
//               hit_objects, sliders, slider_segments, control_points,
//               velocity_presets (byte 3 low nibble first)
//   byte 7      bits 0-1: the caller's mode; bits 2-3 pick the caller's
//               circle_size; bits 4-7 times 3 start the four counters
//
// An input shorter than eight bytes reads the missing settings bytes as zero.
// Everything is derived by table so that a mutated byte always gives a valid,
// small configuration.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "quarn_engine.h"

namespace quarn::fuzz {

constexpr size_t settings_bytes = 8;
constexpr size_t array_count = 8;

constexpr int32_t version_choices[16] = {
    14, 4, 5, 128, 127, 3, 0, -1, 129, 6, 12, 13, std::numeric_limits<int32_t>::max(),
    std::numeric_limits<int32_t>::min(), 2000, 1};

constexpr uint64_t capacity_choices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 32, 64, 256, 1024, 4096};

// The last is a negative NaN with a payload, which the circle_size clamp must
// keep bit for bit.
constexpr double circle_size_choices[4] = {5.0, -1.0, 25.0, std::bit_cast<double>(uint64_t{0xFFF8000000012345})};

struct fuzz_case {
    uint32_t flags = 0;
    int32_t format_version = 14;
    uint64_t capacity[array_count] = {};
    int32_t mode = 0;
    double circle_size = 5.0;
    uint32_t counters_start = 0;
    const uint8_t* text = nullptr;  // the beatmap bytes
    size_t text_length = 0;
};

inline fuzz_case decode_fuzz_case(const uint8_t* data, size_t size) {
    uint8_t s[settings_bytes] = {};
    const size_t head = size < settings_bytes ? size : settings_bytes;
    if (head != 0) std::memcpy(s, data, head);
    fuzz_case c;
    c.flags = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8);
    c.format_version = version_choices[s[2] & 15];
    for (size_t i = 0; i < array_count; ++i) {
        const uint8_t byte = s[3 + i / 2];
        c.capacity[i] = capacity_choices[(i % 2 == 0) ? (byte & 15) : (byte >> 4)];
    }
    c.mode = s[7] & 3;
    c.circle_size = circle_size_choices[(s[7] >> 2) & 3];
    c.counters_start = static_cast<uint32_t>(s[7] >> 4) * 3;
    c.text = data + head;
    c.text_length = size - head;
    return c;
}

// The settings bytes of a case that asks for every section (and skips unknown
// ones) with capacities of 4096 elements: what the seed files start with.
constexpr uint8_t full_settings[settings_bytes] = {0xFE, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace quarn::fuzz
