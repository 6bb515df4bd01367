// parse_int32, parse_enum and parse_integer: accepted and rejected texts, the
// symmetric range, 64-bit overflow and saturation, the "," search of
// enumeration lists, and ranges whose following bytes must not count; and the
// short digit runs that are converted in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "harness/guarded_input.h"
#include "text/integers.h"
#include "text/tables.h"

using quarn::test::guarded_bytes;

namespace {

constexpr int64_t i64_max = std::numeric_limits<int64_t>::max();
constexpr int64_t i64_min = std::numeric_limits<int64_t>::min();

// Padding fills that would change a result if bytes past the range counted.
constexpr uint8_t hostile_fills[] = {0x00, '7', ',', ' ', 'N', 0xFF};

struct int_case {
    std::string input;
    bool ok;
    int32_t value;
};

quarn::int_result int32_at_guard(const std::string& s, uint8_t fill) {
    guarded_bytes g(s, fill);
    return quarn::parse_int32({g.begin(), g.size()});
}

TEST(ParseInt32, Cases) {
    const std::vector<int_case> cases = {
        {"42", true, 42},
        {" +42 ", true, 42},
        {"\t\r\n\v\f42\t\r\n\v\f", true, 42},
        {"-0", true, 0},
        {"0007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483647", true, -2147483647},
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"- 5", false, 0},
        {"+-5", false, 0},
        {"--5", false, 0},
        {"42x", false, 0},
        {"1.5", false, 0},
        {"1 2", false, 0},
        {"2147483648", false, 0},
        {"-2147483648", false, 0},
        {"12345678901234567890", false, 0},
        {"9223372036854775807", false, 0},
        {"-9223372036854775808", false, 0},
        // 2^64 + 42 wraps to 42 in 64 bits: the carry must be caught.
        {"18446744073709551658", false, 0},
        {"000000000000000000000000000042", true, 42},
        {"\xC2\xA0" "5", false, 0},  // only ASCII white space is skipped
    };
    for (const auto& c : cases) {
        for (uint8_t fill : hostile_fills) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " fill " + std::to_string(fill));
            const quarn::int_result r = int32_at_guard(c.input, fill);
            EXPECT_EQ(r.ok, c.ok);
            if (c.ok) {
                EXPECT_EQ(r.value, c.value);
            }
        }
    }
}

// A range that ends inside a run of digits reads only the digits inside it.
TEST(ParseInt32, RangeCutInsideDigits) {
    guarded_bytes g("12345678");
    for (uint64_t n = 1; n <= 8; ++n) {
        const quarn::int_result r = quarn::parse_int32({g.begin(), n});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.value, std::stoi(std::string("12345678").substr(0, n)));
    }
}

template <size_t N, size_t B>
void check_enum(const quarn::keyed_table<int32_t, N, B>& table, const std::vector<int_case>& cases) {
    for (const auto& c : cases) {
        for (uint8_t fill : hostile_fills) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " fill " + std::to_string(fill));
            guarded_bytes g(c.input, fill);
            const quarn::int_result r = quarn::parse_enum({g.begin(), g.size()}, table);
            EXPECT_EQ(r.ok, c.ok);
            if (c.ok) {
                EXPECT_EQ(r.value, c.value);
            }
        }
    }
}

TEST(ParseEnum, CountdownWords) {
    check_enum(quarn::countdown_table,
               {
                   {"Normal", true, 1},
                   {"Normal, HalfSpeed", true, 3},
                   {" 2 ", true, 2},
                   {"-1", true, -1},
                   {"7", true, 7},
                   {"+3", true, 3},
                   {"-2147483648", true, -2147483647 - 1},
                   {"2147483647", true, 2147483647},
                   {"None", true, 0},
                   {"DoubleSpeed", true, 3},
                   {" \tNormal\r\n", true, 1},
                   {"Normal ,HalfSpeed", true, 3},
                   {"Normal \t, \t HalfSpeed \t", true, 3},
                   {"None,None", true, 0},
                   {"HalfSpeed,HalfSpeed,Normal", true, 3},
                   {"Normal,", false, 0},
                   {"Normal, ", false, 0},
                   {"Normal,,HalfSpeed", false, 0},
                   {",Normal", false, 0},
                   {"Normal, ,HalfSpeed", false, 0},
                   {"normal", false, 0},
                   {"DoubleSpeedX", false, 0},
                   {"-Normal", false, 0},
                   {"+Normal", false, 0},
                   {"Normal HalfSpeed", false, 0},
                   {"Normal,2", false, 0},
                   {"", false, 0},
                   {" ", false, 0},
                   {"-", false, 0},
                   {"2147483648", false, 0},
                   {"-2147483649", false, 0},
                   // 2^64 + 1 wraps to 1 in 64 bits.
                   {"18446744073709551617", false, 0},
                   {"1 2", false, 0},
                   {"\xC2\xA0Normal", false, 0},
               });
}

TEST(ParseEnum, SampleSetWords) {
    check_enum(quarn::sample_set_table, {
                                            {"Soft", true, 2},
                                            {"Drum", true, 3},
                                            {"Soft,Normal", true, 3},
                                            {"HalfSpeed", false, 0},
                                            {"Normal,Soft,Drum", true, 3},
                                            {"Drums", false, 0},
                                        });
}

