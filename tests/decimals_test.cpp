// parse_float, parse_double, float_field and double_field; the fast_float
// adapter and the installed release's raw behaviour; and the two fast paths
// proven equal to a plain fast_float call on generated text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fast_float/fast_float.h>

#include "harness/guarded_input.h"
#include "text/decimals.h"

using quarn::test::guarded_bytes;

namespace {

// Largest magnitude the float tests accept by default, 2^31. Floats near 2^31 are 256 apart, so
// "2147483776" (2^31 + 128) lies exactly halfway and rounds to even, landing on the bound and
// passing, while "2147483777" rounds up to 2147483904 and is rejected.
constexpr float float_field_bound = 2147483648.0f;
// Expected values for the double cases that accept "nan" and "infinity"; same_value treats any two
// NaNs as equal, so the payload of this one does not matter.
constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();

// Padding fills that would change a result if bytes past the range counted.
constexpr uint8_t hostile_fills[] = {0x00, '9', '.', 'e', ' ', 0xFF};

// Bitwise equality, so 0.0 and -0.0 differ and the sign of a zero result is checked; two NaNs
// match whatever their payload or sign, since their bits are not compared.
template <typename T>
bool same_value(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename T>
std::string show(T v) {
    // Failure-message formatting: 17 significant digits tell neighbouring doubles (and so any two
    // floats) apart, and the note marks any value whose sign bit is set, including a negative NaN.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g%s", static_cast<double>(v), std::signbit(v) ? " (sign set)" : "");
    return buf;
}

// fast_float reads char ranges, while the readers under test take uint8_t pointers.
const char* as_chars(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

// --- the installed fast_float ------------------------------------------------

template <typename T>
struct raw_outcome {
    std::errc ec;
    T value;
    // Number of characters from the start of the text up to where fast_float stopped.
    long consumed;
};

template <typename T>
raw_outcome<T> raw(const std::string& s) {
    // A nonzero starting value, so a zero in the outcome is one the call stored.
    T value = T(12345);
    const auto r = fast_float::from_chars(s.data(), s.data() + s.size(), value, fast_float::chars_format::general);
    return {r.ec, value, static_cast<long>(r.ptr - s.data())};
}

// What convert_decimal assumes about the release it is built against. When an
// upgrade changes one of these, revisit text/fast_float_adapter.h; its own
// tests below must keep passing either way.
TEST(FastFloatAsInstalled, RangeErrorsCarryNoErrorCode) {
    // Overflow and underflow are checked for both types and both signs; the adapter has to tell
    // such an overflow infinity from a spelled-out "inf", and it takes the underflow zero as a
    // valid result.
    const auto over_f = raw<float>("1e50");
    EXPECT_EQ(over_f.ec, std::errc()) << "overflow is now reported with an error code";
    EXPECT_TRUE(std::isinf(over_f.value) && over_f.value > 0);
    const auto over_d = raw<double>("-1e400");
    EXPECT_EQ(over_d.ec, std::errc()) << "overflow is now reported with an error code";
    EXPECT_TRUE(std::isinf(over_d.value) && over_d.value < 0);
    const auto under_f = raw<float>("-1e-50");
    EXPECT_EQ(under_f.ec, std::errc()) << "underflow is now reported with an error code";
    // Underflow keeps the sign, giving -0.0 for "-1e-50".
    EXPECT_TRUE(under_f.value == 0.0f && std::signbit(under_f.value));
    const auto under_d = raw<double>("1e-400");
    EXPECT_EQ(under_d.ec, std::errc()) << "underflow is now reported with an error code";
    EXPECT_TRUE(under_d.value == 0.0 && !std::signbit(under_d.value));
}

TEST(FastFloatAsInstalled, SyntaxTheAdapterReliesOn) {
    // consumed is checked only when valid is true.
    struct row {
        std::string text;
        bool valid;
        long consumed;
    };
    // The grammar the wrappers depend on: no "+" or white space at the start, a lone "." or "-" is
    // not a number, an exponent marker without digits is left unread, and only complete words
    // count, so "infinit" stops after "inf" and "nan(a b)" after "nan" because the parenthesised
    // part does not close over allowed characters.
    const std::vector<row> rows = {
        {"+5", false, 0},           // no leading "+"
        {" 5", false, 0},           // no white-space skipping
        {"\t5", false, 0},
        {"-+5", false, 0},
        {"+inf", false, 0},
        {"5.", true, 2},
        {".5", true, 2},
        {".", false, 0},
        {"-", false, 0},
        {"-.5", true, 3},
        {"5e", true, 1},            // an "e" without digits is not part of the number
        {"5e+", true, 1},
        {"5E-2x", true, 4},
        {"1d5", true, 1},           // no "d" exponent
        {"inf", true, 3},
        {"-Infinity", true, 9},
        {"infinit", true, 3},
        {"NaN", true, 3},
        {"nan(abc_1)", true, 10},
        {"nan(", true, 3},
        {"nan(a b)", true, 3},
        {"in", false, 0},
    };
    // Float and double must give the same validity and length for each row.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto f = raw<float>(r.text);
        const auto d = raw<double>(r.text);
        EXPECT_EQ(f.ec == std::errc(), r.valid);
        EXPECT_EQ(d.ec == std::errc(), r.valid);
        if (r.valid) {
            EXPECT_EQ(f.consumed, r.consumed);
            EXPECT_EQ(d.consumed, r.consumed);
        }
    }
}

// --- the adapter -------------------------------------------------------------

template <typename T>
void check_adapter() {
    // Runs one table through convert_decimal for float or double; every ordinary value in the
    // table is exact in both types, so one row serves both.
    struct row {
        std::string text;
        long consumed;  // -1: fails
        T value;
    };
    const T inf = std::numeric_limits<T>::infinity();
    // Overflow, including a long mantissa with a large exponent, makes the adapter return nullptr,
    // while underflow is accepted as a signed zero and spelled-out infinities keep their value; a
    // trailing "," or space ends the number without failing it.
    const std::vector<row> rows = {
        {"1.5", 3, T(1.5)},
        {"-2.5e1,", 6, T(-25)},
        {"1e-50000", 8, T(0)},
        {"-1e-50000", 9, -T(0)},
        {"1e50000", -1, T(0)},
        {"-1e50000", -1, T(0)},
        {"99999999999999999999999999999999999999999999e999", -1, T(0)},
        {"inf", 3, inf},
        {"-INF", 4, -inf},
        {"Infinity ", 8, inf},
        {"nan", 3, std::numeric_limits<T>::quiet_NaN()},
        {"nan(x1)", 7, std::numeric_limits<T>::quiet_NaN()},
        {"+5", -1, T(0)},
        {" 5", -1, T(0)},
        {"\v5", -1, T(0)},
        {"", -1, T(0)},
        {"x", -1, T(0)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // The fill '7' is a digit, so reading past the end would lengthen the number or change its
        // value.
        guarded_bytes g(r.text, '7');
        T value{};
        // Returns the end of the number, or nullptr when the text is rejected; on failure the
        // value is not checked.
        const uint8_t* end = quarn::convert_decimal(g.begin(), g.end(), &value);
        if (r.consumed < 0) {
            EXPECT_EQ(end, nullptr);
        } else {
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end - g.begin(), r.consumed);
            EXPECT_TRUE(same_value(value, r.value)) << show(value);
        }
    }
}

TEST(ConvertDecimal, FloatOutcomes) { check_adapter<float>(); }
TEST(ConvertDecimal, DoubleOutcomes) { check_adapter<double>(); }

// --- parse_float -------------------------------------------------------------

struct float_case {
    std::string text;
    float max_abs;
    long consumed;  // -1: fails
    float value;
};

TEST(ParseFloat, Cases) {
    const float b = float_field_bound;
    // parse_float skips any ASCII white space (space and 9 to 13) before and after the number,
    // takes one "+" only when the number follows it directly, and rejects infinities, NaN and
    // anything over max_abs after rounding: "131072.01" rounds to 131072.015625, the next float
    // above 2^17, and so exceeds a bound of 131072. "16777219" lies halfway between 16777218 and
    // 16777220 and rounds to the even mantissa, 16777220.
    const std::vector<float_case> cases = {
        {"1.5", b, 3, 1.5f},
        {"5  ", b, 3, 5.0f},
        {"5 \t\r\n\v\f,", b, 7, 5.0f},
        {" \v-3 x", b, 5, -3.0f},
        {"-0", b, 2, -0.0f},
        {"+7", b, 2, 7.0f},
        {"+-7", b, -1, 0},
        {"++7", b, -1, 0},
        {"+ 7", b, -1, 0},
        {"-+7", b, -1, 0},
        {"+", b, -1, 0},
        {"", b, -1, 0},
        {"   ", b, -1, 0},
        {"3e9", b, -1, 0},
        {"inf", b, -1, 0},
        {"-infinity", b, -1, 0},
        {"nan", b, -1, 0},
        {"1e-50", b, 5, 0.0f},
        {"-1e-50", b, 6, -0.0f},
        {"1e50", b, -1, 0},
        {"16777217", b, 8, 16777216.0f},
        {"16777219", b, 8, 16777220.0f},
        {"2147483648", b, 10, 2147483648.0f},
        {"2147483776", b, 10, 2147483648.0f},  // halfway: ties to even, which is 2^31
        {"2147483777", b, -1, 0},
        {"131072", 131072.0f, 6, 131072.0f},
        {"131073", 131072.0f, -1, 0},
        {"131072.0", 131072.0f, 8, 131072.0f},
        {"131072.01", 131072.0f, -1, 0},
        {"-131073", 131072.0f, -1, 0},
        {"12,34", b, 2, 12.0f},
        {"12.", b, 3, 12.0f},
        {".5", b, 2, 0.5f},
        {"-.5", b, 3, -0.5f},
        {"5e", b, 1, 5.0f},
        {"5E3", b, 3, 5000.0f},
        {"5d3", b, 1, 5.0f},
        {"123456789", b, 9, 123456792.0f},
        {"00000000000000000000001", b, 23, 1.0f},
        {"0.7", b, 3, 0.7f},
        {"\xC2\xA0" "5", b, -1, 0},
    };
    for (const auto& c : cases) {
        // Each case runs under every fill, so no fill byte may change the length or the value.
        for (uint8_t fill : hostile_fills) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " fill " + std::to_string(fill));
            guarded_bytes g(c.text, fill);
            // 99 is a sentinel; it is not inspected on failure.
            float value = 99.0f;
            const uint8_t* end = quarn::parse_float(g.begin(), g.end(), &value, c.max_abs);
            if (c.consumed < 0) {
                // Failure returns the start pointer, not nullptr as convert_decimal does.
                EXPECT_EQ(end, g.begin());
            } else {
                EXPECT_EQ(end - g.begin(), c.consumed);
                EXPECT_TRUE(same_value(value, c.value)) << show(value);
            }
        }
    }
}

