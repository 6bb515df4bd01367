// The 35 easing functions of storyboard commands: progress 0..1 in, eased
// progress out (the formulas are listed in include/quarn_storyboard.h). Every
// function gives exactly 0 at 0 and 1 at 1; in between, the powers of 2 and
// the sines come from portable_math.h, so every target gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>

#include "storyboard/portable_math.h"

namespace quarn::storyboard {

namespace easing_detail {

inline double pow2i(double p) { return p * p; }
inline double pow3(double p) { return p * p * p; }
inline double pow4(double p) { return pow2i(p * p); }
inline double pow5(double p) { return pow4(p) * p; }

// The in-out form of a power: p < 1/2: 2^(n-1) p^n, else 1 - (2 - 2p)^n / 2.
template <double (*power)(double)>
inline double in_out(double p, double factor) {
    return p < 0.5 ? factor * power(p) : 1.0 - power(2.0 - 2.0 * p) * 0.5;
}

inline constexpr double elastic_step = 2.0 * pi / 3.0;
inline constexpr double elastic_in_out_step = 2.0 * pi / 4.5;
inline constexpr double back_k = 1.70158;
inline constexpr double back_j = back_k * 1.525;

inline double elastic_out(double p, double speed) {
    return portable_exp2(-10.0 * p) * portable_sin((speed * p - 0.75) * elastic_step) + 1.0;
}

inline double bounce_out(double p) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (p < 1.0 / d) return n * p * p;
    if (p < 2.0 / d) {
        p -= 1.5 / d;
        return n * p * p + 0.75;
    }
    if (p < 2.5 / d) {
        p -= 2.25 / d;
        return n * p * p + 0.9375;
    }
    p -= 2.625 / d;
    return n * p * p + 0.984375;
}

}  // namespace easing_detail

// Easing `easing` at progress p, 0 < p < 1 (the ends are exact: see ease()).
inline double ease_inside(uint32_t easing, double p) {
    using namespace easing_detail;
    switch (easing) {
        case 1:
        case 4: return 1.0 - pow2i(1.0 - p);
        case 2:
        case 3: return pow2i(p);
        case 5: return in_out<pow2i>(p, 2.0);
        case 6: return pow3(p);
        case 7: return 1.0 - pow3(1.0 - p);
        case 8: return in_out<pow3>(p, 4.0);
        case 9: return pow4(p);
        case 10: return 1.0 - pow4(1.0 - p);
        case 11: return in_out<pow4>(p, 8.0);
        case 12: return pow5(p);
        case 13: return 1.0 - pow5(1.0 - p);
        case 14: return in_out<pow5>(p, 16.0);
        case 15: return 1.0 - portable_cos(p * (pi / 2.0));
        case 16: return portable_sin(p * (pi / 2.0));
        case 17: return (1.0 - portable_cos(p * pi)) * 0.5;
        case 18: return portable_exp2(10.0 * p - 10.0);
        case 19: return 1.0 - portable_exp2(-10.0 * p);
        case 20:
            return p < 0.5 ? portable_exp2(20.0 * p - 10.0) * 0.5 : 1.0 - portable_exp2(10.0 - 20.0 * p) * 0.5;
        case 21: return 1.0 - std::sqrt(1.0 - p * p);
        case 22: return std::sqrt(1.0 - pow2i(p - 1.0));
        case 23:
            return p < 0.5 ? (1.0 - std::sqrt(1.0 - 4.0 * p * p)) * 0.5
                           : (1.0 + std::sqrt(1.0 - pow2i(2.0 - 2.0 * p))) * 0.5;
        case 24: return -portable_exp2(10.0 * p - 10.0) * portable_sin((10.0 * p - 10.75) * elastic_step);
        case 25: return elastic_out(p, 10.0);
        case 26: return elastic_out(p, 5.0);
        case 27: return elastic_out(p, 2.5);
        case 28: {
            const double s = portable_sin((20.0 * p - 11.125) * elastic_in_out_step);
            return p < 0.5 ? -portable_exp2(20.0 * p - 10.0) * s * 0.5 : portable_exp2(10.0 - 20.0 * p) * s * 0.5 + 1.0;
        }
        case 29: return (back_k + 1.0) * pow3(p) - back_k * p * p;
        case 30: return 1.0 + (back_k + 1.0) * pow3(p - 1.0) + back_k * pow2i(p - 1.0);
        case 31:
            return p < 0.5 ? pow2i(2.0 * p) * ((back_j + 1.0) * 2.0 * p - back_j) * 0.5
                           : (pow2i(2.0 * p - 2.0) * ((back_j + 1.0) * (2.0 * p - 2.0) + back_j) + 2.0) * 0.5;
        case 32: return 1.0 - bounce_out(1.0 - p);
        case 33: return bounce_out(p);
        case 34: return p < 0.5 ? (1.0 - bounce_out(1.0 - 2.0 * p)) * 0.5 : (1.0 + bounce_out(2.0 * p - 1.0)) * 0.5;
        default: return p;
    }
}

// Progress limited to 0..1 (NaN counts as 0); the ends are exact.
inline double ease(uint32_t easing, double p) {
    if (!(p > 0.0)) return 0.0;
    if (p >= 1.0) return 1.0;
    return ease_inside(easing, p);
}

}  // namespace quarn::storyboard
