// Decimal readers over fast_float.
#pragma once

#include <cstdint>

#include "quarn_engine.h"

namespace quarn {

// Returns the position after the number and the ASCII white space behind it,
// or `first` on failure (then *out is unspecified). Fails for NaN and for a
// magnitude above max_abs.
const uint8_t* parse_float(const uint8_t* first, const uint8_t* last, float* out, float max_abs);

// Returns the position just after the number, or `first` on failure. Leading
// blanks and tabs are skipped; infinities and NaN are accepted.
const uint8_t* parse_double(const uint8_t* first, const uint8_t* last, double* out);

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
float_field_result float_field(text_ref text, float max_abs);

// A whole key value as a finite double of magnitude up to 2147483647; only
// blanks and tabs may follow the number.
double_field_result double_field(text_ref text);

}  // namespace quarn