TEST(ParseFloat, RoundsLikeFastFloat) {
    float value = 0;
    guarded_bytes g("16777217");
    // The whole text is read, so the result is the range end.
    ASSERT_EQ(quarn::parse_float(g.begin(), g.end(), &value, float_field_bound), g.end());
    EXPECT_EQ(value, 16777216.0f);
    // 16777217 is 2^24 + 1, halfway between two floats; parse_float and fast_float must both round
    // it to the even one, 2^24.
    EXPECT_TRUE(same_value(value, raw<float>("16777217").value));
}

// --- parse_double ------------------------------------------------------------

struct double_case {
    std::string text;
    long consumed;  // -1: fails
    double value;
};

TEST(ParseDouble, Cases) {
    // Unlike parse_float, parse_double skips only spaces and tabs and only before the number
    // ("\v5" and "\n5" fail, "5. " reads 2), accepts "nan" and infinities, fails on overflow and
    // returns a signed zero on underflow. "9007199254740993" is 2^53 + 1, a tie that rounds to the
    // even 2^53.
    const std::vector<double_case> cases = {
        {"\t 5", 3, 5.0},
        {"\v5", -1, 0},
        {"\n5", -1, 0},
        {"5.", 2, 5.0},
        {"5. ", 2, 5.0},
        {".5", 2, 0.5},
        {"-.5", 3, -0.5},
        {"+.5", 3, 0.5},
        {".", -1, 0},
        {"-", -1, 0},
        {"+", -1, 0},
        {"", -1, 0},
        {"1e400", -1, 0},
        {"-1e400", -1, 0},
        {"1e-400", 6, 0.0},
        {"-1e-400", 7, -0.0},
        {"nan", 3, nan_d},
        {"-infinity", 9, -inf_d},
        {" +inf", 5, inf_d},
        {"+-1", -1, 0},
        {"++1", -1, 0},
        {"+ 1", -1, 0},
        {"1.5  ", 3, 1.5},
        {"1.25,3", 4, 1.25},
        {"1.2.3", 3, 1.2},
        {"-0", 2, -0.0},
        {"-0.000", 6, -0.0},
        {"1e5", 3, 1e5},
        {"1.5E-3x", 6, 1.5e-3},
        {"1.5e", 3, 1.5},
        {"1d5", 1, 1.0},
        {"9007199254740993", 16, 9007199254740992.0},
        {"0.1", 3, 0.1},
        {"123456789012345678", 18, 123456789012345678.0},
        {"1234567890123456789", 19, 1234567890123456789.0},
        {"0.000000000000000001", 20, 1e-18},
        {"   \t", -1, 0},
        {"x", -1, 0},
    };
    for (const auto& c : cases) {
        for (uint8_t fill : hostile_fills) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " fill " + std::to_string(fill));
            guarded_bytes g(c.text, fill);
            double value = 99.0;
            const uint8_t* end = quarn::parse_double(g.begin(), g.end(), &value);
            if (c.consumed < 0) {
                EXPECT_EQ(end, g.begin());
            } else {
                EXPECT_EQ(end - g.begin(), c.consumed);
                EXPECT_TRUE(same_value(value, c.value)) << show(value);
            }
        }
    }
}

