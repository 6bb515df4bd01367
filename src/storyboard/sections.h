// The sections a storyboard is read from, found with the parser's own header
// rules: [Events] (its section id) and [Variables] (a header parse() knows no
// section for; matched the same way, its bytes exactly as they stand).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/lines.h"
#include "engine/parse.h"
#include "engine/section_parsers.h"
#include "text/tables.h"

namespace quarn::storyboard {

enum class storyboard_section : uint8_t { events, variables, other };

inline storyboard_section section_of(const line_span& header) {
    static constexpr char variables[] = "[Variables]";
    const size_t length = static_cast<size_t>(header.end - header.begin);
    if (length == sizeof variables - 1 && std::memcmp(header.begin, variables, length) == 0)
        return storyboard_section::variables;
    return header_section_id(header.begin, header.end) == events_section ? storyboard_section::events
                                                                          : storyboard_section::other;
}

// The input after its byte-order mark, the format version as parse() finds
// it, and the first header line.
struct storyboard_input {
    const uint8_t* body;
    const uint8_t* end;
    const uint8_t* first_header;  // `end` when there is none
    int32_t format_version;
    bool has_version;
};

inline storyboard_input open_input(const uint8_t* data, uint64_t length, int32_t default_version) {
    storyboard_input in{data, data + length, data + length, default_version, false};
    if (length == 0) return in;
    if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) in.body += 3;
    beatmap preamble{};
    preamble.format_version = default_version;
    in.first_header = read_preamble(in.body, in.end, preamble);
    in.format_version = preamble.format_version;
    // A version line is the only way the preamble changes the version; one
    // that states the default again is found by reading with another.
    preamble.format_version = default_version == 0 ? 1 : 0;
    read_preamble(in.body, in.end, preamble);
    in.has_version = preamble.format_version != (default_version == 0 ? 1 : 0);
    return in;
}

// Calls read(kind, header, body) for each [Events] and [Variables] section
// in file order; it returns the start of the next header line (or `end`).
// Other sections are passed over with the parser's header search.
template <typename Read>
void for_each_storyboard_section(const storyboard_input& in, Read&& read) {
    const uint8_t* header = in.first_header;
    while (header != nullptr && header < in.end) {
        const line_span l = scan_line(header, in.end);
        const storyboard_section kind = section_of(l);
        if (kind == storyboard_section::other)
            header = skip_to_next_header(l.next, in.end);
        else
            header = read(kind, header, l.next);
    }
}

// The number of lines that start in [from, to), split as the parser splits
// them (to is a line start).
inline uint64_t lines_between(const uint8_t* from, const uint8_t* to, const uint8_t* end) {
    uint64_t n = 0;
    for (const uint8_t* p = from; p < to; ++n)
        p = (*p == '\r' || *p == '\n') ? after_break(p, end) : scan_line(p, end).next;
    return n;
}

}  // namespace quarn::storyboard
