// Decimal readers over fast_float.
//
// parse_float and parse_double are thin wrappers that leave the correctly
// rounded conversion to fast_float (through text/fast_float_adapter.h) and add
// what the format needs around it: leading white space, one optional "+", a
// magnitude bound for floats, and the position where the number ended so that
// callers can go on scanning. float_field and double_field decide whether a
// key's whole value is an acceptable number.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "quarn_engine.h"
#include "text/fast_float_adapter.h"
#include "text/chars.h"

namespace quarn {

// The plain-decimal fast paths read the digits of a number as one integer m
// and the count k of its fraction digits. Integers up to 2^53 and powers of
// ten up to 10^22 are exact doubles, so for m <= 2^53 and k <= 18 the value is
// one correctly rounded division m / 10^k: what fast_float gives for the text.
inline constexpr uint64_t exact_double_integer_limit = uint64_t{1} << 53;

// 10^0 .. 10^18, built by repeated multiplication by ten (exact at every step
// in both types).
template <typename T>
constexpr std::array<T, 19> build_powers_of_ten() {
    std::array<T, 19> powers{};
    T p = 1;
    for (T& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}
inline constexpr auto exact_powers_of_ten = build_powers_of_ten<double>();
inline constexpr auto integer_powers_of_ten = build_powers_of_ten<uint64_t>();
static_assert(exact_powers_of_ten[18] == 1e18 && integer_powers_of_ten[18] == 1000000000000000000ull);

// Eight digits at a time. Both fast paths load eight bytes into a 64-bit word
// (byte 0 of the text in bits 0-7), find how many leading bytes are digits
// with carry-free bitwise arithmetic, and combine up to eight digits with
// three multiplications. Bytes at or after `last` are marked as non-digits
// before counting and shifted out before combining, so they never count.
namespace digit_words {

// A word load at p < last reaches at most 7 bytes past `last`.
inline constexpr int read_ahead = 7;
static_assert(read_ahead <= QUARN_PADDING);

inline constexpr uint64_t ones = 0x0101010101010101ull;

// The number of leading digit bytes among the first `available` (1 to 8)
// bytes of w. XOR with "0" turns digits into 0..9 and every other byte into
// something else; a byte is a non-digit when its low seven bits plus 0x76
// reach 0x80 (value >= 10) or its own top bit is set. Seven-bit sums stay
// below 0x100, so no carry crosses into the next byte.
inline uint32_t leading_digits(uint64_t w, uint64_t available) {
    const uint64_t x = w ^ (ones * '0');
    uint64_t non_digit = (((x & (ones * 0x7F)) + ones * 0x76) | x) & (ones * 0x80);
    if (available < 8) non_digit |= (~uint64_t{0} << (8 * available)) & (ones * 0x80);
    return non_digit == 0 ? 8 : static_cast<uint32_t>(std::countr_zero(non_digit)) / 8;
}

// The value of the first n (1 to 8) bytes of w, all digits. Shifting them to
// the top of the word makes the text an eight-digit number with leading
// zeros: byte i holds digit i, most significant first. Then neighbouring
// digits are paired (byte 2k = 10 * d2k + d2k+1), and one multiply-add per
// half combines the four pairs of each 32-bit half into bits 32-63.
inline uint32_t digits_value(uint64_t w, uint32_t n) {
    uint64_t x = (w ^ (ones * '0')) << (64 - 8 * n);
    x = x * 10 + (x >> 8);
    constexpr uint64_t pair_mask = 0x000000FF000000FFull;
    constexpr uint64_t mul_high = 100 + (1000000ull << 32);
    constexpr uint64_t mul_low = 1 + (10000ull << 32);
    x = ((x & pair_mask) * mul_high + ((x >> 16) & pair_mask) * mul_low) >> 32;
    return static_cast<uint32_t>(x);
}

}  // namespace digit_words

// The short-integer path of parse_float: an optional "-" and one to eight
// digits that no ninth digit follows and that are not followed by ".", "e" or
// "E". Returns the position after the digits with the value at *out, exactly
// what fast_float gives for the same text, or nullptr when the text has any
// other shape.
inline const uint8_t* short_integer_float(const uint8_t* p, const uint8_t* last, float* out) {
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    if (p >= last) return nullptr;
    const uint64_t available = static_cast<uint64_t>(last - p);
    const uint64_t w = load_le64(p);
    const uint32_t n = digit_words::leading_digits(w, available < 8 ? available : 8);
    if (n == 0) return nullptr;
    const uint8_t* end = p + n;
    if (end < last) {
        const uint8_t next = *end;
        if (is_digit(next) || next == '.' || next == 'e' || next == 'E') return nullptr;
    }
    // At most 99999999: the conversion rounds to nearest even, as fast_float does.
    const float magnitude = static_cast<float>(digit_words::digits_value(w, n));
    *out = negative ? -magnitude : magnitude;
    return end;
}

// Returns the position after the number and the ASCII white space behind it,
// or `first` on failure (then *out is unspecified). Fails for NaN and for a
// magnitude above max_abs.
inline const uint8_t* parse_float(const uint8_t* first, const uint8_t* last, float* out, float max_abs) {
    const uint8_t* p = skip_ascii_whitespace(first, last);
    if (p < last && *p == '+') {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) return first;
    }
    const uint8_t* end = short_integer_float(p, last, out);
    if (end == nullptr) end = convert_decimal(p, last, out);
    if (end == nullptr) return first;
    const float value = *out;
    if (std::isnan(value) || std::fabs(value) > max_abs) return first;
    return skip_ascii_whitespace(end, last);
}

// The digits of a plain decimal, read eight at a time into one integer.
struct plain_digits {
    const uint8_t* end;  // after the last digit; nullptr when more than 18 digits
    uint64_t value;
    uint32_t count;
};

inline plain_digits read_plain_digits(const uint8_t* p, const uint8_t* last, uint64_t value, uint32_t count) {
    while (p < last) {
        const uint64_t available = static_cast<uint64_t>(last - p);
        const uint64_t w = load_le64(p);
        const uint32_t n = digit_words::leading_digits(w, available < 8 ? available : 8);
        if (n == 0) break;
        count += n;
        if (count > 18) return {nullptr, 0, 0};
        value = value * integer_powers_of_ten[n] + digit_words::digits_value(w, n);
        p += n;
        if (n < 8) break;
    }
    return {p, value, count};
}

// The fast path of parse_double: text that starts directly with an optional
// sign, integer digits, an optional "." and fraction digits (one to 18 digits
// in all, leading zeros counted), is not followed by "e" or "E", and whose
// digits read as one integer do not exceed 2^53. That integer is exact as a
// double and 10^k (k <= 18) is exact too, so one correctly rounded division
// gives what fast_float gives. Returns the position after the last digit (or
// after the "." when no fraction digit follows it), or nullptr when the text
// has any other shape.
inline const uint8_t* plain_decimal_double(const uint8_t* p, const uint8_t* last, double* out) {
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const plain_digits integer = read_plain_digits(p, last, 0, 0);
    if (integer.end == nullptr) return nullptr;
    plain_digits all = integer;
    if (all.end < last && *all.end == '.') {
        all = read_plain_digits(all.end + 1, last, integer.value, integer.count);
        if (all.end == nullptr) return nullptr;
    }
    if (all.count == 0) return nullptr;
    if (all.end < last && (*all.end == 'e' || *all.end == 'E')) return nullptr;
    if (all.value > exact_double_integer_limit) return nullptr;
    const double magnitude = static_cast<double>(all.value) / exact_powers_of_ten[all.count - integer.count];
    *out = negative ? -magnitude : magnitude;
    return all.end;
}

// Returns the position just after the number, or `first` on failure. Leading
// blanks and tabs are skipped; infinities and NaN are accepted.
inline const uint8_t* parse_double(const uint8_t* first, const uint8_t* last, double* out) {
    if (const uint8_t* end = plain_decimal_double(first, last, out)) return end;
    const uint8_t* p = skip_blanks(first, last);
    if (p < last && *p == '+') {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) return first;
    }
    const uint8_t* end = convert_decimal(p, last, out);
    return end == nullptr ? first : end;
}