// --- whole-value rules -------------------------------------------------------

TEST(FloatField, Cases) {
    // ok tells whether the whole field was accepted; value is checked only then.
    struct row {
        std::string text;
        bool ok;
        float value;
    };
    // float_field accepts a field only when it holds one number with nothing but white space
    // around it, within the bound and neither NaN nor infinite; "5 5" and "5 \r x" fail because
    // text is left after the trailing white space.
    const std::vector<row> rows = {
        {"0.7\t", true, 0.7f},
        {"5", true, 5.0f},
        {" 5 \t ", true, 5.0f},
        {"2147483648", true, 2147483648.0f},
        {"-2147483648", true, -2147483648.0f},
        {"3e9", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"5x", false, 0},
        {"5 5", false, 0},
        {"5\r", true, 5.0f},  // parse_float takes the white space behind the number
        {"5 \r x", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.text));
        // Fill '1' is a digit, so a read past the field would change the value.
        guarded_bytes g(r.text, '1');
        const quarn::float_field_result got = quarn::float_field({g.begin(), g.size()}, float_field_bound);
        EXPECT_EQ(got.ok, r.ok);
        if (r.ok) {
            EXPECT_TRUE(same_value(got.value, r.value)) << show(got.value);
        }
    }
}

TEST(FloatField, PointSevenWidensToTheNearestFloat) {
    guarded_bytes g("0.7\t");
    const quarn::float_field_result got = quarn::float_field({g.begin(), g.size()}, float_field_bound);
    ASSERT_TRUE(got.ok);
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.15g", static_cast<double>(got.value));
    // The float nearest 0.7 widens to a double printing as 0.699999988079071, not as 0.7; the next
    // line pins its exact binary value.
    EXPECT_STREQ(printed, "0.699999988079071");
    EXPECT_EQ(static_cast<double>(got.value), 0.699999988079071044921875);
}

