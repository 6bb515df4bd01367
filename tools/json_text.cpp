#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quarn_dump {

namespace {

// The decimal point may stand this far after the first digit before the
// number is written with an exponent...
constexpr int max_point_position = 15;
// ...and this many zeros before the first digit (0.0001 is plain, 1e-05 not).
constexpr int min_point_position = -3;

// Writes `count` digits (no sign, no point), whose value is 0.d1d2... times
// ten to the `point`. Whole numbers keep a ".0".
char* lay_out(char* out, const char* digits, int count, int point) {
    if (count <= point && point <= max_point_position) {
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        out += count;
        std::memset(out, '0', static_cast<std::size_t>(point - count));
        out += point - count;
        *out++ = '.';
        *out++ = '0';
    } else if (0 < point && point <= max_point_position) {
        std::memcpy(out, digits, static_cast<std::size_t>(point));
        out += point;
        *out++ = '.';
        std::memcpy(out, digits + point, static_cast<std::size_t>(count - point));
        out += count - point;
    } else if (min_point_position <= point && point <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-point));
        out += -point;
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        out += count;
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
            out += count - 1;
        }
        const int exponent = point - 1;
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *out++ = '0';  // at least two exponent digits
        out = std::to_chars(out, out + 4, magnitude).ptr;
    }
    return out;
}

// Whole numbers below this print their integer digits: every integer below
// it is exactly representable, so they are the shortest digits too.
template <typename Float>
constexpr Float exact_integer_limit = sizeof(Float) == 4 ? Float(16777216) : Float(1e15);

template <typename Float>
char* write_shortest(char* out, Float value) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (value == 0) {
        if (std::signbit(value)) *out++ = '-';
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }
    // The commonest case, whole numbers such as times and coordinates.
    if (std::fabs(value) < exact_integer_limit<Float> && value == std::trunc(value)) {
        out = std::to_chars(out, out + 24, static_cast<int64_t>(value)).ptr;
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    // Shortest round trip, as d.ddde[+-]x: take the digits and the exponent.
    char text[40];
    const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    const char* p = text;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    char digits[24];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    ++p;
    const bool negative = *p == '-';
    int exponent = 0;
    for (++p; p < end; ++p) exponent = 10 * exponent + (*p - '0');
    return lay_out(out, digits, count, (negative ? -exponent : exponent) + 1);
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
        if (b < 0x20)
            c[b] = control;
        else if (b < 0x80)
            c[b] = copy;
        else if (b < 0xC2)
            c[b] = ill_formed;
        else if (b < 0xE0)
            c[b] = lead_2;
        else if (b < 0xF0)
            c[b] = lead_3;
        else if (b < 0xF5)
            c[b] = lead_4;
        else
            c[b] = ill_formed;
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
        case 0xE0:
            return {0xA0, 0xBF};
        case 0xED:
            return {0x80, 0x9F};
        case 0xF0:
            return {0x90, 0xBF};
        case 0xF4:
            return {0x80, 0x8F};
        default:
            return {0x80, 0xBF};
    }
}

// Escapes `text` into JSON string content (no quotes): `copy_run(first, n)`
// takes runs of bytes that stay as they are, `escaped(text)` the short texts
// that stand for one character or one ill-formed sequence.
template <typename CopyRun, typename Escaped>
void escape_string(std::string_view text, CopyRun copy_run, Escaped escaped) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of bytes that are copied as they are go in one piece; so do
        // whole well-formed characters.
        std::size_t run = i;
        for (;;) {
            while (run < size && byte_classes[bytes[run]] == copy) ++run;
            if (run == size || byte_classes[bytes[run]] < lead_2 || byte_classes[bytes[run]] == ill_formed) break;
            // A lead byte: take the character when all its continuation
            // bytes are there.
            const std::size_t length = static_cast<std::size_t>(byte_classes[bytes[run]] - lead_2) + 2;
            const second_byte_range first = second_byte(bytes[run]);
            if (run + length > size || bytes[run + 1] < first.low || bytes[run + 1] > first.high) break;
            std::size_t j = run + 2;
            while (j < run + length && (bytes[j] & 0xC0) == 0x80) ++j;
            if (j != run + length) break;
            run = j;
        }
        if (run > i) copy_run(text.data() + i, run - i);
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
                escaped(std::string_view(e, 2));
                ++i;
                break;
            }
            case control: {
                static constexpr char hex[] = "0123456789abcdef";
                const char e[6] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
                escaped(std::string_view(e, 6));
                ++i;
                break;
            }
            case ill_formed:
                escaped(replacement);
                ++i;
                break;
            default: {
                // A lead byte whose character is cut short: the bytes up to
                // the first one that does not fit become one U+FFFD, and that
                // byte is looked at again as the start of what follows.
                const std::size_t length = static_cast<std::size_t>(byte_classes[b] - lead_2) + 2;
                const second_byte_range first = second_byte(b);
                std::size_t j = i + 1;
                if (j < size && bytes[j] >= first.low && bytes[j] <= first.high) {
                    ++j;
                    while (j < i + length && j < size && (bytes[j] & 0xC0) == 0x80) ++j;
                }
                escaped(replacement);
                i = j;
            }
        }
    }
}

}  // namespace

