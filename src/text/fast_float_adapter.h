// The one place that calls fast_float, and the one place that knows how the
// installed release reports its outcomes.
//
// What the readers need from a conversion: decimal text with an optional "-",
// digits with an optional "." fraction (".5" and "5." are numbers), an
// optional "e"/"E" exponent with an optional sign, and the textual forms
// inf, infinity and nan (any letter case, nan with an optional parenthesised
// payload). A number that overflows to infinity is a failure; one that
// underflows gives a signed zero and succeeds.
//
// Releases differ in how they report range errors: some return +-infinity or
// +-0 with no error code, later ones return the same values with
// result_out_of_range. convert_decimal() maps both to the rule above: an
// infinity counts only when the text spelled it out, and an out-of-range zero
// counts as an underflow. tests/decimals_test.cpp pins the installed
// release's raw behaviour so that an upgrade shows up there.
//
// The library must neither skip white space nor take a leading "+": the
// wrappers handle both, and "+ 5" or "++5" must stay failures. Builds that
// switch either on are refused, and convert_decimal() itself rejects text
// that starts with either, whatever the release does with them.
#pragma once

#include <cmath>
#include <cstdint>
#include <system_error>

#if defined(FASTFLOAT_SKIP_WHITE_SPACE) && FASTFLOAT_SKIP_WHITE_SPACE
#error "fast_float must not skip white space: the decimal readers do that themselves"
#endif
#if defined(FASTFLOAT_ALLOWS_LEADING_PLUS) && FASTFLOAT_ALLOWS_LEADING_PLUS
#error "fast_float must not accept a leading '+': the decimal readers do that themselves"
#endif

#include <fast_float/fast_float.h>

#include "text/chars.h"

namespace quarn {

// Converts the decimal text at [first, last) with fast_float (general format,
// "." as the decimal point). Returns the position after the number, or
// nullptr when the text is no number or overflows. *out may be written also
// on failure.
template <typename T>
inline const uint8_t* convert_decimal(const uint8_t* first, const uint8_t* last, T* out) {
    if (first == last || *first == '+' || is_ascii_whitespace(*first)) return nullptr;
    const char* text = reinterpret_cast<const char*>(first);
    T value{};
    const fast_float::from_chars_result r =
        fast_float::from_chars(text, reinterpret_cast<const char*>(last), value, fast_float::chars_format::general);
    *out = value;
    if (r.ec == std::errc::result_out_of_range) {
        if (value != T(0)) return nullptr;  // overflow
    } else if (r.ec != std::errc()) {
        return nullptr;
    } else if (std::isinf(value)) {
        // Only a spelled-out infinity counts; numeric text that overflowed
        // starts with a digit or "." after its optional "-".
        const uint8_t lead = (*first == '-' && last - first > 1) ? first[1] : *first;
        if (lead != 'i' && lead != 'I') return nullptr;
    }
    return first + (r.ptr - text);
}

}  // namespace quarn