TEST(DoubleField, Cases) {
    struct row {
        std::string text;
        bool ok;
        double value;
    };
    // double_field rejects 2147483648, 2147483647.5 and 1e10 but accepts 2147483647 and
    // -2147483647, refuses infinities and NaN, and allows only spaces and tabs around the number,
    // so "1.4\r" fails where float_field takes "5\r"; an underflow like "1e-400" is accepted as
    // zero.
    const std::vector<row> rows = {
        {"2147483648", false, 0},
        {"2147483647", true, 2147483647.0},
        {"2147483647.5", false, 0},
        {"1e10", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"nan", false, 0},
        {"-2147483647", true, -2147483647.0},
        {"1.4  ", true, 1.4},
        {"\t1.4\t", true, 1.4},
        {"1.4x", false, 0},
        {"1,4", false, 0},
        {"1.4\r", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"1e-400", true, 0.0},
        {"+0.25", true, 0.25},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.text));
        guarded_bytes g(r.text, '1');
        const quarn::double_field_result got = quarn::double_field({g.begin(), g.size()});
        EXPECT_EQ(got.ok, r.ok);
        if (r.ok) {
            EXPECT_TRUE(same_value(got.value, r.value)) << show(got.value);
        }
    }
}

// --- the word helpers of the fast paths ----------------------------------------

