// The line loop of the four key/value sections: "[General]", "[Editor]",
// "[Metadata]" and "[Difficulty]".
//
// A line reads key ":" value. The loop follows the shared line rules (empty,
// white-space-only and "//" comment lines are skipped, any header line ends the
// section), splits each other line at its first ":", trims key and value of
// Unicode white space and hands the value to the key's handler. Later ":"
// bytes belong to the value; a line without ":" is ignored.
//
// Handlers convert into a local and write their field only on acceptance; a
// rejected value of a known key adds one to invalid_line_count. Unknown keys
// (letter case counts, an empty key, a key longer than any in the table) are
// ignored without a count.
//
// Two sections have one key that does not fit the one-field handler shape and
// is recognised before the table lookup: "VelocityPresets" fills an array,
// "ApproachRate" a slot that finalisation reads. Such an inline key's rule does
// its own counting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/lines.h"
#include "quarn_engine.h"
#include "simd/search.h"
#include "text/integers.h"
#include "text/keyed_table.h"
#include "text/whitespace.h"

namespace quarn {

// Converts the trimmed value and writes its field of the record: true when
// accepted, false when rejected (the field is then left exactly as it was).
using key_handler = bool (*)(beatmap& map, text_ref value);

// The magnitude bound that the float-precision keys pass to float_field: 2^31.
inline constexpr float key_float_bound = 2147483648.0f;

// A section's key that the loop recognises before the table lookup; `rule`
// is called with the trimmed value.
template <typename Rule>
struct inline_key {
    std::string_view name;
    Rule rule;
};
template <typename Rule>
inline_key(std::string_view, Rule) -> inline_key<Rule>;

// The instance of the loop for a section without an inline key.
struct no_inline_key {};

inline bool same_bytes(text_ref text, std::string_view word) {
    return text.length == word.size() && std::memcmp(text.data, word.data(), word.size()) == 0;
}

inline text_ref make_text(const uint8_t* first, const uint8_t* last) {
    return {first, static_cast<uint64_t>(last - first)};
}

// Handlers that several sections' keys share; the field is the template
// argument, so a table entry reads {"GridSize", store_int32<&beatmap::grid_size>}.

// A text key stores the trimmed value as a view into the input and never
// rejects, an empty value included.
template <text_ref beatmap::*Field>
bool store_text(beatmap& map, text_ref value) {
    map.*Field = value;
    return true;
}

// A 32-bit integer stored as it is, without a range of its own; a 64-bit
// field (the identifiers) takes it sign-extended.
template <auto Field>
bool store_int32(beatmap& map, text_ref value) {
    const int_result r = parse_int32(value);
    if (r.ok) map.*Field = r.value;
    return r.ok;
}

// Walks the lines from `start` (the byte after the section's header line) and
// returns the start of the next header line, or `end`.
template <size_t N, size_t B, typename Inline = no_inline_key>
inline const uint8_t* key_value_loop(const uint8_t* start, const uint8_t* end, beatmap& map,
                                     const keyed_table<key_handler, N, B>& table, const Inline& inline_rule = {}) {
    return for_each_section_line(start, end, [&](const line_span& line, const uint8_t* content) {
        // The vector search never reports a ':' at or past the line's end, so
        // a ':' on the next line (or in the padding) is never taken.
        const uint8_t* colon = simd::find_byte(content, line.end, ':');
        if (colon == line.end) return;
        const text_ref key = trim_whitespace(make_text(content, colon));
        const text_ref value = trim_whitespace(make_text(colon + 1, line.end));
        if constexpr (!std::is_same_v<Inline, no_inline_key>) {
            if (same_bytes(key, inline_rule.name)) {
                inline_rule.rule(value);
                return;
            }
        }
        // keyed_table_find turns away a key longer than max_key_length before
        // hashing it.
        const auto* entry = keyed_table_find(table, key.data, key.length);
        if (entry == nullptr) return;
        if (!entry->payload(map, value)) ++map.invalid_line_count;
    });
}

}  // namespace quarn
