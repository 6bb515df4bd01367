// Integer and enumeration readers.
//
// Digits are accumulated into an unsigned 64-bit value; a number that would
// carry past 2^64 - 1 has all its digits consumed and counts as out of range.
// Signed results saturate to the 64-bit range. The whole-value and field
// readers accept the symmetric range [-2147483647, 2147483647], so
// -2147483648 fails; only the integer form of an enumeration takes the full
// int32 range. White space around numbers here is ASCII white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "quarn_engine.h"
#include "simd/search.h"
#include "text/keyed_table.h"
#include "text/chars.h"

namespace quarn {

struct int_result {
    int32_t value;
    bool ok;  // when false, value is meaningless
};

// A run of decimal digits as an unsigned magnitude.
struct digit_run {
    const uint8_t* end;  // after the last digit
    uint64_t magnitude;  // meaningless when overflow is set
    bool overflow;       // the digits exceed 2^64 - 1
};

inline digit_run read_digit_run(const uint8_t* p, const uint8_t* last) {
    uint64_t value = 0;
    bool overflow = false;
    for (; p < last && is_digit(*p); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    return {p, value, overflow};
}

// For short numbers converted in place, without the overflow check: the length
// of the digit run at p, counting no further than limit + 1 (enough to tell a
// run longer than limit) and never reaching `last`...
inline uint32_t leading_digits(const uint8_t* p, const uint8_t* last, uint32_t limit) {
    uint32_t n = 0;
    while (n <= limit && p + n < last && is_digit(p[n])) ++n;
    return n;
}

// ...and the value of its first n digits (n at most 19, so it cannot wrap).
inline uint64_t digits_value(const uint8_t* p, uint32_t n) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    return v;
}

// The signed value of a magnitude, saturated to the signed 64-bit range.
inline int64_t saturate_signed(uint64_t magnitude, bool overflow, bool negative) {
    constexpr uint64_t max_positive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (overflow || magnitude > max_positive) return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(magnitude);
    }
    if (overflow || magnitude > max_positive) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

// A signed integer: optional "+" or "-", then at least one digit, at p.
struct signed_run {
    const uint8_t* end;  // after the digits; nullptr when no digit follows the sign
    int64_t value;       // saturated
};

inline signed_run read_signed(const uint8_t* p, const uint8_t* last) {
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const digit_run run = read_digit_run(p, last);
    if (run.end == p) return {nullptr, 0};
    return {run.end, saturate_signed(run.magnitude, run.overflow, negative)};
}

inline constexpr int64_t int32_symmetric_max = 2147483647;

// The whole range as one signed decimal integer in [-2147483647, 2147483647],
// ASCII white space allowed around it.
inline int_result parse_int32(text_ref text) {
    if (text.length == 0) return {0, false};
    const uint8_t* last = text.data + text.length;
    const signed_run number = read_signed(skip_ascii_whitespace(text.data, last), last);
    if (number.end == nullptr) return {0, false};
    if (number.value > int32_symmetric_max || number.value < -int32_symmetric_max) return {0, false};
    if (skip_ascii_whitespace(number.end, last) != last) return {0, false};
    return {static_cast<int32_t>(number.value), true};
}

// An integer in the full int32 range, or a ","-separated list of words from
// `table` whose values are ORed together.
//
// The integer form is not checked against the table (callers range-check);
// an integer that does not fit int32 falls through to the word form and
// fails there. In the word form each word loses its trailing ASCII white
// space, white space after a "," is skipped, and an unknown word, an empty
// word or a trailing "," fails the whole value. A sign makes the following
// word unknown.
template <size_t N, size_t B>
int_result parse_enum(text_ref text, const keyed_table<int32_t, N, B>& table) {
    const uint8_t* first = text.data;
    const uint8_t* last = text.data + text.length;
    first = skip_ascii_whitespace(first, last);
    while (last > first && is_ascii_whitespace(last[-1])) --last;
    if (first == last) return {0, false};

    const signed_run number = read_signed(first, last);
    if (number.end == last && number.value >= std::numeric_limits<int32_t>::min() &&
        number.value <= std::numeric_limits<int32_t>::max())
        return {static_cast<int32_t>(number.value), true};

    int32_t bits = 0;
    const uint8_t* word = first;
    for (;;) {
        const uint8_t* comma = simd::find_byte(word, last, ',');
        const uint8_t* word_end = comma;
        while (word_end > word && is_ascii_whitespace(word_end[-1])) --word_end;
        const auto length = static_cast<uint64_t>(word_end - word);
        if (length == 0 || length > table.max_key_length) return {0, false};
        const keyed_entry<int32_t>* entry = keyed_table_find(table, word, length);
        if (entry == nullptr) return {0, false};
        bits |= entry->payload;
        if (comma == last) return {bits, true};
        word = skip_ascii_whitespace(comma + 1, last);
        if (word == last) return {0, false};
    }
}

// One integer at the start of [begin, end): returns the position after it and
// the white space behind it, or `begin` on failure. *value may be written also
// when the call fails.
//
// Leading ASCII white space and one sign are allowed; *value receives the
// saturated 64-bit result; only results in [-2147483647, 2147483647] succeed.
// Whatever follows the number and its white space is the caller's.
inline const uint8_t* parse_integer(const uint8_t* begin, const uint8_t* end, int64_t* value) {
    const signed_run number = read_signed(skip_ascii_whitespace(begin, end), end);
    if (number.end == nullptr) return begin;
    *value = number.value;
    if (number.value > int32_symmetric_max || number.value < -int32_symmetric_max) return begin;
    return skip_ascii_whitespace(number.end, end);
}

}  // namespace quarn