TEST(DigitWords, CountAndValueMatchBytewise) {
    // Bytes around the digit range and with the top bit set, where a carry or
    // a signed compare would go wrong.
    const uint8_t alphabet[] = {'0', '1', '5', '9', '/', ':', '.', 'e', 0x00, 0x80, 0xB0, 0xB9, 0xBA, 0xF0, 0xFF};
    // Fixed seed, so a failure repeats with the same bytes.
    std::mt19937 rng(11);
    for (int i = 0; i < 200000; ++i) {
        uint8_t bytes[8];
        // About one byte in three comes from the alphabet, which itself holds some digits; the
        // rest are plain digits, so long digit runs are common.
        for (auto& b : bytes) b = (rng() % 3 == 0) ? alphabet[rng() % sizeof alphabet] : static_cast<uint8_t>('0' + rng() % 10);
        // Between 1 and 8 bytes count; leading_digits must stop at this limit even when more
        // digits follow in the word.
        const uint64_t available = 1 + rng() % 8;
        uint32_t expected = 0;
        while (expected < available && bytes[expected] >= '0' && bytes[expected] <= '9') ++expected;
        // All eight bytes are loaded, including those past available.
        const uint64_t w = quarn::load_le64(bytes);
        const uint32_t n = quarn::digit_words::leading_digits(w, available);
        ASSERT_EQ(n, expected);
        if (n > 0) {
            uint32_t value = 0;
            // At most 8 digits, so the largest value, 99999999, fits in uint32_t.
            for (uint32_t k = 0; k < n; ++k) value = value * 10 + (bytes[k] - '0');
            ASSERT_EQ(quarn::digit_words::digits_value(w, n), value);
        }
    }
}

// Every power the fast paths divide or scale by is exactly the one its text
// names: fast_float reads "1e<k>" correctly rounded, and 10^k (k <= 18) is
// exact, so anything else is a wrong table entry.
TEST(PowersOfTen, EntriesAreTheExactPowers) {
    // Integer reference; it is multiplied once more after the last entry, reaching 10^19, which
    // still fits in uint64_t.
    uint64_t power = 1;
    for (size_t k = 0; k < quarn::exact_powers_of_ten.size(); ++k) {
        const std::string text = "1e" + std::to_string(k);
        double want = 0;
        // fast_float reads "1e<k>" as the correctly rounded double of 10^k.
        fast_float::from_chars(text.data(), text.data() + text.size(), want);
        EXPECT_EQ(quarn::exact_powers_of_ten[k], want) << text;
        EXPECT_EQ(quarn::integer_powers_of_ten[k], power) << text;
        power *= 10;
    }
    // Entries for 10^0 through 10^18.
    EXPECT_EQ(quarn::exact_powers_of_ten.size(), 19u);
    // 2^53, past which not every integer is a double.
    EXPECT_EQ(static_cast<double>(quarn::exact_double_integer_limit), 9007199254740992.0);
}

