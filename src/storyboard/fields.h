// The comma-separated fields of one storyboard line, read left to right with
// the parser's readers: numbers through parse_double and parse_integer (ASCII
// white space around them allowed), words through parse_enum, texts cut at
// the next comma. The line's bytes are followed by readable padding (the
// input's, or that of the substitution buffer), as those readers require.
//
// Speed: the commas of a line's first 64 bytes are found at once, as a bit
// mask, so that where each field starts does not wait for the field before
// it to be read, and the commonest spellings of numbers are read inline by
// the same plain-decimal rule as parse_double's (a call per number cost as
// much as the reading); every other spelling goes through the general
// readers.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "quarn_engine.h"
#include "simd/search.h"
#include "simd/vec128.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/integers.h"

namespace quarn::storyboard {

// Times and values are bounded like every stored time: this rejects NaN and
// both infinities too.
inline constexpr double max_magnitude = 2147483647.0;

// The comma mask reads the 64 bytes at a line's start whole.
inline constexpr int comma_mask_read_ahead = 63;
static_assert(comma_mask_read_ahead < QUARN_PADDING);

enum class field_status : uint8_t { ok, missing, bad };

class field_cursor {
public:
    // `first_index`: the number of the field at `begin`.
    field_cursor(const uint8_t* begin, const uint8_t* end, uint32_t first_index = 0)
        : p_(begin), end_(end), base_(begin), index_(first_index) {
        const simd::u8x16 comma = simd::splat(',');
        commas_ = static_cast<uint64_t>(simd::match_mask32(begin, comma)) |
                  (static_cast<uint64_t>(simd::match_mask32(begin + 32, comma)) << 32);
        const uint64_t length = static_cast<uint64_t>(end - begin);
        if (length < 64) commas_ &= (uint64_t{1} << length) - 1;
        mask_covers_line_ = length <= 64;
    }

    bool done() const { return done_; }
    // Whether nothing but an empty last field is left: a read that fails
    // here failed for a field that is not there.
    bool at_end() const { return done_ || p_ == end_; }
    // The number of the field the next read takes (0-based).
    uint32_t index() const { return index_; }
    const uint8_t* position() const { return p_; }

    // The next field's bytes as they stand.
    text_ref text() {
        const uint8_t* comma = next_comma();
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
    [[gnu::always_inline]] field_status number(double& value) {
        if (done_) return field_status::missing;
        const uint8_t* comma = next_comma();
        if (plain_number(p_, comma, value)) {
            advance_to(comma);
            return field_status::ok;
        }
        return number_in_general(value, comma);
    }

    // An integer in [-2147483647, 2147483647] filling the next field.
    [[gnu::always_inline]] field_status integer(int64_t& value) {
        if (done_) return field_status::missing;
        const uint8_t* comma = next_comma();
        // The common cases, one digit (an easing), or up to seven, read inline.
        const uint64_t length = static_cast<uint64_t>(comma - p_);
        if (length == 1 && is_digit(*p_)) {
            value = *p_ - '0';
            advance_to(comma);
            return field_status::ok;
        }
        if (length - 1 < 7) {
            const uint64_t w = load_le64(p_);
            if (digit_words::leading_digits(w, length) == length) {
                value = digit_words::digits_value(w, static_cast<uint32_t>(length));
                advance_to(comma);
                return field_status::ok;
            }
        }
        return integer_in_general(value, comma);
    }

private:
    // The comma that ends the next field, or the line's end.
    [[gnu::always_inline]] const uint8_t* next_comma() const {
        if (commas_ != 0) return base_ + std::countr_zero(commas_);
        return mask_covers_line_ ? end_ : simd::find_byte(p_, end_, ',');
    }

    // The shape most numbers of a storyboard have, filling [p, last): an
    // optional '-', one to seven digits, optionally a '.' and one to seven
    // more. Its value is the one parse_double gives (its plain-decimal rule:
    // the digits as one integer below 2^53, divided once by an exact power
    // of ten); its magnitude is below 10^7, within bounds. False for any
    // other shape.
    [[gnu::always_inline]] static bool plain_number(const uint8_t* p, const uint8_t* last, double& value) {
        const bool negative = p < last && *p == '-';
        p += negative;
        const uint64_t length = static_cast<uint64_t>(last - p);
        const uint64_t w = load_le64(p);
        const uint32_t n = digit_words::leading_digits(w, length < 8 ? length : 8);
        if (n == 0 || n == 8) return false;
        uint64_t digits = digit_words::digits_value(w, n);
        uint32_t fraction = 0;
        if (n != length) {
            const uint8_t* f = p + n + 1;
            const uint64_t rest = length - n - 1;  // wraps for a lone last digit: rejected below
            if (p[n] != '.' || rest - 1 >= 7) return false;
            const uint64_t w2 = load_le64(f);
            fraction = digit_words::leading_digits(w2, rest);
            if (fraction != rest) return false;
            digits = digits * integer_powers_of_ten[fraction] + digit_words::digits_value(w2, fraction);
        }
        // Integers (every time, most values) need no division, whose latency
        // would hold the line's later reads back.
        double magnitude = static_cast<double>(digits);
        if (fraction != 0) magnitude /= exact_powers_of_ten[fraction];
        value = negative ? -magnitude : magnitude;
        return true;
    }

    // Every other spelling, through parse_double. `comma` ends the field.
    [[gnu::noinline]] field_status number_in_general(double& value, const uint8_t* comma) {
        const uint8_t* q = p_;
        if (q < comma && is_ascii_whitespace(*q)) q = skip_ascii_whitespace(q, comma);
        double v;
        const uint8_t* after = parse_double(q, comma, &v);
        if (after == q) return q == comma ? field_status::missing : field_status::bad;
        if (!(std::fabs(v) <= max_magnitude) || skip_ascii_whitespace(after, comma) != comma)
            return field_status::bad;
        value = v;
        advance_to(comma);
        return field_status::ok;
    }

    [[gnu::noinline]] field_status integer_in_general(int64_t& value, const uint8_t* comma) {
        int64_t v = 0;
        const uint8_t* after = parse_integer(p_, comma, &v);
        if (after == p_) {
            return skip_ascii_whitespace(p_, comma) == comma ? field_status::missing : field_status::bad;
        }
        if (after != comma) return field_status::bad;
        value = v;
        advance_to(comma);
        return field_status::ok;
    }

    // `at` is the comma that ends the field (the one next_comma gave), or
    // the line's end.
    [[gnu::always_inline]] void advance_to(const uint8_t* at) {
        ++index_;
        commas_ &= commas_ - 1;
        if (at >= end_) {
            p_ = end_;
            done_ = true;
        } else {
            p_ = at + 1;
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    const uint8_t* base_;  // bit i of commas_ stands for base_[i]
    uint64_t commas_;      // the commas not yet passed, of the first 64 bytes
    uint32_t index_;
    bool mask_covers_line_;
    bool done_ = false;
};

}  // namespace quarn::storyboard
