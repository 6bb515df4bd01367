// The "[Colours]" section loop, its line rule and the colour reader.
#include "sections/colours.h"

#include <cstring>

#include "engine/lines.h"
#include "engine/section_parsers.h"
#include "simd/search.h"
#include "text/chars.h"
#include "text/integers.h"

namespace quarn {

namespace {

const uint8_t* find_in(const uint8_t* first, const uint8_t* last, uint8_t byte) {
    if (first == last) return last;
    const void* hit = std::memchr(first, byte, static_cast<size_t>(last - first));
    return hit ? static_cast<const uint8_t*>(hit) : last;
}

// One colour component: an integer from 0 to 255, white space around it.
bool read_component(const uint8_t* first, const uint8_t* last, uint32_t& component) {
    const int_result r = parse_int32({first, static_cast<uint64_t>(last - first)});
    if (!r.ok || r.value < 0 || r.value > 255) return false;
    component = static_cast<uint32_t>(r.value);
    return true;
}

// The start of the first "//" in [first, last), or `last`.
const uint8_t* comment_start(const uint8_t* first, const uint8_t* last) {
    for (const uint8_t* p = find_in(first, last, '/'); p != last; p = find_in(p + 1, last, '/'))
        if (p + 1 < last && p[1] == '/') return p;
    return last;
}

constexpr uint8_t combo_prefix[] = {'C', 'o', 'm', 'b', 'o'};
constexpr size_t combo_prefix_length = sizeof(combo_prefix);

}  // namespace

colour_result parse_colour(const uint8_t* text, size_t length) {
    const uint8_t* const last = text + length;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    const uint8_t* first_comma = find_in(text, last, ',');
    if (first_comma == last || !read_component(text, first_comma, red)) return {0, false};
    const uint8_t* second_comma = find_in(first_comma + 1, last, ',');
    if (second_comma == last || !read_component(first_comma + 1, second_comma, green)) return {0, false};
    const uint8_t* third_comma = find_in(second_comma + 1, last, ',');
    if (!read_component(second_comma + 1, third_comma, blue)) return {0, false};
    // A fourth part (alpha in some files) is allowed but not read; a fifth is not.
    if (third_comma != last && find_in(third_comma + 1, last, ',') != last) return {0, false};
    return {(red << 16) | (green << 8) | blue, true};
}

void parse_colour_line(beatmap& map, uint64_t& colour_count, const uint8_t* line, size_t length) {
    const uint8_t* const last = comment_start(line, line + length);
    const uint8_t* colon = simd::find_byte(line, last, ':');
    if (colon == last) {
        ++map.invalid_line_count;
        return;
    }
    // The value is checked before the key: a malformed colour counts under any key.
    const uint8_t* value = skip_blanks(colon + 1, last);
    const uint8_t* value_end = trim_blanks_back(value, last);
    const colour_result colour = parse_colour(value, static_cast<size_t>(value_end - value));
    if (!colour.ok) {
        ++map.invalid_line_count;
        return;
    }
    const uint8_t* key = skip_blanks(line, colon);
    const uint8_t* key_end = trim_blanks_back(key, colon);
    if (static_cast<size_t>(key_end - key) < combo_prefix_length ||
        std::memcmp(key, combo_prefix, combo_prefix_length) != 0)
        return;
    const uint8_t* index_text = key + combo_prefix_length;
    const int_result index = parse_int32({index_text, static_cast<uint64_t>(key_end - index_text)});
    if (!index.ok || index.value < 1 || index.value > 8) return;
    // A colour that no longer fits is rejected like a malformed line; nothing
    // is written at or past the capacity.
    if (colour_count >= map.combo_colours.count) {
        ++map.invalid_line_count;
        return;
    }
    static_cast<uint32_t*>(map.combo_colours.data)[colour_count++] = colour.value;
}

const uint8_t* parse_colours(const uint8_t* start, const uint8_t* end, beatmap& map, uint64_t& colour_count) {
    return for_each_section_line(start, end, [&](const line_span& line, const uint8_t*) {
        parse_colour_line(map, colour_count, line.begin, static_cast<size_t>(line.end - line.begin));
    });
}

}  // namespace quarn