// --- fast paths against a plain fast_float call ---------------------------------

bool ascii_space(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// Tells a spelled-out infinity or NaN, after an optional "-", from a digit string; the installed
// fast_float returns infinity without an error for overflow, so only the spelling separates the
// two.
bool spelled_out(const uint8_t* p, const uint8_t* last) {
    if (p < last && *p == '-') ++p;
    return p < last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
}

// A plain fast_float call on the text after the wrapper's own white space and
// "+" handling, with the outcome rules written out again: overflow fails,
// underflow gives zero.
template <typename T>
std::optional<std::pair<T, const uint8_t*>> plain_call(const uint8_t* p, const uint8_t* last) {
    // Leading "+" and white space are refused here because the wrappers handle them before the
    // call; a fast path that takes them itself fails the comparison.
    if (p == last || *p == '+' || ascii_space(*p)) return std::nullopt;
    T value{};
    const auto r = fast_float::from_chars(as_chars(p), as_chars(last), value, fast_float::chars_format::general);
    // Accepted: no error and either a finite value or a spelled-out word, or a range error with a
    // zero value, so an underflow passes however the release reports it while an overflow fails in
    // both reporting styles.
    const bool ok = (r.ec == std::errc() && (!std::isinf(value) || spelled_out(p, last))) ||
                    (r.ec == std::errc::result_out_of_range && value == T(0));
    if (!ok) return std::nullopt;
    // Maps fast_float's char end pointer back into the uint8_t range.
    return std::make_pair(value, p + (r.ptr - as_chars(p)));
}

// The rules parse_float is checked against, written out with no fast path.
std::optional<std::pair<float, const uint8_t*>> reference_parse_float(const uint8_t* p, const uint8_t* last,
                                                                      float max_abs) {
    while (p < last && ascii_space(*p)) ++p;
    // One "+" is skipped; a second sign right behind it fails, as in "+-7".
    if (p < last && *p == '+') {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) return std::nullopt;
    }
    auto r = plain_call<float>(p, last);
    // Rejects NaN and anything over the bound; an infinity is always above a finite bound, so it
    // fails too.
    if (!r || std::isnan(r->first) || std::fabs(r->first) > max_abs) return std::nullopt;
    while (r->second < last && ascii_space(*r->second)) ++r->second;
    // The end lies after the trailing ASCII white space, so "5  " reads 3 bytes.
    return r;
}

// Like the float reference but skipping only spaces and tabs, only before the number, with no
// bound and with NaN and infinities allowed.
std::optional<std::pair<double, const uint8_t*>> reference_parse_double(const uint8_t* p, const uint8_t* last) {
    while (p < last && (*p == ' ' || *p == '\t')) ++p;
    if (p < last && *p == '+') {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) return std::nullopt;
    }
    return plain_call<double>(p, last);
}

std::string random_digits(std::mt19937& rng, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}

