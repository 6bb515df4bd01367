// The "[Events]" section loop and its three line handlers.
#include "sections/events.h"

#include <cmath>

#include "engine/section_parsers.h"
#include "simd/search.h"
#include "text/chars.h"
#include "text/decimals.h"

namespace quarn {

namespace {

// Break times, like every stored time, are bounded to the 32-bit range; the
// comparison also rejects NaN and both infinities.
constexpr double max_event_time = 2147483647.0;

// One time of a break line: white space, a number within the bound, white
// space. Returns the position after it, or nullptr when no such number is
// there.
const uint8_t* read_break_time(const uint8_t* p, const uint8_t* line_end, double& value) {
    p = skip_ascii_whitespace(p, line_end);
    double parsed;
    const uint8_t* after = parse_double(p, line_end, &parsed);
    if (after == p || !(std::fabs(parsed) <= max_event_time)) return nullptr;
    value = parsed;
    return skip_ascii_whitespace(after, line_end);
}

}  // namespace

event_file_name read_event_file_name(const uint8_t* first, const uint8_t* last) {
    const uint8_t* comma = simd::find_byte(first, last, ',');
    if (comma == last) return {{nullptr, 0}, false};
    // The field ends at the next comma even inside quotes: quoting only
    // protects blanks at the ends of a name.
    const uint8_t* begin = comma + 1;
    const uint8_t* end = simd::find_byte(begin, last, ',');
    begin = skip_blanks(begin, end);
    end = trim_blanks_back(begin, end);
    if (end - begin >= 2 && *begin == '"' && end[-1] == '"') {
        ++begin;
        --end;
    }
    return {{begin, static_cast<uint64_t>(end - begin)}, true};
}

void background_line(beatmap& map, uint64_t&, const uint8_t* rest, const uint8_t* line_end, int32_t) {
    const event_file_name file = read_event_file_name(rest, line_end);
    if (file.ok) map.background_file = file.name;
}

void video_line(beatmap& map, uint64_t&, const uint8_t* rest, const uint8_t* line_end, int32_t) {
    const event_file_name file = read_event_file_name(rest, line_end);
    if (file.ok) map.video_file = file.name;
}

// "<start>,<end>" and nothing else; the end is raised to the start when it
// lies before it. A line that finds the array full is rejected like a
// malformed one: nothing is written at or past the capacity.
void break_line(beatmap& map, uint64_t& break_count, const uint8_t* rest, const uint8_t* line_end,
                int32_t time_offset) {
    double start = 0.0;
    double finish = 0.0;
    const uint8_t* p = read_break_time(rest, line_end, start);
    const bool has_comma = p != nullptr && p < line_end && *p == ',';
    p = has_comma ? read_break_time(p + 1, line_end, finish) : nullptr;
    // Exactly two numbers: nothing may follow the end time.
    if (p != line_end || break_count >= map.breaks.count) {
        ++map.invalid_line_count;
        return;
    }
    const double offset = static_cast<double>(time_offset);
    const double s = start + offset;
    const double e = finish + offset;
    static_cast<break_period*>(map.breaks.data)[break_count++] = {s, s < e ? e : s};
}

const uint8_t* parse_events(beatmap& map, uint64_t& break_count, const uint8_t* start, const uint8_t* end,
                            int32_t time_offset) {
    // Storyboard files hold thousands of indented lines; they are tallied here
    // and added once when the section ends.
    uint32_t indented = 0;
    const uint8_t* pos = start;
    while (pos < end) {
        const uint8_t first = *pos;
        if (first == '\r' || first == '\n') {
            ++pos;
            continue;
        }
        const line_span line = event_line(pos, end);
        if (first == '[' && is_section_header(line.begin, static_cast<size_t>(line.end - line.begin))) break;
        pos = line.next;
        const uint8_t* content = skip_ascii_whitespace(line.begin, line.end);
        if (content == line.end || is_comment(content, line.end)) continue;
        if (first == '_' || first == ' ') {
            ++indented;
            continue;
        }
        // The type is everything before the first comma, untrimmed.
        const uint8_t* comma = simd::find_byte(line.begin, line.end, ',');
        const auto* entry =
            comma == line.end ? nullptr
                              : keyed_table_find(event_type_table, line.begin, static_cast<size_t>(comma - line.begin));
        if (entry == nullptr) {
            ++map.ignored_event_line_count;
            continue;
        }
        entry->payload(map, break_count, comma + 1, line.end, time_offset);
    }
    map.ignored_event_line_count += indented;
    return pos;
}

}  // namespace quarn
