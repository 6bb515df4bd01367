// sin, cos and powers of two computed with + - * only, so that every target
// gives the same bits: the C library's functions differ between libraries
// (and their versions) in the last bit, and the storyboard's results are
// compared byte for byte across the SSE, NEON, scalar and WebAssembly builds.
// The companion library is compiled without floating-point contraction, so
// each operation rounds exactly as written; the coefficients are constants
// that every compiler rounds alike.
//
// Accuracy: a few units in the last place for |x| below 2^20 (sin, cos) and
// -1022 <= y <= 1023 (exp2); the easings use |x| < 40 and -20 <= y <= 0.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quarn::storyboard {

inline constexpr double pi = 3.14159265358979311600e+00;

namespace portable_detail {

// pi / 2 in two parts: the first has 33 significant bits, so k x part1 is
// exact for |k| < 2^20 and x - k x part1 loses nothing.
inline constexpr double half_pi_part1 = 1.57079632673412561417e+00;
inline constexpr double half_pi_part2 = 6.07710050650619224932e-11;
inline constexpr double two_over_pi = 6.36619772367581382433e-01;

// Taylor series on |r| <= pi/4 (the first term left out is below 2^-58 of
// the result), Horner's rule from the smallest term.
inline double sin_reduced(double r) {
    const double r2 = r * r;
    double s = -1.0 / 1307674368000.0;         // -1/15!
    s = 1.0 / 6227020800.0 + r2 * s;           // 1/13!
    s = -1.0 / 39916800.0 + r2 * s;            // -1/11!
    s = 1.0 / 362880.0 + r2 * s;               // 1/9!
    s = -1.0 / 5040.0 + r2 * s;                // -1/7!
    s = 1.0 / 120.0 + r2 * s;                  // 1/5!
    s = -1.0 / 6.0 + r2 * s;                   // -1/3!
    return r + r * (r2 * s);
}

inline double cos_reduced(double r) {
    const double r2 = r * r;
    double c = 1.0 / 20922789888000.0;         // 1/16!
    c = -1.0 / 87178291200.0 + r2 * c;         // -1/14!
    c = 1.0 / 479001600.0 + r2 * c;            // 1/12!
    c = -1.0 / 3628800.0 + r2 * c;             // -1/10!
    c = 1.0 / 40320.0 + r2 * c;                // 1/8!
    c = -1.0 / 720.0 + r2 * c;                 // -1/6!
    c = 1.0 / 24.0 + r2 * c;                   // 1/4!
    return 1.0 - r2 * 0.5 + r2 * (r2 * c);
}

// x = r + k pi/2 with |r| <= pi/4 (a little more where rounding puts x x 2/pi
// next to a half); returns r and k mod 4.
struct reduced {
    double r;
    uint32_t quadrant;
};
inline reduced reduce(double x) {
    const double k = std::floor(x * two_over_pi + 0.5);
    const double r = (x - k * half_pi_part1) - k * half_pi_part2;
    return {r, static_cast<uint32_t>(static_cast<int64_t>(k)) & 3u};
}

}  // namespace portable_detail

inline double portable_sin(double x) {
    using namespace portable_detail;
    const reduced a = reduce(x);
    switch (a.quadrant) {
        case 0: return sin_reduced(a.r);
        case 1: return cos_reduced(a.r);
        case 2: return -sin_reduced(a.r);
        default: return -cos_reduced(a.r);
    }
}

inline double portable_cos(double x) {
    using namespace portable_detail;
    const reduced a = reduce(x);
    switch (a.quadrant) {
        case 0: return cos_reduced(a.r);
        case 1: return -sin_reduced(a.r);
        case 2: return -cos_reduced(a.r);
        default: return sin_reduced(a.r);
    }
}

// 2^y: y = n + f with integer n and -1/2 <= f < 1/2; 2^f = e^(f ln 2) by its
// Taylor series (|f ln 2| <= 0.35: the first term left out is below 2^-65),
// exactly 1 for f = 0, and 2^n is put into the exponent exactly.
inline double portable_exp2(double y) {
    if (!(y > -1022.0)) return y != y ? y : 0.0;  // NaN stays NaN; far below: 0
    if (y > 1023.0) return INFINITY;
    const double n = std::floor(y + 0.5);
    const double a = (y - n) * 6.93147180559945286227e-01;  // ln 2
    double e = 1.0 / 87178291200.0;                          // 1/14!
    e = 1.0 / 6227020800.0 + a * e;
    e = 1.0 / 479001600.0 + a * e;
    e = 1.0 / 39916800.0 + a * e;
    e = 1.0 / 3628800.0 + a * e;
    e = 1.0 / 362880.0 + a * e;
    e = 1.0 / 40320.0 + a * e;
    e = 1.0 / 5040.0 + a * e;
    e = 1.0 / 720.0 + a * e;
    e = 1.0 / 120.0 + a * e;
    e = 1.0 / 24.0 + a * e;
    e = 1.0 / 6.0 + a * e;
    e = 0.5 + a * e;
    e = 1.0 + a * e;
    e = 1.0 + a * e;
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(n) + 1023) << 52);
    return e * scale;
}

}  // namespace quarn::storyboard
