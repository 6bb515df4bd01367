// The comma-separated fields of one storyboard line, read left to right with
// the parser's readers: numbers through parse_double and parse_integer (ASCII
// white space around them allowed), words through parse_enum, texts cut at
// the next comma. The line's bytes are followed by readable padding (the
// input's, or that of the substitution buffer), as the readers require.
#pragma once

#include <cmath>
#include <cstdint>

#include "quarn_engine.h"
#include "simd/search.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/integers.h"

namespace quarn::storyboard {

// Times and values are bounded like every stored time: this rejects NaN and
// both infinities too.
inline constexpr double max_magnitude = 2147483647.0;

enum class field_status : uint8_t { ok, missing, bad };

class field_cursor {
public:
    // `first_index`: the number of the field at `begin`.
    field_cursor(const uint8_t* begin, const uint8_t* end, uint32_t first_index = 0)
        : p_(begin), end_(end), index_(first_index) {}

    bool done() const { return done_; }
    // Whether nothing but an empty last field is left: a read that fails
    // here failed for a field that is not there.
    bool at_end() const { return done_ || p_ == end_; }
    // The number of the field the next read takes (0-based).
    uint32_t index() const { return index_; }
    const uint8_t* position() const { return p_; }

    // The next field's bytes as they stand.
    text_ref text() {
        const uint8_t* comma = simd::find_byte(p_, end_, ',');
        const text_ref t{p_, static_cast<uint64_t>(comma - p_)};
        advance_to(comma);
        return t;
    }

    // Whether the next field holds nothing but white space (or there is none).
    bool next_is_empty() const {
        if (done_) return true;
        const uint8_t* q = skip_ascii_whitespace(p_, end_);
        return q == end_ || *q == ',';
    }

    // Passes over the next field.
    void skip() { text(); }

    // A decimal of magnitude at most max_magnitude filling the next field.
    field_status number(double& value) {
        if (done_) return field_status::missing;
        const uint8_t* q = p_;
        if (q < end_ && is_ascii_whitespace(*q)) q = skip_ascii_whitespace(q, end_);
        double v;
        const uint8_t* after = parse_double(q, end_, &v);
        if (after == q) return (q == end_ || *q == ',') ? field_status::missing : field_status::bad;
        if (!(std::fabs(v) <= max_magnitude)) return field_status::bad;
        if (after < end_ && *after != ',') {
            after = skip_ascii_whitespace(after, end_);
            if (after < end_ && *after != ',') return field_status::bad;
        }
        value = v;
        advance_to(after);
        return field_status::ok;
    }

    // An integer in [-2147483647, 2147483647] filling the next field.
    field_status integer(int64_t& value) {
        if (done_) return field_status::missing;
        int64_t v = 0;
        const uint8_t* after = parse_integer(p_, end_, &v);
        if (after == p_) {
            const uint8_t* q = skip_ascii_whitespace(p_, end_);
            return (q == end_ || *q == ',') ? field_status::missing : field_status::bad;
        }
        if (after < end_ && *after != ',') return field_status::bad;
        value = v;
        advance_to(after);
        return field_status::ok;
    }

private:
    // `at` is the comma that ends the field, or the line's end.
    void advance_to(const uint8_t* at) {
        ++index_;
        if (at >= end_) {
            p_ = end_;
            done_ = true;
        } else {
            p_ = at + 1;
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint32_t index_;
    bool done_ = false;
};

}  // namespace quarn::storyboard
