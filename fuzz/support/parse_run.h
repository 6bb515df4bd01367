// One parse call the way a careful host makes it, for the fuzzers, the record
// dumps and the hardening tests: a record whose every field holds a known
// value (text fields point at a caller-owned string outside the input), and
// array storage of exactly the chosen capacity followed by two canary
// elements that parse must never touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_case.h"
#include "quarn_engine.h"

namespace quarn::fuzz {

// The caller's own default text: a text field that parse leaves alone keeps
// pointing here.
inline const uint8_t* caller_text() {
    static const uint8_t text[] = "caller default";
    return text;
}
constexpr uint64_t caller_text_length = 14;

constexpr uint8_t canary_byte = 0xA5;
constexpr size_t canary_elements = 2;

// The eight arrays in record order, with their element sizes.
constexpr size_t element_size[array_count] = {
    sizeof(break_period), sizeof(uint32_t), sizeof(timing_point), sizeof(hit_object),
    sizeof(slider),       sizeof(slider_segment), sizeof(control_point), sizeof(double)};
constexpr const char* array_name[array_count] = {"breaks",      "combo_colours",   "timing_points",
                                                 "hit_objects", "sliders",         "slider_segments",
                                                 "control_points", "velocity_presets"};

inline out_array* array_of(beatmap& m, size_t i) {
    out_array* arrays[array_count] = {&m.breaks,  &m.combo_colours,   &m.timing_points,  &m.hit_objects,
                                      &m.sliders, &m.slider_segments, &m.control_points, &m.velocity_presets};
    return arrays[i];
}
inline const out_array* array_of(const beatmap& m, size_t i) { return array_of(const_cast<beatmap&>(m), i); }

// Every text_ref field of the record, with its name.
template <typename F>
void for_each_text_field(beatmap& m, F f) {
    f("audio_filename", m.audio_filename);
    f("overlay_position", m.overlay_position);
    f("skin_preference", m.skin_preference);
    f("bookmarks", m.bookmarks);
    f("title", m.title);
    f("title_unicode", m.title_unicode);
    f("artist", m.artist);
    f("artist_unicode", m.artist_unicode);
    f("creator", m.creator);
    f("version", m.version);
    f("source", m.source);
    f("tags", m.tags);
    f("background_file", m.background_file);
    f("video_file", m.video_file);
}

// The record a host prepares: distinctive defaults, so that a field written
// without cause shows up in the dumps.
inline beatmap initial_record(const fuzz_case& c) {
    beatmap m;
    std::memset(&m, 0, sizeof m);
    m.format_version = c.format_version;
    for_each_text_field(m, [](const char*, text_ref& t) { t = {caller_text(), caller_text_length}; });
    m.audio_lead_in = -7;
    m.preview_time = -1;
    m.countdown = 1;
    m.sample_set = 1;
    m.sample_volume = 100;
    m.stack_leniency = 0.7;
    m.mode = c.mode;
    m.countdown_offset = 0;
    m.distance_spacing = 1.0;
    m.beat_divisor = 4;
    m.grid_size = 32;
    m.timeline_zoom = 1.0;
    m.beatmap_id = -1;
    m.beatmap_set_id = -1;
    m.hp_drain_rate = 5.0;
    m.circle_size = c.circle_size;
    m.overall_difficulty = 5.0;
    m.approach_rate = -3.0;  // always overwritten
    m.slider_multiplier = 1.4;
    m.slider_tick_rate = 1.0;
    m.fast_path_count = c.counters_start;
    m.general_path_count = c.counters_start + 1;
    m.invalid_line_count = c.counters_start + 2;
    m.ignored_event_line_count = c.counters_start + 3;
    return m;
}

// The result of one call: the record before and after, the written elements
// copied out, and whether a canary element was touched.
struct parse_outcome {
    beatmap before{};
    beatmap after{};
    std::vector<uint8_t> elements[array_count];  // the first min(count, capacity) elements, raw
    std::string damaged_canaries;                // names of arrays written past their capacity
    const uint8_t* input = nullptr;
    uint64_t length = 0;
    uint32_t flags = 0;

    template <typename T>
    const T* array(size_t i) const {
        return reinterpret_cast<const T*>(elements[i].data());
    }
    size_t count(size_t i) const { return elements[i].size() / element_size[i]; }
};

// Storage for the eight arrays, kept between calls so that a fuzzer does not
// allocate per input.
class array_storage {
public:
    void bind(beatmap& m, const fuzz_case& c) {
        for (size_t i = 0; i < array_count; ++i) {
            const size_t bytes = (c.capacity[i] + canary_elements) * element_size[i];
            if (buffers_[i].size() < bytes) buffers_[i].resize(bytes);
            std::memset(buffers_[i].data(), canary_byte, bytes);
            capacity_[i] = c.capacity[i];
            *array_of(m, i) = {buffers_[i].data(), c.capacity[i]};
        }
    }

    void collect(parse_outcome& o) const {
        for (size_t i = 0; i < array_count; ++i) {
            const size_t size = element_size[i];
            const uint8_t* b = buffers_[i].data();
            for (size_t k = capacity_[i] * size; k < (capacity_[i] + canary_elements) * size; ++k)
                if (b[k] != canary_byte) {
                    o.damaged_canaries += array_name[i];
                    o.damaged_canaries += ' ';
                    break;
                }
            uint64_t n = array_of(o.after, i)->count;
            if (n > capacity_[i]) n = capacity_[i];
            o.elements[i].assign(b, b + n * size);
        }
    }

private:
    std::vector<uint8_t> buffers_[array_count];
    uint64_t capacity_[array_count] = {};
};

using parse_function = void (*)(const uint8_t* data, uint64_t length, beatmap* out, uint32_t flags);

// Parses `length` bytes at `input` (placed by the caller with its padding)
// into a fresh record prepared for case `c`, or into a copy of `record` (a
// record that an earlier call filled) with fresh arrays.
inline parse_outcome run_parse(parse_function parse, const fuzz_case& c, const uint8_t* input, uint64_t length,
                               array_storage& storage, const beatmap* record = nullptr) {
    parse_outcome o;
    o.after = record != nullptr ? *record : initial_record(c);
    storage.bind(o.after, c);
    o.before = o.after;
    o.input = input;
    o.flags = c.flags;
    o.length = length;
    parse(input, length, &o.after, c.flags);
    storage.collect(o);
    return o;
}

}  // namespace quarn::fuzz
