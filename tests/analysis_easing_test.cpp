// The easing functions against their formulas, written here independently
// with the C library's pow, sin, cos and sqrt; and the library's own sin, cos
// and powers of two (which every target computes alike) against the C
// library's over the ranges the easings use.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "quarn_storyboard.h"
#include "storyboard/portable_math.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Four parabolic arcs split at 1/d, 2/d and 2.5/d with d = 2.75; each arc equals 1 at its own
// start, so the curve is continuous across the splits. For example, at 2/d the second arc gives
// n·(0.5/d)² + 0.75 = 0.25 + 0.75 = 1, and the third gives n·(0.25/d)² + 0.9375 = 1.
double bounce_out(double p) {
    const double n = 7.5625, d = 2.75;
    if (p < 1 / d) return n * p * p;
    if (p < 2 / d) return n * std::pow(p - 1.5 / d, 2) + 0.75;
    if (p < 2.5 / d) return n * std::pow(p - 2.25 / d, 2) + 0.9375;
    return n * std::pow(p - 2.625 / d, 2) + 0.984375;
}

// The formulas as the header lists them, for 0 < p < 1.
const std::function<double(double)> formulas[QUARN_SB_EASING_COUNT] = {
    [](double p) { return p; },
    [](double p) { return 1 - std::pow(1 - p, 2); },
    [](double p) { return std::pow(p, 2); },
    [](double p) { return std::pow(p, 2); },
    [](double p) { return 1 - std::pow(1 - p, 2); },
    [](double p) { return p < 0.5 ? 2 * std::pow(p, 2) : 1 - std::pow(2 - 2 * p, 2) / 2; },
    [](double p) { return std::pow(p, 3); },
    [](double p) { return 1 - std::pow(1 - p, 3); },
    [](double p) { return p < 0.5 ? 4 * std::pow(p, 3) : 1 - std::pow(2 - 2 * p, 3) / 2; },
    [](double p) { return std::pow(p, 4); },
    [](double p) { return 1 - std::pow(1 - p, 4); },
    [](double p) { return p < 0.5 ? 8 * std::pow(p, 4) : 1 - std::pow(2 - 2 * p, 4) / 2; },
    [](double p) { return std::pow(p, 5); },
    [](double p) { return 1 - std::pow(1 - p, 5); },
    [](double p) { return p < 0.5 ? 16 * std::pow(p, 5) : 1 - std::pow(2 - 2 * p, 5) / 2; },
    [](double p) { return 1 - std::cos(p * pi / 2); },
    [](double p) { return std::sin(p * pi / 2); },
    [](double p) { return (1 - std::cos(p * pi)) / 2; },
    [](double p) { return std::pow(2, 10 * p - 10); },
    [](double p) { return 1 - std::pow(2, -10 * p); },
    [](double p) { return p < 0.5 ? std::pow(2, 20 * p - 10) / 2 : 1 - std::pow(2, 10 - 20 * p) / 2; },
    [](double p) { return 1 - std::sqrt(1 - p * p); },
    [](double p) { return std::sqrt(1 - std::pow(p - 1, 2)); },
    [](double p) {
        // Both halves give 0.5 at p = 0.5, so the in-out circle is continuous in the middle.
        return p < 0.5 ? (1 - std::sqrt(1 - 4 * p * p)) / 2 : (1 + std::sqrt(1 - std::pow(2 - 2 * p, 2))) / 2;
    },
    [](double p) { return -std::pow(2, 10 * p - 10) * std::sin((10 * p - 10.75) * 2 * pi / 3); },
    [](double p) { return std::pow(2, -10 * p) * std::sin((10 * p - 0.75) * 2 * pi / 3) + 1; },
    [](double p) { return std::pow(2, -10 * p) * std::sin((5 * p - 0.75) * 2 * pi / 3) + 1; },
    [](double p) { return std::pow(2, -10 * p) * std::sin((2.5 * p - 0.75) * 2 * pi / 3) + 1; },
    [](double p) {
        // One sine serves both halves, with period 4.5/20 of the progress; only the exponential
        // envelope and its sign differ between the halves.
        const double s = std::sin((20 * p - 11.125) * 2 * pi / 4.5);
        return p < 0.5 ? -std::pow(2, 20 * p - 10) * s / 2 : std::pow(2, 10 - 20 * p) * s / 2 + 1;
    },
    [](double p) { return 2.70158 * std::pow(p, 3) - 1.70158 * p * p; },
    [](double p) { return 1 + 2.70158 * std::pow(p - 1, 3) + 1.70158 * std::pow(p - 1, 2); },
    [](double p) {
        // The overshoot constant of the in-out back easing is the plain back constant scaled by
        // 1.525.
        const double j = 1.70158 * 1.525;
        return p < 0.5 ? std::pow(2 * p, 2) * ((j + 1) * 2 * p - j) / 2
                       : (std::pow(2 * p - 2, 2) * ((j + 1) * (2 * p - 2) + j) + 2) / 2;
    },
    [](double p) { return 1 - bounce_out(1 - p); },
    [](double p) { return bounce_out(p); },
    [](double p) { return p < 0.5 ? (1 - bounce_out(1 - 2 * p)) / 2 : (1 + bounce_out(2 * p - 1)) / 2; },
};

