// Decimal readers over fast_float.
//
// parse_float and parse_double are thin wrappers that leave the correctly
// rounded conversion to fast_float (through text/fast_float_adapter.h) and add
// what the format needs around it: leading white space, one optional "+", a
// magnitude bound for floats, and the position where the number ended so that
// callers can go on scanning. float_field and double_field decide whether a
// key's whole value is an acceptable number.
#pragma once

#include <cmath>
#include <cstdint>

#include "quarn_engine.h"
#include "text/fast_float_adapter.h"
#include "text/whitespace.h"

namespace quarn {

// Returns the position after the number and the ASCII white space behind it,
// or `first` on failure (then *out is unspecified). Fails for NaN and for a
// magnitude above max_abs.
inline const uint8_t* parse_float(const uint8_t* first, const uint8_t* last, float* out, float max_abs) {
    const uint8_t* p = skip_ascii_space(first, last);
    if (p < last && *p == '+') {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) return first;
    }
    const uint8_t* end = convert_decimal(p, last, out);
    if (end == nullptr) return first;
    const float value = *out;
    if (std::isnan(value) || std::fabs(value) > max_abs) return first;
    return skip_ascii_space(end, last);
}

// Returns the position just after the number, or `first` on failure. Leading
// blanks and tabs are skipped; infinities and NaN are accepted.
inline const uint8_t* parse_double(const uint8_t* first, const uint8_t* last, double* out) {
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
