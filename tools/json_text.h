// json_text: JSON written as a stream, value by value, into a buffer that is
// handed to a sink in chunks. Nothing is built as a tree first, so the memory
// it needs does not grow with the size of the output.
//
// Layout: compact (no white space at all, for JSON lines) or pretty (two
// spaces per level, "key": value, an empty array or object as [] or {}).
//
// Numbers print as the shortest text that reads back to the same value at the
// precision it is stored with (std::to_chars), laid out as plain decimals
// when the decimal point falls within 15 digits of the first digit or 4 zeros
// after it, otherwise as d.ddde+XX; whole numbers keep a ".0" so that they
// read as floating-point values. NaN and the infinities have no JSON form and
// print as null.
//
// Strings are escaped as JSON requires; bytes that are not valid UTF-8 are
// replaced by U+FFFD, one for each maximal ill-formed subsequence, the
// replacement that Unicode recommends.
#ifndef QUARN_DUMP_JSON_TEXT_H
#define QUARN_DUMP_JSON_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn_dump {

// Where finished output goes.
class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// A sink that collects everything in memory (tests, small outputs).
class string_sink final : public byte_sink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Appends the number to `out` by the rules above.
void append_number(std::string& out, double value);
void append_number(std::string& out, float value);
// A double that was read at single precision and widened: printed as the
// float it came from when it is exactly one, else as a double (a caller's
// default such as 0.7 need not be a float).
void append_widened_float(std::string& out, double value);
// Appends the bytes as a quoted, escaped JSON string.
void append_string(std::string& out, std::string_view bytes);

class json_text {
public:
    enum class layout { compact, pretty };

    // Bytes are handed to the sink whenever at least `chunk` of them have
    // collected at the end of an array element or object member.
    explicit json_text(byte_sink& sink, layout style, std::size_t chunk = 64 * 1024);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The next value belongs to this member. Names are written as they are:
    // they must need no escaping.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void integer(int64_t value);
    void unsigned_integer(uint64_t value);
    void number(double value);
    void number(float value);
    void widened_float(double value);
    // A missing text (null data) is null; anything else a string.
    void text(const uint8_t* data, uint64_t length);
    void string(std::string_view bytes);
    // Ends a line of output (after a whole JSON value).
    void newline();

    // Hands everything buffered to the sink.
    void flush();

private:
    void before_value();
    void close(char bracket);
    void chunk_boundary() {
        if (buffer_.size() >= chunk_) flush();
    }

    byte_sink& sink_;
    bool pretty_;
    std::size_t chunk_;
    std::string buffer_;
    // One entry per open array or object: whether it holds anything yet.
    std::vector<bool> filled_;
    bool after_key_ = false;
};

}  // namespace quarn_dump

#endif  // QUARN_DUMP_JSON_TEXT_H