char* write_number(char* out, double value) { return write_shortest(out, value); }
char* write_number(char* out, float value) { return write_shortest(out, value); }

char* write_widened_float(char* out, double value) {
    // Only a finite value within the float range can be converted (anything
    // else is not a widened float).
    if (std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max() &&
        static_cast<double>(static_cast<float>(value)) == value)
        return write_shortest(out, static_cast<float>(value));
    return write_shortest(out, value);
}

void append_number(std::string& out, double value) {
    char text[max_number_text];
    out.append(text, write_number(text, value));
}

void append_number(std::string& out, float value) {
    char text[max_number_text];
    out.append(text, write_number(text, value));
}

void append_widened_float(std::string& out, double value) {
    char text[max_number_text];
    out.append(text, write_widened_float(text, value));
}

void append_string(std::string& out, std::string_view text) {
    out.push_back('"');
    escape_string(
        text, [&](const char* run, std::size_t n) { out.append(run, n); }, [&](std::string_view e) { out.append(e); });
    out.push_back('"');
}

// ---- the writer -----------------------------------------------------------

namespace {
// Room kept beyond the chunk size, for the longest single write.
constexpr std::size_t slack = 4096;
// Runs of string bytes at least this long go to the sink without a copy.
constexpr std::size_t long_run = 16 * 1024;
}  // namespace

json_text::json_text(byte_sink& sink, layout style, std::size_t chunk)
    : sink_(sink),
      pretty_(style == layout::pretty),
      chunk_(chunk),
      storage_(std::make_unique_for_overwrite<char[]>(chunk + slack)),
      begin_(storage_.get()),
      cursor_(begin_),
      limit_(begin_ + chunk + slack) {}

void json_text::make_room(std::size_t n) {
    flush();
    if (static_cast<std::size_t>(limit_ - cursor_) >= n) return;
    // Only a caller's chunk smaller than one write gets here.
    storage_ = std::make_unique_for_overwrite<char[]>(n);
    begin_ = cursor_ = storage_.get();
    limit_ = begin_ + n;
}

void json_text::put_long(const char* bytes, std::size_t n) {
    if (n < long_run) {
        put(bytes, n);
        return;
    }
    flush();
    sink_.write(std::string_view(bytes, n));
}

void json_text::open(char bracket) {
    before_value();
    if (depth_ == max_depth) throw std::length_error("quarn-dump: JSON nested too deeply");
    put(&bracket, 1);
    filled_[depth_++] = false;
}

void json_text::close(char bracket) {
    const bool filled = filled_[--depth_];
    char* out = room(2 + 2 * max_depth);
    if (pretty_ && filled) {
        *out++ = '\n';
        std::memset(out, ' ', 2 * depth_);
        out += 2 * depth_;
    }
    *out++ = bracket;
    cursor_ = out;
    chunk_boundary();
}

void json_text::integer(int64_t value) {
    before_value();
    char* const out = room(24);
    cursor_ = std::to_chars(out, out + 24, value).ptr;
}

void json_text::unsigned_integer(uint64_t value) {
    before_value();
    char* const out = room(24);
    cursor_ = std::to_chars(out, out + 24, value).ptr;
}

void json_text::string(std::string_view bytes) {
    before_value();
    put("\"", 1);
    escape_string(
        bytes, [&](const char* run, std::size_t n) { put_long(run, n); },
        [&](std::string_view e) { put(e.data(), e.size()); });
    put("\"", 1);
}

void json_text::flush() {
    if (cursor_ == begin_) return;
    sink_.write(std::string_view(begin_, static_cast<std::size_t>(cursor_ - begin_)));
    cursor_ = begin_;
}

}  // namespace quarn_dump