// Builds white space, a sign, a digit body, an optional fraction, an optional exponent and a tail,
// each drawn from a list; the repeated empty strings make the plain forms most likely.
std::string generated_number(std::mt19937& rng) {
    static const std::vector<std::string> leads = {"", "", "", "", " ", "\t", " \t", "\v", "\n"};
    // Includes doubled signs, which every reader must refuse.
    static const std::vector<std::string> signs = {"", "", "", "-", "-", "+", "+-", "-+", "++"};
    // Integers at float and double rounding edges (2^24, 2^25, 2^53, 2^54), around 2^31 and the
    // uint64 limit, and long zero runs.
    static const std::vector<std::string> specials = {
        "16777215", "16777216", "16777217", "16777218", "16777219", "33554431", "33554433",
        "9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994", "9007199254740995",
        "18014398509481985", "99999999", "100000000", "2147483647", "2147483648", "2147483649",
        "2147483776", "2147483777", "131072", "131073", "999999999999999999", "1000000000000000000",
        "18446744073709551615", "18446744073709551616", "0", "00000000", "000000000", "0000000000000000001"};
    static const std::vector<std::string> exponents = {"", "", "", "", "e", "E", "e5", "E-7", "e+2", "e38", "e39",
                                                       "e-46", "e-50", "e308", "e400", "e-400", "e+", "E-"};
    static const std::vector<std::string> tails = {"", "", "", " ", "  ", "\t", ",", ":", "x", ".", "5",
                                                   " ,", "\r\n", "e", "E", ".5"};
    static const std::vector<std::string> words = {"inf", "-inf", "Infinity", "nan", "NaN(x_1)", "nan(",
                                                   "infinit", "in", "."};
    std::string s = leads[rng() % leads.size()] + signs[rng() % signs.size()];
    // One text in twenty is a spelled word, possibly incomplete such as "infinit" or "in".
    if (rng() % 20 == 0) return s + words[rng() % words.size()] + tails[rng() % tails.size()];
    const unsigned shape = rng() % 4;
    if (shape == 0) {
        s += specials[rng() % specials.size()];
    } else {
        // One body in five gets up to three extra leading zeros.
        const size_t zeros = (rng() % 5 == 0) ? rng() % 4 : 0;
        // 0 to 20 digits, so bodies cross the 18-digit and 2^53 limits.
        s += std::string(zeros, '0') + random_digits(rng, rng() % 21);
    }
    if (rng() % 2) {
        s += '.';
        if (shape == 1 && rng() % 3 == 0) {
            // Digits around the limit of 18 and of 2^53 split across the ".".
            const std::string special = specials[rng() % specials.size()];
            s += special.substr(0, rng() % (special.size() + 1));
        } else {
            s += random_digits(rng, rng() % 19);
        }
    }
    return s + exponents[rng() % exponents.size()] + tails[rng() % tails.size()];
}

// Every prefix of every generated text, placed before hostile padding bytes:
// the fast paths, where they take the text, give the value bits and end
// position of a plain fast_float call, and the whole readers agree with the
// plain readers everywhere.
TEST(FastPaths, MatchPlainFastFloat) {
    std::mt19937 rng(2024);
    // Counts of texts each fast path took, and of successful full reads made without it, checked
    // at the end.
    size_t float_fast = 0, double_fast = 0, float_slow_ok = 0, double_slow_ok = 0;
    for (int i = 0; i < 25000; ++i) {
        const std::string text = generated_number(rng);
        // Each text gets one fill, cycling through all six.
        guarded_bytes g(text, hostile_fills[static_cast<size_t>(i) % sizeof hostile_fills]);
        // Every prefix from empty to whole; the rest of the text stays right behind the range, so
        // a reader that looked past last would see more digits.
        for (size_t n = 0; n <= text.size(); ++n) {
            const uint8_t* first = g.begin();
            const uint8_t* last = first + n;
            SCOPED_TRACE(testing::PrintToString(text.substr(0, n)));

            float f = 0;
            // nullptr means the fast path declined the text.
            const uint8_t* fast_end = quarn::short_integer_float(first, last, &f);
            if (fast_end != nullptr) {
                ++float_fast;
                // Compared with no white-space or "+" handling, so the float fast path may take
                // only text that fast_float reads from its first byte.
                const auto plain = plain_call<float>(first, last);
                ASSERT_TRUE(plain.has_value());
                ASSERT_TRUE(same_value(f, plain->first)) << show(f) << " vs " << show(plain->first);
                ASSERT_EQ(fast_end, plain->second);
            }
            double d = 0;
            const uint8_t* fast_d_end = quarn::plain_decimal_double(first, last, &d);
            if (fast_d_end != nullptr) {
                ++double_fast;
                // The double fast path may take one leading "+", so the comparison starts after
                // it.
                const uint8_t* start = (first < last && *first == '+') ? first + 1 : first;
                const auto plain = plain_call<double>(start, last);
                ASSERT_TRUE(plain.has_value());
                ASSERT_TRUE(same_value(d, plain->first)) << show(d) << " vs " << show(plain->first);
                ASSERT_EQ(fast_d_end, plain->second);
            }

            // Both the default bound and 2^17, so values just over a small bound must be rounded
            // and rejected as the reference does.
            for (float bound : {float_field_bound, 131072.0f}) {
                float value = 0;
                const uint8_t* end = quarn::parse_float(first, last, &value, bound);
                const auto expected = reference_parse_float(first, last, bound);
                if (!expected) {
                    ASSERT_EQ(end, first);
                } else {
                    // Counted once per bound, so one prefix can count twice.
                    if (fast_end == nullptr) ++float_slow_ok;
                    ASSERT_EQ(end, expected->second);
                    ASSERT_TRUE(same_value(value, expected->first)) << show(value) << " vs " << show(expected->first);
                }
            }
            double value = 0;
            const uint8_t* end = quarn::parse_double(first, last, &value);
            const auto expected = reference_parse_double(first, last);
            if (!expected) {
                ASSERT_EQ(end, first);
            } else {
                if (fast_d_end == nullptr) ++double_slow_ok;
                ASSERT_EQ(end, expected->second);
                ASSERT_TRUE(same_value(value, expected->first)) << show(value) << " vs " << show(expected->first);
            }
        }
    }
    // The sweep must exercise both paths of each reader, not only one.
    EXPECT_GT(float_fast, 20000u);
    EXPECT_GT(double_fast, 40000u);
    EXPECT_GT(float_slow_ok, 20000u);
    EXPECT_GT(double_slow_ok, 20000u);
}

