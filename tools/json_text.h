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
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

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

// The longest text a number takes.
inline constexpr std::size_t max_number_text = 32;

// Write the number at `out` by the rules above and return the end of the text.
char* write_number(char* out, double value);
char* write_number(char* out, float value);
// A double that was read at single precision and widened: printed as the
// float it came from when it is exactly one, else as a double (a caller's
// default such as 0.7 need not be a float).
char* write_widened_float(char* out, double value);

// The same, appended to a string.
void append_number(std::string& out, double value);
void append_number(std::string& out, float value);
void append_widened_float(std::string& out, double value);
// Appends the bytes as a quoted, escaped JSON string.
void append_string(std::string& out, std::string_view bytes);

class json_text {
public:
    enum class layout { compact, pretty };

    // Bytes are handed to the sink whenever at least `chunk` of them have
    // collected at the end of an array element or object member (and when a
    // long string needs the room).
    explicit json_text(byte_sink& sink, layout style, std::size_t chunk = 64 * 1024);

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The next value belongs to this member. Names are written as they are:
    // they must need no escaping.
    void key(std::string_view name) {
        before_value();
        char* out = room(name.size() + 4);
        *out++ = '"';
        std::memcpy(out, name.data(), name.size());
        out += name.size();
        *out++ = '"';
        *out++ = ':';
        if (pretty_) *out++ = ' ';
        cursor_ = out;
        after_key_ = true;
    }

    void null() {
        before_value();
        put("null", 4);
    }
    void boolean(bool value) {
        before_value();
        if (value)
            put("true", 4);
        else
            put("false", 5);
    }
    void integer(int64_t value);
    void unsigned_integer(uint64_t value);
    void number(double value) {
        before_value();
        cursor_ = write_number(room(max_number_text), value);
    }
    void number(float value) {
        before_value();
        cursor_ = write_number(room(max_number_text), value);
    }
    void widened_float(double value) {
        before_value();
        cursor_ = write_widened_float(room(max_number_text), value);
    }
    // A missing text (null data) is null; anything else a string.
    void text(const uint8_t* data, uint64_t length) {
        if (data == nullptr)
            null();
        else
            string(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
    }
    void string(std::string_view bytes);
    // Ends a line of output (after a whole JSON value).
    void newline() {
        put("\n", 1);
        chunk_boundary();
    }

    // Hands everything buffered to the sink.
    void flush();

private:
    static constexpr unsigned max_depth = 32;

    // At least `n` bytes of room at cursor_.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(limit_ - cursor_) < n) make_room(n);
        return cursor_;
    }
    void make_room(std::size_t n);
    void put(const char* bytes, std::size_t n) {
        std::memcpy(room(n), bytes, n);
        cursor_ += n;
    }
    // Bytes that may be long: large runs go to the sink without a copy.
    void put_long(const char* bytes, std::size_t n);

    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (depth_ == 0) return;  // the top-level value
        char* out = room(2 + 2 * max_depth);
        if (filled_[depth_ - 1]) *out++ = ',';
        filled_[depth_ - 1] = true;
        if (pretty_) {
            *out++ = '\n';
            std::memset(out, ' ', 2 * depth_);
            out += 2 * depth_;
        }
        cursor_ = out;
    }
    void open(char bracket);
    void close(char bracket);
    void chunk_boundary() {
        if (static_cast<std::size_t>(cursor_ - begin_) >= chunk_) flush();
    }

    byte_sink& sink_;
    bool pretty_;
    bool after_key_ = false;
    std::size_t chunk_;
    std::unique_ptr<char[]> storage_;
    char* begin_;
    char* cursor_;
    char* limit_;
    // Whether each open array or object holds anything yet.
    unsigned depth_ = 0;
    bool filled_[max_depth] = {};
};

}  // namespace quarn_dump

#endif  // QUARN_DUMP_JSON_TEXT_H
