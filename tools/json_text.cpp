#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace quarn_dump {

namespace {

// The decimal point may stand this far after the first digit before the
// number is written with an exponent...
constexpr int max_point_position = 15;
// ...and this many zeros before the first digit (0.0001 is plain, 1e-05 not).
constexpr int min_point_position = -3;

// Lays out `digits` (no sign, no point), whose value is 0.d1d2... times ten
// to the `point`. Whole numbers keep a ".0".
void append_laid_out(std::string& out, std::string_view digits, int point) {
    const int count = static_cast<int>(digits.size());
    if (count <= point && point <= max_point_position) {
        out.append(digits);
        out.append(static_cast<std::size_t>(point - count), '0');
        out.append(".0");
    } else if (0 < point && point <= max_point_position) {
        out.append(digits.substr(0, static_cast<std::size_t>(point)));
        out.push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(point)));
    } else if (min_point_position <= point && point <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits);
    } else {
        out.push_back(digits[0]);
        if (count > 1) {
            out.push_back('.');
            out.append(digits.substr(1));
        }
        const int exponent = point - 1;
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out.push_back('0');  // at least two exponent digits
        char text[8];
        const auto written = std::to_chars(text, text + sizeof text, magnitude);
        out.append(text, written.ptr);
    }
}

template <typename Float>
void append_shortest(std::string& out, Float value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    if (value == 0) {
        out.append(std::signbit(value) ? "-0.0" : "0.0");
        return;
    }
    // Shortest round trip, as d.ddde[+-]x: take the digits and the exponent.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const char* p = text;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    char digits[32];
    std::size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
    append_laid_out(out, std::string_view(digits, count), exponent + 1);
}

// ---- strings ---------------------------------------------------------------

// What a byte is to the escaper.
enum byte_class : uint8_t {
    copy,        // printable ASCII (and DEL): copied as it is
    escape,      // a short escape: \" \\ \b \f \n \r \t
    control,     // any other byte below 0x20: \u00XX
    lead_2,      // C2..DF: one continuation byte follows
    lead_3,      // E0..EF: two follow
    lead_4,      // F0..F4: three follow
    ill_formed,  // 80..C1, F5..FF: never starts a character
};

constexpr std::array<uint8_t, 256> byte_classes = [] {
    std::array<uint8_t, 256> c{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20) c[b] = control;
        else if (b < 0x80) c[b] = copy;
        else if (b < 0xC2) c[b] = ill_formed;
        else if (b < 0xE0) c[b] = lead_2;
        else if (b < 0xF0) c[b] = lead_3;
        else if (b < 0xF5) c[b] = lead_4;
        else c[b] = ill_formed;
    }
    for (const uint8_t b : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) c[b] = escape;
    return c;
}();

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The range the byte after a lead byte must fall in: it excludes overlong
// forms, the surrogates and code points above U+10FFFF. Later continuation
// bytes are 80..BF.
struct second_byte_range {
    uint8_t low, high;
};
constexpr second_byte_range second_byte(uint8_t lead) {
    switch (lead) {
        case 0xE0: return {0xA0, 0xBF};
        case 0xED: return {0x80, 0x9F};
        case 0xF0: return {0x90, 0xBF};
        case 0xF4: return {0x80, 0x8F};
        default: return {0x80, 0xBF};
    }
}

}  // namespace

void append_number(std::string& out, double value) { append_shortest(out, value); }
void append_number(std::string& out, float value) { append_shortest(out, value); }

void append_widened_float(std::string& out, double value) {
    // Only a finite value within the float range can be converted (anything
    // else is not a widened float).
    if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max() &&
        static_cast<double>(static_cast<float>(value)) == value)
        append_shortest(out, static_cast<float>(value));
    else
        append_shortest(out, value);
}