// The "," search loads 32-byte blocks: separators far into the text and
// past the first block decide like a byte-by-byte search, and a "," right
// after the range does not count.
TEST(ParseEnum, CommaSearchAcrossBlocks) {
    for (size_t gap = 0; gap <= 70; ++gap) {
        const std::string list = "Normal" + std::string(gap, ' ') + "," + std::string(gap, ' ') + "HalfSpeed";
        SCOPED_TRACE(gap);
        for (uint8_t fill : hostile_fills) {
            guarded_bytes g(list, fill);
            const quarn::int_result r = quarn::parse_enum({g.begin(), g.size()}, quarn::countdown_table);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.value, 3);
            // The first word alone, cut right before its blanks and ",".
            const quarn::int_result first = quarn::parse_enum({g.begin(), 6}, quarn::countdown_table);
            ASSERT_TRUE(first.ok);
            EXPECT_EQ(first.value, 1);
            // Cut right after the ",": a trailing ",".
            EXPECT_FALSE(quarn::parse_enum({g.begin(), 6 + gap + 1}, quarn::countdown_table).ok);
        }
    }
    guarded_bytes commas("Normal", ',');
    EXPECT_TRUE(quarn::parse_enum({commas.begin(), commas.size()}, quarn::countdown_table).ok);
}

struct integer_case {
    std::string input;
    long consumed;  // -1: the call fails and returns begin
    int64_t value;  // expected in *value (also on failure when stored)
    bool stores;    // whether *value is written
};

TEST(ParseInteger, Cases) {
    const std::vector<integer_case> cases = {
        {" -12 ,5", 5, -12, true},
        {"+7", 2, 7, true},
        {"7:", 1, 7, true},
        {"\t8\t|", 3, 8, true},
        {"2147483647", 10, 2147483647, true},
        {"-2147483647,", 11, -2147483647, true},
        {"x", -1, 0, false},
        {"", -1, 0, false},
        {" ", -1, 0, false},
        {"-", -1, 0, false},
        {"+,", -1, 0, false},
        {"- 1", -1, 0, false},
        {"2147483648", -1, 2147483648, true},
        {"-2147483648", -1, -2147483648LL, true},
        {"9223372036854775807", -1, i64_max, true},
        {"9223372036854775808", -1, i64_max, true},
        {"-9223372036854775808", -1, i64_min, true},
        {"-9223372036854775809", -1, i64_min, true},
        {"99999999999999999999999", -1, i64_max, true},
        {"-99999999999999999999999", -1, i64_min, true},
        // 2^64 + 5 wraps to 5 in 64 bits: must saturate, not wrap.
        {"18446744073709551621", -1, i64_max, true},
        {"5.5", 1, 5, true},
    };
    for (const auto& c : cases) {
        for (uint8_t fill : hostile_fills) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " fill " + std::to_string(fill));
            guarded_bytes g(c.input, fill);
            int64_t value = 0x5A5A;
            const uint8_t* end = quarn::parse_integer(g.begin(), g.end(), &value);
            if (c.consumed < 0) {
                EXPECT_EQ(end, g.begin());
            } else {
                EXPECT_EQ(end - g.begin(), c.consumed);
            }
            if (c.stores) {
                EXPECT_EQ(value, c.value);
            }
        }
    }
}

TEST(ParseInteger, RangeCutInsideDigits) {
    guarded_bytes g("12345678 ,");
    for (long n = 1; n <= 8; ++n) {
        int64_t value = 0;
        const uint8_t* end = quarn::parse_integer(g.begin(), g.begin() + n, &value);
        EXPECT_EQ(end, g.begin() + n);
        EXPECT_EQ(value, std::stol(std::string("12345678").substr(0, static_cast<size_t>(n))));
    }
    int64_t value = 0;
    EXPECT_EQ(quarn::parse_integer(g.begin(), g.begin() + 9, &value), g.begin() + 9);
    EXPECT_EQ(quarn::parse_integer(g.begin(), g.begin(), &value), g.begin());
}

// The short runs the slider readers convert in place: the count stops one
// past the limit, at the first non-digit or at `last`, whatever follows.
TEST(LeadingDigits, CountStopsPastTheLimitOrAtTheEnd) {
    struct run_case {
        std::string input;
        size_t last;  // bytes of input inside the range
        uint32_t limit;
        uint32_t count;
        uint64_t value;  // of the first min(count, limit) digits
    };
    const run_case cases[] = {
        {"", 0, 4, 0, 0},
        {"x12", 3, 4, 0, 0},
        {"7", 1, 4, 1, 7},
        {"0042:", 5, 4, 4, 42},
        {"12345", 5, 4, 5, 1234},
        {"123456789", 9, 4, 5, 1234},
        {"1234", 2, 4, 2, 12},
        {"9999999,", 8, 7, 7, 9999999},
        {"12345678", 8, 7, 8, 1234567},
        {"1234567890123456789", 19, 19, 19, 1234567890123456789ull},
    };
    for (const run_case& c : cases) {
        for (const uint8_t fill : hostile_fills) {
            guarded_bytes g(c.input, fill);
            const uint32_t n = quarn::leading_digits(g.begin(), g.begin() + c.last, c.limit);
            EXPECT_EQ(n, c.count) << "'" << c.input << "' fill " << int(fill);
            EXPECT_EQ(quarn::digits_value(g.begin(), n < c.limit ? n : c.limit), c.value) << c.input;
        }
    }
}

}  // namespace
