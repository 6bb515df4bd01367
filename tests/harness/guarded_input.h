// The input contract as a test fixture. Every parse in the tests goes through
// parse_guarded(): it places the input so that exactly 64 readable bytes follow
// it and the page after them is inaccessible (and, in a second placement, the
// page right before the input), fills those 64 bytes with zeros, 0xFF, random
// bytes and a pattern of the format's own delimiters, parses each, and fails
// the test unless every run yields the same record. Arrays get canary elements
// past their capacity that must survive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quarn_engine.h"

namespace quarn::test {

struct capacities {
    uint64_t breaks = 64;
    uint64_t combo_colours = 16;
    uint64_t timing_points = 256;
    uint64_t hit_objects = 1024;
    uint64_t sliders = 512;
    uint64_t slider_segments = 512;
    uint64_t control_points = 4096;
    uint64_t velocity_presets = 16;
};

// Bytes placed the way parse() input is: exactly 64 readable padding bytes
// (filled with `fill`) follow them and the page after those is inaccessible,
// as is the page before the mapping. For unit tests of readers that load
// whole words or vectors.
class guarded_bytes {
public:
    explicit guarded_bytes(std::string_view bytes, uint8_t fill = 0);
    ~guarded_bytes();
    guarded_bytes(const guarded_bytes&) = delete;
    guarded_bytes& operator=(const guarded_bytes&) = delete;

    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + length_; }
    uint64_t size() const { return length_; }
    // Refills the 64 padding bytes.
    void fill_padding(uint8_t fill);

private:
    uint8_t* base_ = nullptr;
    size_t mapped_ = 0;
    uint8_t* data_ = nullptr;
    uint64_t length_ = 0;
};

// The outcome of one parse, with the arrays copied out and every text_ref that
// points into the input rebased so that records of different placements
// compare equal. text() resolves a rebased reference.
struct parse_result {
    beatmap map{};
    std::vector<break_period> breaks;
    std::vector<uint32_t> combo_colours;
    std::vector<timing_point> timing_points;
    std::vector<hit_object> hit_objects;
    std::vector<slider> sliders;
    std::vector<slider_segment> slider_segments;
    std::vector<control_point> control_points;
    std::vector<double> velocity_presets;
    std::string input;

    // The referenced text; "<null>" for the empty reference (null, 0).
    std::string text(const text_ref& ref) const;
};

// A record with zeroed fields and counters; tests adjust what they need.
beatmap blank_beatmap();

parse_result parse_guarded(std::string_view input, uint32_t flags = QUARN_PARSE_ALL,
                           const beatmap& initial = blank_beatmap(), const capacities& caps = {});

// Field-by-field comparison (floating-point fields bitwise); returns the first
// difference, or an empty string.
std::string first_difference(const parse_result& a, const parse_result& b);

}  // namespace quarn::test