// The first bytes of a digit run, with the rest of the run right behind the
// range: neither fast path may count them.
TEST(FastPaths, RangeCutInsideDigitRun) {
    // The guarded bytes hold the whole text; each range below ends inside it.
    guarded_bytes g("12345678901234567890.25");
    for (size_t n = 1; n <= 23; ++n) {
        SCOPED_TRACE(n);
        const std::string prefix = std::string("12345678901234567890.25").substr(0, n);
        float f = 0;
        // A bound of 1e30 lets the 20-digit prefixes through; every prefix, including
        // "12345678901234567890." with its trailing point, must be read up to the range end.
        EXPECT_EQ(quarn::parse_float(g.begin(), g.begin() + n, &f, 1e30f), g.begin() + n);
        // The reference reads a separate string holding only the prefix, so nothing follows it.
        EXPECT_TRUE(same_value(f, raw<float>(prefix).value));
        double d = 0;
        EXPECT_EQ(quarn::parse_double(g.begin(), g.begin() + n, &d), g.begin() + n);
        EXPECT_TRUE(same_value(d, raw<double>(prefix).value));
    }
    float f = 0;
    // With n = 3 only "123" may count, though "45678" follows.
    ASSERT_EQ(quarn::parse_float(g.begin(), g.begin() + 3, &f, float_field_bound), g.begin() + 3);
    EXPECT_EQ(f, 123.0f);
}

// Numbers that end exactly where the readable padding begins, with padding
// that continues them.
TEST(FastPaths, NumberEndsAtThePadding) {
    // Each text stops at the range end with fill bytes right after; a '9', '.' or 'e' fill would
    // extend the number if it were read.
    for (const char* text : {"7", "-7", "12345678", "123456789", "1.5", "-0.", ".25", "9007199254740992"}) {
        for (uint8_t fill : hostile_fills) {
            SCOPED_TRACE(std::string(text) + " fill " + std::to_string(fill));
            guarded_bytes g(text, fill);
            // "9007199254740992" is 2^53, exact as a float, so it passes the 1e30 bound unrounded.
            const auto expected_f = reference_parse_float(g.begin(), g.end(), 1e30f);
            float f = 0;
            ASSERT_TRUE(expected_f.has_value());
            EXPECT_EQ(quarn::parse_float(g.begin(), g.end(), &f, 1e30f), g.end());
            EXPECT_TRUE(same_value(f, expected_f->first));
            double d = 0;
            EXPECT_EQ(quarn::parse_double(g.begin(), g.end(), &d), g.end());
            // For doubles the plain fast_float result on the text alone is the reference, since
            // none of these texts has leading white space or "+".
            EXPECT_TRUE(same_value(d, raw<double>(text).value));
        }
    }
}

}  // namespace
