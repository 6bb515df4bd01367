// Whole inputs around one section's lines, for tests that run each line with
// every way a line can end.
#pragma once

#include <string>
#include <string_view>

namespace quarn::test {

// The four ways a line can end: LF, CR LF, CR, or the end of the input.
inline constexpr const char* line_endings[] = {"\n", "\r\n", "\r", ""};

inline std::string ending_name(std::string_view e) {
    if (e == "\n") return "LF";
    if (e == "\r\n") return "CRLF";
    if (e == "\r") return "CR";
    return "end of input";
}

// The version line, the section's header line (e.g. "[Colours]") and `body`.
// The first two lines take the body's break, LF when the body's last line runs
// to the end of the input.
inline std::string section_file(std::string_view header, std::string_view body, std::string_view ending,
                                int version = 14) {
    const std::string_view head_break = ending.empty() ? std::string_view("\n") : ending;
    std::string file = "osu file format v";
    file += std::to_string(version);
    file += head_break;
    file += header;
    file += head_break;
    file += body;
    return file;
}

}  // namespace quarn::test