struct float_field_result {
    float value;
    bool ok;
};
struct double_field_result {
    double value;
    bool ok;
};

// A whole key value as a float of magnitude up to max_abs (the key handlers
// pass 2^31); only blanks and tabs may follow the number.
inline float_field_result float_field(text_ref text, float max_abs) {
    if (text.length == 0) return {0.0f, false};
    const uint8_t* last = text.data + text.length;
    float value = 0.0f;
    const uint8_t* end = parse_float(text.data, last, &value, max_abs);
    if (end == text.data || skip_blanks(end, last) != last) return {0.0f, false};
    return {value, true};
}

// Doubles taken by double_field lie within +-(2^31 - 1).
inline constexpr double double_field_max_abs = 2147483647.0;

// A whole key value as a finite double of magnitude up to 2147483647; only
// blanks and tabs may follow the number.
inline double_field_result double_field(text_ref text) {
    if (text.length == 0) return {0.0, false};
    const uint8_t* last = text.data + text.length;
    double value = 0.0;
    const uint8_t* end = parse_double(text.data, last, &value);
    if (end == text.data || !std::isfinite(value)) return {0.0, false};
    if (skip_blanks(end, last) != last) return {0.0, false};
    if (std::fabs(value) > double_field_max_abs) return {0.0, false};
    return {value, true};
}

}  // namespace quarn