TEST(Easing, EveryFunctionAtItsEndsAndInBetweenFollowsItsFormula) {
    for (uint32_t e = 0; e < QUARN_SB_EASING_COUNT; ++e) {
        SCOPED_TRACE(testing::Message() << "easing " << e);
        EXPECT_EQ(quarn_storyboard_ease(e, 0.0), 0.0);
        EXPECT_EQ(quarn_storyboard_ease(e, 1.0), 1.0);
        for (const double p : {0.5, 0.1, 0.3, 0.7, 0.9, 0.01, 0.99, 1.0 / 2.75, 2.0 / 2.75}) {
            const double expected = formulas[e](p);
            EXPECT_NEAR(quarn_storyboard_ease(e, p), expected, 1e-12) << "p = " << p;
        }
    }
}

// Worked example for elastic in, easing 24: 10·0.5 − 10.75 = −5.75, and −5.75·2π/3 = −23π/6, whose
// sine is 0.5. That makes −2⁻⁵·0.5 = −1/64.
TEST(Easing, ValuesAtOneHalfWorkedOutByHand) {
    // Independent of both the library and the formulas above: the middle
    // values that follow from the definitions.
    const double half[QUARN_SB_EASING_COUNT] = {
        0.5, 0.75, 0.25, 0.25, 0.75, 0.5, 0.125, 0.875, 0.5, 0.0625, 0.9375, 0.5, 0.03125, 0.96875, 0.5,
        1 - std::sqrt(0.5), std::sqrt(0.5), 0.5, 1.0 / 32, 1 - 1.0 / 32, 0.5, 1 - std::sqrt(0.75), std::sqrt(0.75),
        0.5,
        // elastic in: -2^-5 sin(-5.75 * 2pi/3) = -2^-5 * sin(-23pi/6) = -2^-5 * 0.5
        -1.0 / 64, 1 + 1.0 / 64, 1 + std::sin(1.75 * 2 * pi / 3) / 32, 1 + std::sin(0.5 * 2 * pi / 3) / 32, 0.5,
        2.70158 / 8 - 1.70158 / 4, 1 - 2.70158 / 8 + 1.70158 / 4, 0.5,
        NAN, NAN,  // the bounces in and out: below
        0.5};
    for (uint32_t e = 0; e < QUARN_SB_EASING_COUNT; ++e) {
        // Easings 32 and 33 are marked NaN in the table because their values come from b, computed
        // below.
        if (e == 32 || e == 33) continue;  // the bounces: see below
        EXPECT_NEAR(quarn_storyboard_ease(e, 0.5), half[e], 1e-12) << "easing " << e;
    }
    // bounce out at 1/2: the second arc, 7.5625 (1/2 - 1.5/2.75)^2 + 0.75.
    const double b = 7.5625 * (0.5 - 1.5 / 2.75) * (0.5 - 1.5 / 2.75) + 0.75;
    // p = 0.5 lies between 1/2.75 and 2/2.75, so it falls on the second arc: 0.5 − 1.5/2.75 =
    // −1/22, giving 7.5625/484 + 0.75 = 0.765625.
    EXPECT_NEAR(quarn_storyboard_ease(33, 0.5), b, 1e-15);
    // Bounce in is 1 − bounce_out(1 − p), and 1 − 0.5 is 0.5 again, so the expected value is 1 −
    // b.
    EXPECT_NEAR(quarn_storyboard_ease(32, 0.5), 1 - b, 1e-15);
}

// Progress below 0 gives 0 and above 1 gives 1. NaN progress gives 0, and an easing number past
// the table passes progress through unchanged.
TEST(Easing, ProgressOutsideZeroToOneAndUnknownNumbers) {
    EXPECT_EQ(quarn_storyboard_ease(3, -1), 0);
    EXPECT_EQ(quarn_storyboard_ease(3, 2), 1);
    EXPECT_EQ(quarn_storyboard_ease(25, std::nan("")), 0);
    EXPECT_EQ(quarn_storyboard_ease(99, 0.25), 0.25) << "unknown numbers are linear";
}

TEST(PortableMath, SinCosAndExp2AgreeWithTheCLibrary) {
    using namespace quarn::storyboard;
    double worst_trig = 0, worst_exp = 0;
    // The sweep takes 80001 samples: sin and cos over −40 to 40 in steps of 0.001, and exp2 over
    // −20 to 20 in steps of 0.0005.
    for (int i = -40000; i <= 40000; ++i) {
        const double x = i * 0.001;
        worst_trig = std::max(worst_trig, std::fabs(portable_sin(x) - std::sin(x)));
        worst_trig = std::max(worst_trig, std::fabs(portable_cos(x) - std::cos(x)));
        const double y = i * 0.0005;  // -20 .. 20
        // exp2 is checked by relative error because its values span 2⁻²⁰ to 2²⁰, where a single
        // absolute bound would mean nothing at one end.
        worst_exp = std::max(worst_exp, std::fabs(portable_exp2(y) / std::exp2(y) - 1));
    }
    EXPECT_LT(worst_trig, 4e-16);
    EXPECT_LT(worst_exp, 5e-16);
    // These inputs have exact results, so they are compared with equality, not within the bounds
    // above.
    EXPECT_EQ(portable_sin(0.0), 0.0);
    EXPECT_EQ(portable_cos(0.0), 1.0);
    EXPECT_EQ(portable_exp2(-3.0), 0.125);
    EXPECT_EQ(portable_exp2(10.0), 1024.0);
    // A very negative exponent must underflow to exactly zero rather than to a tiny or non-finite
    // value.
    EXPECT_EQ(portable_exp2(-2000.0), 0.0);
}

}  // namespace