void append_string(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t size = text.size();
    out.push_back('"');
    std::size_t i = 0;
    while (i < size) {
        // Runs of bytes that are copied as they are go in one append.
        std::size_t run = i;
        while (run < size && byte_classes[bytes[run]] == copy) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == size) break;

        const uint8_t b = bytes[i];
        switch (byte_classes[b]) {
            case escape: {
                const char* e = b == '"'    ? "\\\""
                                : b == '\\' ? "\\\\"
                                : b == '\b' ? "\\b"
                                : b == '\f' ? "\\f"
                                : b == '\n' ? "\\n"
                                : b == '\r' ? "\\r"
                                            : "\\t";
                out.append(e, 2);
                ++i;
                break;
            }
            case control: {
                static constexpr char hex[] = "0123456789abcdef";
                const char e[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
                out.append(e, 6);
                ++i;
                break;
            }
            case ill_formed:
                out.append(replacement);
                ++i;
                break;
            default: {
                // A lead byte: the character is copied when all its
                // continuation bytes are there; otherwise the bytes up to the
                // first one that does not fit become one U+FFFD, and that byte
                // is looked at again as the start of what follows.
                const std::size_t length = static_cast<std::size_t>(byte_classes[b] - lead_2) + 2;
                const second_byte_range first = second_byte(b);
                std::size_t j = i + 1;
                if (j < size && bytes[j] >= first.low && bytes[j] <= first.high) {
                    ++j;
                    while (j < i + length && j < size && (bytes[j] & 0xC0) == 0x80) ++j;
                }
                if (j == i + length) out.append(text.data() + i, length);
                else out.append(replacement);
                i = j;
            }
        }
    }
    out.push_back('"');
}

// ---- the writer -----------------------------------------------------------

json_text::json_text(byte_sink& sink, layout style, std::size_t chunk)
    : sink_(sink), pretty_(style == layout::pretty), chunk_(chunk) {
    buffer_.reserve(chunk + 4096);
}

void json_text::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty()) return;  // the top-level value
    if (filled_.back()) buffer_.push_back(',');
    filled_.back() = true;
    if (pretty_) {
        buffer_.push_back('\n');
        buffer_.append(2 * filled_.size(), ' ');
    }
}

void json_text::key(std::string_view name) {
    before_value();
    buffer_.push_back('"');
    buffer_.append(name);
    buffer_.append(pretty_ ? "\": " : "\":");
    after_key_ = true;
}

void json_text::begin_object() {
    before_value();
    buffer_.push_back('{');
    filled_.push_back(false);
}

void json_text::begin_array() {
    before_value();
    buffer_.push_back('[');
    filled_.push_back(false);
}

void json_text::close(char bracket) {
    const bool filled = filled_.back();
    filled_.pop_back();
    if (pretty_ && filled) {
        buffer_.push_back('\n');
        buffer_.append(2 * filled_.size(), ' ');
    }
    buffer_.push_back(bracket);
    chunk_boundary();
}

void json_text::end_object() { close('}'); }
void json_text::end_array() { close(']'); }

void json_text::null() {
    before_value();
    buffer_.append("null");
}

void json_text::boolean(bool value) {
    before_value();
    buffer_.append(value ? "true" : "false");
}

void json_text::integer(int64_t value) {
    before_value();
    char text[24];
    buffer_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void json_text::unsigned_integer(uint64_t value) {
    before_value();
    char text[24];
    buffer_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void json_text::number(double value) {
    before_value();
    append_number(buffer_, value);
}

void json_text::number(float value) {
    before_value();
    append_number(buffer_, value);
}

void json_text::widened_float(double value) {
    before_value();
    append_widened_float(buffer_, value);
}

void json_text::text(const uint8_t* data, uint64_t length) {
    if (data == nullptr) {
        null();
        return;
    }
    string(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
}

void json_text::string(std::string_view bytes) {
    before_value();
    append_string(buffer_, bytes);
}

void json_text::newline() {
    buffer_.push_back('\n');
    chunk_boundary();
}

void json_text::flush() {
    if (buffer_.empty()) return;
    sink_.write(buffer_);
    buffer_.clear();
}

}  // namespace quarn_dump
