// "[Editor]": bookmarks, spacing, divisor, grid, zoom and the velocity preset
// list.
//
// "VelocityPresets" is a ","-separated list of numbers stored from element 0
// of the caller's velocity_presets array; every such line replaces the list of
// the one before it. While sections are read that array's count word still
// holds the caller's capacity; parse() writes the number of presets into it at
// the end (or the defaults when no line was seen, see parse.cpp).
#include <cmath>

#include "engine/section_parsers.h"
#include "sections/key_value.h"
#include "simd/search.h"
#include "text/decimals.h"
#include "text/integers.h"
#include "text/whitespace.h"

namespace quarn {

namespace {

// Spacing and zoom are never negative: anything below zero, negative zero
// included, is stored as positive zero.
bool store_non_negative(double& field, text_ref value) {
    const double_field_result r = double_field(value);
    if (r.ok) field = std::signbit(r.value) ? 0.0 : r.value;
    return r.ok;
}

bool distance_spacing(beatmap& map, text_ref value) { return store_non_negative(map.distance_spacing, value); }

bool beat_divisor(beatmap& map, text_ref value) {
    const int_result r = parse_int32(value);
    if (r.ok) map.beat_divisor = r.value < 1 ? 1 : r.value > 64 ? 64 : r.value;
    return r.ok;
}

bool timeline_zoom(beatmap& map, text_ref value) { return store_non_negative(map.timeline_zoom, value); }

constexpr keyed_word<key_handler> editor_keys[] = {
    {"Bookmarks", store_text<&beatmap::bookmarks>},
    {"DistanceSpacing", distance_spacing},
    {"BeatDivisor", beat_divisor},
    {"GridSize", store_int32<&beatmap::grid_size>},
    {"TimelineZoom", timeline_zoom},
};
constexpr auto editor_key_table = make_keyed_table(editor_keys);
static_assert(sizeof(editor_key_table.buckets) / sizeof(uint64_t) == 16 && editor_key_table.max_key_length == 15);

// Calls use(value) for every usable item of a preset list, in order, and stops
// as soon as use returns false (then returns false). An item is trimmed of
// Unicode white space; an empty item, or one that is not a whole finite number
// of magnitude up to 2147483647, is skipped without a word.
template <typename Use>
bool for_each_preset(text_ref list, Use&& use) {
    const uint8_t* item = list.data;
    const uint8_t* const last = list.data + list.length;
    for (;;) {
        const uint8_t* comma = simd::find_byte(item, last, ',');
        const text_ref text = trim_whitespace(make_text(item, comma));
        if (text.length != 0) {
            const double_field_result r = double_field(text);
            if (r.ok && !use(r.value)) return false;
        }
        if (comma == last) return true;
        item = comma + 1;
    }
}

// A list with more usable values than the array holds is rejected as a whole:
// it is counted once and leaves both the elements and the count of the
// previous list untouched. The list is therefore checked before anything is
// written, which costs a second reading of a line that occurs once per file.
// An accepted or rejected line alike turns the default presets off.
void velocity_presets(editor_context& editor, text_ref list) {
    *editor.velocity_presets_seen = true;
    beatmap& map = *editor.map;
    const uint64_t capacity = map.velocity_presets.count;
    uint64_t usable = 0;
    if (!for_each_preset(list, [&](double) { return ++usable <= capacity; })) {
        ++map.invalid_line_count;
        return;
    }
    auto* values = static_cast<double*>(map.velocity_presets.data);
    uint64_t count = 0;
    for_each_preset(list, [&](double value) {
        values[count++] = value;
        return true;
    });
    *editor.velocity_presets_count = count;
}

}  // namespace

const uint8_t* parse_editor(const uint8_t* start, const uint8_t* end, editor_context& editor) {
    return key_value_loop(start, end, *editor.map, editor_key_table,
                          inline_key{"VelocityPresets", [&editor](text_ref list) { velocity_presets(editor, list); }});
}

}  // namespace quarn
