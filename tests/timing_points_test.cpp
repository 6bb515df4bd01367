// "[TimingPoints]": the line rules and their record, the beat length and meter
// readers, the section loop with its skipped and counted lines, the array-full
// rule, and the fast path, which must take the typical lines and give for
// every line it takes the record the general reader gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness/guarded_input.h"
#include "harness/section_file.h"
#include "sections/timing_points.h"

namespace {

using quarn::timing_line_result;
using quarn::test::capacities;
using quarn::test::ending_name;
using quarn::test::guarded_bytes;
using quarn::test::line_endings;
using quarn::test::parse_guarded;
using quarn::test::parse_result;

constexpr uint64_t positive_quiet_nan_bits = 0x7FF8000000000000ull;

uint64_t bits_of(double v) { return std::bit_cast<uint64_t>(v); }

// The first field that differs, doubles compared bit for bit; "" when none.
std::string record_difference(const timing_point& a, const timing_point& b) {
    if (bits_of(a.time) != bits_of(b.time)) return "time";
    if (bits_of(a.beat_length) != bits_of(b.beat_length)) return "beat_length";
    if (a.meter != b.meter) return "meter";
    if (a.sample_set != b.sample_set) return "sample_set";
    if (a.sample_index != b.sample_index) return "sample_index";
    if (a.volume != b.volume) return "volume";
    if (a.uninherited != b.uninherited) return "uninherited";
    if (a.effects != b.effects) return "effects";
    return "";
}

// One line through the internal entry points, placed at the end of guarded
// memory (nothing after it but the 64 padding bytes, filled with `fill`).
struct line_outcome {
    timing_line_result fast;
    timing_line_result general;
};

line_outcome run_line(const std::string& line, int32_t time_offset, uint8_t fill = 0) {
    guarded_bytes bytes(line, fill);
    const quarn::timing_line_block block = quarn::classify_timing_line(bytes.begin(), bytes.end());
    EXPECT_EQ(block.line.end, bytes.end()) << line;
    return {quarn::fast_timing_line(block, time_offset),
            quarn::parse_timing_line(block.line.begin, block.line.end, block.commas, time_offset)};
}

// For a line the fast path takes, the general reader must accept it with the
// same record.
void expect_fast_matches_general(const line_outcome& o, const std::string& line) {
    if (!o.fast.accepted) return;
    ASSERT_TRUE(o.general.accepted) << "the fast path took a line the general reader rejects: " << line;
    EXPECT_EQ(record_difference(o.fast.point, o.general.point), "") << line;
}

std::string timing_file(const std::string& body, const std::string& ending = "\n", int version = 14) {
    return quarn::test::section_file("[TimingPoints]", body, ending, version);
}

parse_result parse_timing(const std::string& body, const std::string& ending = "\n", int version = 14,
                          const capacities& caps = {}) {
    return parse_guarded(timing_file(body, ending, version), QUARN_PARSE_TIMING_POINTS, quarn::test::blank_beatmap(),
                         caps);
}

// ---------------------------------------------------------------------------
// One line and the record it gives.

enum class path { fast, general, rejected };

struct line_case {
    const char* line;
    int version;
    path taken;
    // The record when accepted. beat_nan: the beat length is the positive quiet NaN.
    double time = 0;
    double beat_length = 0;
    bool beat_nan = false;
    int32_t meter = 0;
    int32_t sample_set = 0;
    int32_t sample_index = 0;
    int32_t volume = 0;
    bool uninherited = false;
    int32_t effects = 0;
};

constexpr path F = path::fast;
constexpr path G = path::general;
constexpr path R = path::rejected;

const std::vector<line_case> line_cases = {
    // The common shape.
    {"1000,500,4,2,1,60,1,0", 14, F, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,4,2,1,60,1,0", 4, F, 1024, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,-66.6666666666667,4,2,1,60,0,0", 14, F, 1000, -66.6666666666667, false, 4, 2, 1, 60, false, 0},
    {"1000,12345678.123456789,4,2,1,60,1,0", 14, F, 1000, 12345678.123456789, false, 4, 2, 1, 60, true, 0},
    {"1234,333.333333333333,4,2,1,60,1,0", 14, F, 1234, 333.333333333333, false, 4, 2, 1, 60, true, 0},
    {"5000,-100,4,2,1,60,0,0", 14, F, 5000, -100, false, 4, 2, 1, 60, false, 0},
    {"1000,5.,4,2,1,60,1,0", 14, F, 1000, 5, false, 4, 2, 1, 60, true, 0},
    {"1000,-0,4,0,0,0,1,0", 14, F, 1000, -0.0, false, 4, 0, 0, 0, true, 0},
    {"0,0,0,0,0,0,0,0", 14, F, 0, 0, false, 0, 0, 0, 0, false, 0},
    {"9999,9999,9999,0003,9999,9999,1999,9999", 14, F, 9999, 9999, false, 9999, 3, 9999, 9999, true, 9999},
    // Missing fields take their defaults.
    {"1000,500", 14, G, 1000, 500, false, 4, 0, 0, 100, true, 0},
    {"1000,500", 4, G, 1024, 500, false, 4, 0, 0, 100, true, 0},
    {"1000,500,3", 14, G, 1000, 500, false, 3, 0, 0, 100, true, 0},
    {"1000,500,4,2,1,60,0", 14, G, 1000, 500, false, 4, 2, 1, 60, false, 0},
    // Fields after the eighth are ignored, even an empty one.
    {"1000,500,4,2,1,60,1,0,", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,4,2,1,60,1,0,7,7", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,4,2,1,60,1,0,x", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    // NaN beat length: only for inherited points, positive whatever its sign.
    {"1000,NaN,4,2,1,60,0,0", 14, G, 1000, 0, true, 4, 2, 1, 60, false, 0},
    {"1000,NaN,4,2,1,60,1,0", 14, R},
    {"1000,NaN", 14, R},
    {"1000,-nan,4,2,1,60,0,0", 14, G, 1000, 0, true, 4, 2, 1, 60, false, 0},
    {"1000,+NAN ,4,2,1,60,0,0", 14, G, 1000, 0, true, 4, 2, 1, 60, false, 0},
    {"1000, nAn\t,4,2,1,60,0,0", 14, G, 1000, 0, true, 4, 2, 1, 60, false, 0},
    {"1000,nanx,4,2,1,60,0,0", 14, R},
    {"1000,nan(1),4,2,1,60,0,0", 14, R},
    {"1000,na,4,2,1,60,0,0", 14, R},
    {"1000,inf,4,2,1,60,0,0", 14, R},
    {"1000,-infinity,4,2,1,60,0,0", 14, R},
    {"nan,500", 14, R},
    {"inf,500", 14, R},
    // Meter: a field that begins with "0" is read leniently and never rejects.
    {"1000,500,0,2,1,60,1,0", 14, F, 1000, 500, false, 0, 2, 1, 60, true, 0},
    {"1000,500,00,2,1,60,1,0", 14, F, 1000, 500, false, 0, 2, 1, 60, true, 0},
    {"1000,500,0004,2,1,60,1,0", 14, F, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,0x,2,1,60,1,0", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,0 \t,2,1,60,1,0", 14, G, 1000, 500, false, 0, 2, 1, 60, true, 0},
    {"1000,500,0 1,2,1,60,1,0", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,02147483647,2", 14, G, 1000, 500, false, 2147483647, 2, 0, 100, true, 0},
    {"1000,500,02147483648,2", 14, G, 1000, 500, false, 4, 2, 0, 100, true, 0},
    {"1000,500,0184467440737095516150,2", 14, G, 1000, 500, false, 4, 2, 0, 100, true, 0},
    {"1000,500,-4,2,1,60,1,0", 14, R},
    {"1000,500, 0,2,1,60,1,0", 14, R},
    {"1000,500,+0,2,1,60,1,0", 14, R},
    {"1000,500, 7 ,2,1,60,1,0", 14, G, 1000, 500, false, 7, 2, 1, 60, true, 0},
    {"1000,500,+7,2,1,60,1,0", 14, G, 1000, 500, false, 7, 2, 1, 60, true, 0},
    {"1000,500,12345,2,1,60,1,0", 14, G, 1000, 500, false, 12345, 2, 1, 60, true, 0},
    // Sample set 0 to 3.
    {"1000,500,4,4,1,60,1,0", 14, R},
    {"1000,500,4,-1,1,60,1,0", 14, R},
    {"1000,500,4,0004,1,60,1,0", 14, R},
    {"1000,500,4,+3,1,60,1,0", 14, G, 1000, 500, false, 4, 3, 1, 60, true, 0},
    // Empty fields and missing beat lengths.
    {"1000,500,4,,1,60,1,0", 14, R},
    {"1000,500,", 14, R},
    {"1000,500,4,2,1,60,1,", 14, R},
    {"1000,,4,2,1,60,1,0", 14, R},
    {"1000", 14, R},
    {"1000,", 14, R},
    {",500", 14, R},
    {"1000 500", 14, R},
    // The symmetric 32-bit range.
    {"2147483648,500", 14, R},
    {"2147483647,500", 14, G, 2147483647, 500, false, 4, 0, 0, 100, true, 0},
    {"-2147483647,500", 14, G, -2147483647, 500, false, 4, 0, 0, 100, true, 0},
    {"1000,2147483647", 14, G, 1000, 2147483647, false, 4, 0, 0, 100, true, 0},
    {"1000,-2147483648", 14, R},
    {"1000,500,4,2,1,2147483648,1,0", 14, R},
    {"1000,500,4,2,1,-2147483648,1,0", 14, R},
    {"1000,500,4,2,1,-2147483647,1,0", 14, G, 1000, 500, false, 4, 2, 1, -2147483647, true, 0},
    {"1000,500,4,2,-2147483647,60,1,2147483647", 14, G, 1000, 500, false, 4, 2, -2147483647, 60, true, 2147483647},
    {"1000,500,4,2,1,99999999999999999999999,1,0", 14, R},
    // The general reader: decimals, exponents, white space around numbers.
    {"1000.5,500", 14, G, 1000.5, 500, false, 4, 0, 0, 100, true, 0},
    {"1000.5,500", 4, G, 1024.5, 500, false, 4, 0, 0, 100, true, 0},
    {" 1000 , 500 ", 14, G, 1000, 500, false, 4, 0, 0, 100, true, 0},
    {"\v1000\t,\f500\v,4", 14, G, 1000, 500, false, 4, 0, 0, 100, true, 0},
    {"-1000,500,4,2,1,60,1,0", 14, G, -1000, 500, false, 4, 2, 1, 60, true, 0},
    {"-1000,500,4,2,1,60,1,0", 4, G, -976, 500, false, 4, 2, 1, 60, true, 0},
    {"+1000,+500,4,2,1,60,1,0", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1e3,.5e1,4,2,1,60,1,0", 14, G, 1000, 5, false, 4, 2, 1, 60, true, 0},
    {"1000,.5,4,2,1,60,1,0", 14, G, 1000, 0.5, false, 4, 2, 1, 60, true, 0},
    {"123456789,500,4,2,1,60,1,0", 14, G, 123456789, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,1e-400,4,2,1,60,1,0", 14, G, 1000, 0, false, 4, 2, 1, 60, true, 0},
    {"1000,1e400,4,2,1,60,1,0", 14, R},
    {"1000,++500", 14, R},
    {"1000,+-500", 14, R},
    {"1000,5-00,4,2,1,60,1,0", 14, R},
    {"1000,500 // note", 14, R},
    {"1000,500x", 14, R},
    {"1000,500,4x,2", 14, R},
    {"1000,500,4,2.5", 14, R},
    {"1000x,500", 14, R},
    {"1000,500\t,4 ,\t2\t,1,60,1,0", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    // Field 7: only its first byte counts.
    {"1000,500,4,2,1,60,1abc,0", 14, G, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,500,4,2,1,60, 1,0", 14, G, 1000, 500, false, 4, 2, 1, 60, false, 0},
    {"1000,500,4,2,1,60,9,0", 14, F, 1000, 500, false, 4, 2, 1, 60, false, 0},
    {"1000,500,4,2,1,60,1000,0", 14, F, 1000, 500, false, 4, 2, 1, 60, true, 0},
    {"1000,NaN,4,2,1,60,x,0", 14, G, 1000, 0, true, 4, 2, 1, 60, false, 0},
    // A bracketed line after a blank is an ordinary, rejected line.
    {" [HitObjects]", 14, R},
    {"/x", 14, R},
};

TEST(TimingPointsLines, EachLineGivesItsRecordWhateverTheLineEnd) {
    for (const line_case& c : line_cases) {
        for (const std::string ending : line_endings) {
            const std::string where =
                std::string("line \"") + c.line + "\" v" + std::to_string(c.version) + " " + ending_name(ending);
            const parse_result r = parse_timing(std::string(c.line) + ending, ending, c.version);
            if (c.taken == path::rejected) {
                EXPECT_EQ(r.timing_points.size(), 0u) << where;
                EXPECT_EQ(r.map.invalid_line_count, 1u) << where;
                continue;
            }
            EXPECT_EQ(r.map.invalid_line_count, 0u) << where;
            ASSERT_EQ(r.timing_points.size(), 1u) << where;
            const timing_point& p = r.timing_points[0];
            EXPECT_EQ(bits_of(p.time), bits_of(c.time)) << where << ": " << p.time;
            const uint64_t beat_bits = c.beat_nan ? positive_quiet_nan_bits : bits_of(c.beat_length);
            EXPECT_EQ(bits_of(p.beat_length), beat_bits) << where << ": " << p.beat_length;
            EXPECT_EQ(p.meter, c.meter) << where;
            EXPECT_EQ(p.sample_set, c.sample_set) << where;
            EXPECT_EQ(p.sample_index, c.sample_index) << where;
            EXPECT_EQ(p.volume, c.volume) << where;
            EXPECT_EQ(p.uninherited, c.uninherited) << where;
            EXPECT_EQ(p.effects, c.effects) << where;
        }
        // Which path takes the line.
        const line_outcome o = run_line(c.line, c.version < 5 ? 24 : 0);
        EXPECT_EQ(o.fast.accepted, c.taken == path::fast) << c.line;
        EXPECT_EQ(o.general.accepted, c.taken != path::rejected) << c.line;
        expect_fast_matches_general(o, c.line);
    }
}

// ---------------------------------------------------------------------------
// The beat length and lenient meter readers.

struct beat_case {
    const char* text;
    long consumed;  // bytes up to the returned position; 0 when nothing was read
    double value;
    bool nan;
};

TEST(TimingPointsReaders, BeatLength) {
    const std::vector<beat_case> cases = {
        {"500", 3, 500, false},
        {"500 ,", 4, 500, false},
        {" \t\v-66.5\f\t,", 10, -66.5, false},
        {"+5,", 2, 5, false},
        {"-0", 2, -0.0, false},
        {"2147483647", 10, 2147483647, false},
        {"-2147483647", 11, -2147483647, false},
        {"2147483647.5", 0, 0, false},
        {"2147483648", 0, 0, false},
        {"1e400", 0, 0, false},
        {"1e-400", 6, 0, false},
        {"inf", 0, 0, false},
        {"-Infinity", 0, 0, false},
        {"nan", 3, 0, true},
        {"NaN", 3, 0, true},
        {"-nAN", 4, 0, true},
        {"+NaN  ,", 6, 0, true},
        {"  nan\v", 6, 0, true},
        {"nanx", 3, 0, true},
        {"nan(payload)", 3, 0, true},
        {"na", 0, 0, false},
        {"n", 0, 0, false},
        {"", 0, 0, false},
        {"   ", 0, 0, false},
        {"+", 0, 0, false},
        {"++5", 0, 0, false},
        {"+-5", 0, 0, false},
        {"--nan", 0, 0, false},
        {"x5", 0, 0, false},
        {"5x", 1, 5, false},
        {"5. ,", 3, 5, false},
        {".5", 2, 0.5, false},
        {"1.5e2,", 5, 150, false},
        {"1.5d2", 3, 1.5, false},
    };
    for (const beat_case& c : cases) {
        guarded_bytes bytes(c.text);
        double value = 12345.0;
        const uint8_t* after = quarn::read_beat_length(bytes.begin(), bytes.end(), &value);
        EXPECT_EQ(after - bytes.begin(), c.consumed) << '"' << c.text << '"';
        if (c.consumed == 0) continue;
        EXPECT_EQ(bits_of(value), c.nan ? positive_quiet_nan_bits : bits_of(c.value)) << c.text;
    }
}

TEST(TimingPointsReaders, LenientMeter) {
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"0", 0},
        {"00", 0},
        {"0004", 4},
        {"0 ", 0},
        {"07\t \v", 7},
        {"0x", 4},
        {"0 1", 4},
        {"0.5", 4},
        {"02147483647", 2147483647},
        {"02147483648", 4},
        {"018446744073709551615", 4},
        {"018446744073709551616", 4},
        {"0000000000000000000000000000009", 9},
    };
    for (const auto& [text, want] : cases) {
        guarded_bytes bytes(text);
        int32_t meter = -7;
        quarn::read_lenient_meter(bytes.begin(), bytes.end(), &meter);
        EXPECT_EQ(meter, want) << '"' << text << '"';
    }
}

// ---------------------------------------------------------------------------
// The fast path.

TEST(TimingPointsFastPath, TypicalLinesTakeIt) {
    const char* const typical[] = {
        "1234,333.333333333333,4,2,1,60,1,0",
        "5000,-100,4,2,1,60,0,0",
        "0,500,4,1,0,100,1,0",
        "63,1016.94915254237,4,2,0,70,1,0",
        "18330,-133.333333333333,4,2,1,45,0,1",
        "98765432,-66.6666666666667,4,3,12,100,0,8",
        "1000,12345678.123456789,4,2,1,60,1,0",
        "221,461.538461538462,3,2,1,100,1,0",
    };
    for (const char* line : typical) {
        for (int32_t offset : {0, 24}) {
            const line_outcome o = run_line(line, offset);
            EXPECT_TRUE(o.fast.accepted) << line;
            expect_fast_matches_general(o, line);
        }
    }
}

// Lines around every shape condition: whether the fast path takes them, and
// for those it takes, the general reader's record.
TEST(TimingPointsFastPath, NearMissesAroundEveryShapeCondition) {
    const std::string tail = ",4,2,1,60,1,0";
    const std::vector<std::pair<std::string, bool>> cases = {
        // Length 15 is the shortest line of eight non-empty fields.
        {"1,2,3,3,5,6,1,0", true},
        {"1,2,3,3,5,6,1,", false},
        {"1,2,3,3,5,6,1", false},
        // Seven commas, not six or eight.
        {"1000,500,4,2,1,60,1,0", true},
        {"1000,500,4,2,1,60,1", false},
        {"1000,500,4,2,1,60,1,0,", false},
        {"1000,500,4,2,1,60,1,0,0", false},
        // Field 1: 1 to 8 bytes.
        {"12345678,500" + tail, true},
        {"123456789,500" + tail, false},
        {"00000000,500" + tail, true},
        {",500" + tail, false},
        {"-1000,500" + tail, false},
        {"1000.,500" + tail, false},
        // Fields 3 to 8: 1 to 4 bytes.
        {"1000,500,1234,3,1234,1234,1234,1234", true},
        {"1000,500,12345,3,1,60,1,0", false},
        {"1000,500,4,00003,1,60,1,0", false},
        {"1000,500,4,2,12345,60,1,0", false},
        {"1000,500,4,2,1,12345,1,0", false},
        {"1000,500,4,2,1,60,10000,0", false},
        {"1000,500,4,2,1,60,1,12345", false},
        {"1000,500,4,2,1,60,1,", false},
        // Field 2: 1 to 8 integer digits.
        {"1000,12345678" + tail, true},
        {"1000,123456789" + tail, false},
        {"1000,-12345678" + tail, true},
        {"1000,-123456789" + tail, false},
        {"1000,12345678.5" + tail, true},
        {"1000,123456789.5" + tail, false},
        {"1000,.5" + tail, false},
        {"1000,-.5" + tail, false},
        {"1000,-" + tail, false},
        {"1000,-." + tail, false},
        {"1000,5." + tail, true},
        {"1000,-5." + tail, true},
        // 13 or 14 fraction digits.
        {"1000,1.1234567890123" + tail, true},
        {"1000,1.12345678901234" + tail, false},
        {"1000,0.0000000000001" + tail, true},
        {"1000,-0.0000000000000" + tail, true},
        // 18 or 19 digits in all.
        {"1000,12345.1234567890123" + tail, true},
        {"1000,123456.1234567890123" + tail, false},
        {"1000,12345678.1234567890" + tail, true},
        {"1000,12345678.12345678901" + tail, false},
        {"1000,99999999.9999999999" + tail, true},
        // Around 2^53 = 9007199254740992 as one integer.
        {"1000,90071992.54740991" + tail, true},
        {"1000,90071992.54740992" + tail, true},
        {"1000,90071992.54740993" + tail, true},
        {"1000,-90071992.54740993" + tail, true},
        {"1000,9007199.254740993" + tail, true},
        {"1000,900.7199254740993" + tail, true},
        {"1000,-9007.199254740993" + tail, true},
        {"1000,9.007199254740993" + tail, false},
        {"1000,90071992.547409925" + tail, true},
        {"1000,9007199254740993" + tail, false},
        // Stray bytes.
        {"1000,+500" + tail, false},
        {"1000,5-00" + tail, false},
        {"1000,--500" + tail, false},
        {"1000,5.0.0" + tail, false},
        {"1000,5e2" + tail, false},
        {"1000, 500" + tail, false},
        {"1000,500 " + tail, false},
        {"1000,NaN,4,2,1,60,0,0", false},
        {"1000,500,4,2,1,60,1,-0", false},
        {"1000,500,-4,2,1,60,1,0", false},
        {"1000,500,4,2,1,60,1,0 ", false},
        {" 1000,500,4,2,1,60,1,0", false},
        {"1000,500,4,2,1,60,1,0/", false},
        {"1000,500,4,2,1,60,1,0:", false},
        {"1000,500,4,2,1,6\x80,1,0", false},
        // Sample set above 3 goes to the general reader, which rejects it.
        {"1000,500,4,4,1,60,1,0", false},
        {"1000,500,4,9999,1,60,1,0", false},
        {"1000,500,4,0003,1,60,1,0", true},
    };
    for (const auto& [line, takes] : cases) {
        for (int32_t offset : {0, 24}) {
            const line_outcome o = run_line(line, offset);
            EXPECT_EQ(o.fast.accepted, takes) << line;
            expect_fast_matches_general(o, line);
        }
    }
}

// Lines of 4, 6 and 8 fields whose last field ends at the line end, at every
// length around the 64-byte comma mask: the fast path reads the separators
// from the mask with the line end added, and must neither take a short line
// nor step past the mask's 64 bits.
TEST(TimingPointsFastPath, LastFieldAtTheLineEndAtEveryLength) {
    const std::string tails[] = {",4,2", ",4,2,1,60", ",4,2,1,60,1,0"};
    for (const std::string& tail : tails)
        for (size_t length = 9 + tail.size(); length <= 70; ++length) {
            // "1000,500." then zeros: the beat length keeps its value at any width.
            const size_t zeros = length - 9 - tail.size();
            const std::string line = "1000,500." + std::string(zeros, '0') + tail;
            ASSERT_EQ(line.size(), length);
            const line_outcome o = run_line(line, 0);
            EXPECT_TRUE(o.general.accepted) << line;
            // Eight fields and at most 13 fraction digits are of the fast shape.
            EXPECT_EQ(o.fast.accepted, tail == tails[2] && zeros <= 13) << line;
            expect_fast_matches_general(o, line);
        }
}

// The beat lengths of the fast path are the correctly rounded doubles of their
// text, on both sides of 2^53.
TEST(TimingPointsFastPath, BeatLengthIsCorrectlyRounded) {
    const char* const texts[] = {"90071992.54740991", "90071992.54740992",  "90071992.54740993",
                                 "-90071992.54740993", "0.1",               "-66.6666666666667",
                                 "0.3333333333333",    "99999999.9999999999", "12345678.123456789",
                                 "1.7976931348623",    "4.9406564584124",   "10000000.000000001"};
    for (const char* text : texts) {
        const std::string line = std::string("1000,") + text + ",4,2,1,60,1,0";
        const line_outcome o = run_line(line, 0);
        ASSERT_TRUE(o.fast.accepted) << line;
        EXPECT_EQ(bits_of(o.fast.point.beat_length), bits_of(std::strtod(text, nullptr))) << line;
        expect_fast_matches_general(o, line);
    }
}

// Random lines of the fast shape, with leading zeros, signs, points and every
// field width.
std::string random_digits(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}
int random_between(std::mt19937& rng, int low, int high) { return low + static_cast<int>(rng() % (high - low + 1)); }

struct generated_line {
    std::string text;
    std::string beat_text;
    bool sample_set_fits;
};

generated_line random_fast_shape(std::mt19937& rng) {
    generated_line g;
    std::string& s = g.text;
    s = random_digits(rng, random_between(rng, 1, 8)) + ",";
    if (rng() % 2) g.beat_text += '-';
    const int int_digits = random_between(rng, 1, 8);
    g.beat_text += random_digits(rng, int_digits);
    if (rng() % 4 != 0) {
        g.beat_text += '.';
        g.beat_text += random_digits(rng, random_between(rng, 0, std::min(13, 18 - int_digits)));
    }
    s += g.beat_text;
    for (int field = 3; field <= 8; ++field) {
        const int width = random_between(rng, 1, 4);
        std::string digits = random_digits(rng, width);
        if (field == 4 && rng() % 8 != 0) digits = std::string(width - 1, '0') + static_cast<char>('0' + rng() % 4);
        if (field == 4) g.sample_set_fits = std::stoi(digits) <= 3;
        s += "," + digits;
    }
    return g;
}

TEST(TimingPointsFastPath, GeneratedLinesGiveTheGeneralRecord) {
    std::mt19937 rng(20261215);
    int taken = 0;
    for (int i = 0; i < 3000; ++i) {
        const generated_line g = random_fast_shape(rng);
        const int32_t offset = i % 3 == 0 ? 24 : 0;
        const line_outcome o = run_line(g.text, offset);
        EXPECT_EQ(o.fast.accepted, g.sample_set_fits) << g.text;
        expect_fast_matches_general(o, g.text);
        if (o.fast.accepted) {
            ++taken;
            EXPECT_EQ(bits_of(o.fast.point.beat_length), bits_of(std::strtod(g.beat_text.c_str(), nullptr)))
                << g.text;
        }
    }
    EXPECT_GT(taken, 2000);
}

// Random one- and two-byte changes to lines of the fast shape: whatever the
// fast path still takes must give the general reader's record.
TEST(TimingPointsFastPath, MutatedLinesGiveTheGeneralRecord) {
    std::mt19937 rng(77);
    const std::string alphabet = "0123456789,,,..--+ \tenNaxX\x80\xff/:";
    for (int i = 0; i < 3000; ++i) {
        std::string line = random_fast_shape(rng).text;
        const int edits = random_between(rng, 1, 2);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % line.size();
            const char byte = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0: line[at] = byte; break;
                case 1: line.insert(line.begin() + static_cast<long>(at), byte); break;
                default:
                    if (line.size() > 1) line.erase(at, 1);
                    break;
            }
        }
        expect_fast_matches_general(run_line(line, 0), line);
    }
}

// Bytes after the line never change either reader's result.
TEST(TimingPointsFastPath, BytesAfterTheLineNeverCount) {
    const std::string lines[] = {
        "1000,500,4,2,1,60,1,0",    "1,2,3,3,5,6,1,0",  "1000,500,4,2,1,60,1,", "1000,500,4,2,1,60,1",
        "12345678,1.1234567890123,1234,3,1234,1234,1,1234", "1000,5.",           "1000,500",
        std::string(64, ' ') + "1000,500",                  "1000,500,4,2,1,60,1,0,", "1000,NaN,4,2,1,60,0,0",
    };
    const uint8_t fills[] = {'0', '9', ',', '.', '-', '\n', '\r', ' ', 0xFF};
    for (const std::string& line : lines) {
        const line_outcome reference = run_line(line, 0);
        for (uint8_t fill : fills) {
            const line_outcome o = run_line(line, 0, fill);
            EXPECT_EQ(o.fast.accepted, reference.fast.accepted) << line << " fill " << int(fill);
            EXPECT_EQ(o.general.accepted, reference.general.accepted) << line << " fill " << int(fill);
            if (o.fast.accepted) {
                EXPECT_EQ(record_difference(o.fast.point, reference.fast.point), "") << line;
            }
            if (o.general.accepted) {
                EXPECT_EQ(record_difference(o.general.point, reference.general.point), "") << line;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Long lines: the comma mask covers 64 bytes; past that the reader searches.

TEST(TimingPointsLongLines, CommasAtAndPastTheSixtyFourthByte) {
    struct long_case {
        std::string line;
        size_t length;
        int32_t volume;
        int32_t effects;
    };
    const std::string pad60 = std::string(60 - 17, ' ');
    const std::vector<long_case> cases = {
        // Exactly 64 bytes with the last comma at byte 63, opening an ignored ninth field.
        {"1000,500,4,2,1,60,1,0" + std::string(42, ' ') + ",", 64, 60, 0},
        // Exactly 64 bytes, the eighth field running to the last byte.
        {"1000,500,4,2,1,60,1," + std::string(43, ' ') + "5", 64, 60, 5},
        // 65 bytes: the comma before the eighth field is byte 63, the field is byte 64.
        {"1000,500,4,2,1,60,1" + std::string(44, ' ') + ",7", 65, 60, 7},
        // 66 bytes: the comma at byte 64 is outside the first 64.
        {"1000,500,4,2,1,60,1" + std::string(45, ' ') + ",8", 66, 60, 8},
        // Fields spread over more than one 32-byte block.
        {"1000,500,4,2,1," + std::string(40, ' ') + "61" + std::string(40, ' ') + ",1,9", 101, 61, 9},
        {"1000,500,4,2,1,60,1" + std::string(200, '\t') + ",3", 221, 60, 3},
    };
    for (const long_case& c : cases) {
        ASSERT_EQ(c.line.size(), c.length) << c.line;
        for (const std::string ending : {"\n", "\r\n", "\r"}) {
            const parse_result r = parse_timing(c.line + ending + "2000,400\n", ending);
            ASSERT_EQ(r.timing_points.size(), 2u) << c.length << " bytes, ending " << int(ending.size());
            EXPECT_EQ(r.map.invalid_line_count, 0u);
            EXPECT_EQ(r.timing_points[0].volume, c.volume) << c.length;
            EXPECT_EQ(r.timing_points[0].effects, c.effects) << c.length;
            EXPECT_EQ(r.timing_points[1].time, 2000.0);
        }
        // At the very end of the input too.
        const parse_result r = parse_timing(c.line, "");
        ASSERT_EQ(r.timing_points.size(), 1u) << c.length;
        EXPECT_EQ(r.timing_points[0].effects, c.effects) << c.length;
    }
}

// Longer than 64 bytes, the comma mask is not looked at.
TEST(TimingPointsLongLines, MaskIgnoredForLongLines) {
    const std::string line = "1000,500,4,2,1,60,1,5" + std::string(50, ' ');
    guarded_bytes bytes(line);
    const timing_line_result r =
        quarn::parse_timing_line(bytes.begin(), bytes.end(), ~uint64_t{0}, 0);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.point.effects, 5);
    EXPECT_EQ(r.point.volume, 60);
}

// ---------------------------------------------------------------------------
// The section loop.

TEST(TimingPointsSection, SkippedLinesAreNotCountedAndHeadersEndTheSection) {
    const std::string body =
        "\n"
        "   \t\n"
        "// a comment, with 1000,500 in it\n"
        "  \t// indented comment\n"
        "1000,500,4,2,1,60,1,0\n"
        "\n\r\n\r\r"
        "2000,250\n"
        " [HitObjects]\n"
        "[HitObjects] x\n"
        "3000,-50,4,2,1,60,0,0\n"
        "[HitObjects]  \t\n"
        "4000,500,4,2,1,60,1,0\n";
    const parse_result r = parse_timing(body);
    ASSERT_EQ(r.timing_points.size(), 3u);
    EXPECT_EQ(r.timing_points[0].time, 1000.0);
    EXPECT_EQ(r.timing_points[1].time, 2000.0);
    EXPECT_EQ(r.timing_points[2].time, 3000.0);
    EXPECT_EQ(r.map.invalid_line_count, 2u);  // the two bracketed lines that are no headers
}

TEST(TimingPointsSection, EmptyBracketsEndTheSection) {
    const parse_result r = parse_timing("1000,500\n[]\n2000,500\n");
    ASSERT_EQ(r.timing_points.size(), 1u);
    EXPECT_EQ(r.timing_points[0].time, 1000.0);
}

TEST(TimingPointsSection, RejectedLinesAddToTheCounter) {
    beatmap initial = quarn::test::blank_beatmap();
    initial.invalid_line_count = 5;
    const parse_result r = parse_guarded(timing_file("x\n1000,500\n1000\n2000,-1\n,\n"), QUARN_PARSE_TIMING_POINTS,
                                         initial);
    EXPECT_EQ(r.timing_points.size(), 2u);
    EXPECT_EQ(r.map.invalid_line_count, 8u);
}

TEST(TimingPointsSection, ASecondSectionContinuesTheArray) {
    const std::string body = "1000,500\n[Other]\n1500,500\n[TimingPoints]\n2000,500,4,2,1,60,1,0\nx\n"
                             "[TimingPoints]\n3000,500\n";
    const parse_result r = parse_guarded(timing_file(body), QUARN_PARSE_TIMING_POINTS | QUARN_PARSE_UNKNOWN_SECTIONS);
    ASSERT_EQ(r.timing_points.size(), 3u);
    EXPECT_EQ(r.timing_points[0].time, 1000.0);
    EXPECT_EQ(r.timing_points[1].time, 2000.0);
    EXPECT_EQ(r.timing_points[2].time, 3000.0);
    EXPECT_EQ(r.map.invalid_line_count, 1u);
}

TEST(TimingPointsSection, AFullArrayRejectsAndCountsFurtherLines) {
    const std::string body = "1000,500,4,2,1,60,1,0\n2000,500\nbad\n3000,500,4,2,1,60,1,0\n4000,500\n";
    for (uint64_t capacity : {0u, 1u, 2u, 3u, 4u}) {
        capacities caps;
        caps.timing_points = capacity;
        const parse_result r = parse_timing(body, "\n", 14, caps);
        const uint64_t stored = std::min<uint64_t>(capacity, 4);
        ASSERT_EQ(r.timing_points.size(), stored) << capacity;
        EXPECT_EQ(r.map.timing_points.count, stored);
        EXPECT_EQ(r.map.invalid_line_count, 1 + (4 - stored)) << capacity;
        for (uint64_t i = 0; i < stored; ++i) EXPECT_EQ(r.timing_points[i].time, 1000.0 * double(i + 1));
    }
}

// A line of the fast shape of `length` bytes (15 to 59, the longest the shape
// allows): the extra bytes go to field 1, then the beat length, then fields 3
// to 8.
std::string fast_line_of_length(size_t length) {
    size_t extra = length - 15;
    const auto take = [&](size_t most) {
        const size_t n = std::min(extra, most);
        extra -= n;
        return n;
    };
    const std::string_view digits = "12345678";
    std::string line(digits.substr(0, 1 + take(7)));
    // Beat lengths of 1 to 20 bytes: "2", "-2", "-23" ... "-23456789",
    // "-23456789.", then up to ten fraction digits (18 digits in all).
    const std::string_view beat = "-23456789.0123456789";
    const size_t beat_size = 1 + take(19);
    line.append(",").append(beat_size == 1 ? std::string_view("2") : beat.substr(0, beat_size));
    line.append(",").append(digits.substr(0, 1 + take(3)));
    line.append(",").append(take(3), '0').append("3");
    for (int field = 5; field <= 8; ++field) line.append(",").append(digits.substr(0, 1 + take(3)));
    return line;
}

// Lines of every length from 15 to 64 bytes, each the last line of the input
// and each followed by another line, fast and general alike.
TEST(TimingPointsSection, LinesOfEveryLengthUpToSixtyFourAtTheEndOfTheInput) {
    for (size_t length = 15; length <= 64; ++length) {
        std::vector<std::string> lines;
        // The general reader: blanks in field 8 stretch the line.
        if (length >= 21) {
            std::string general = "1000,500,4,2,1,60,1,";
            lines.push_back(general.append(length - 21, ' ').append("0"));
        }
        if (length <= 59) {
            lines.push_back(fast_line_of_length(length));
            EXPECT_TRUE(run_line(lines.back(), 0).fast.accepted) << lines.back();
        }
        for (const std::string& l : lines) {
            ASSERT_EQ(l.size(), length) << l;
            const line_outcome o = run_line(l, 0);
            ASSERT_TRUE(o.general.accepted) << l;
            expect_fast_matches_general(o, l);
            for (const std::string ending : line_endings) {
                const std::string body = ending.empty() ? l : l + ending + "7,7" + ending;
                const parse_result r = parse_timing(body, ending);
                ASSERT_EQ(r.timing_points.size(), ending.empty() ? 1u : 2u) << l;
                EXPECT_EQ(record_difference(r.timing_points[0], o.general.point), "") << l;
                EXPECT_EQ(r.map.invalid_line_count, 0u) << l;
            }
        }
    }
    EXPECT_EQ(fast_line_of_length(59), "12345678,-23456789.0123456789,1234,0003,1234,1234,1234,1234");
}

// A file of generated lines: the section stores, line by line, what the
// general reader gives for each.
TEST(TimingPointsSection, GeneratedFileMatchesTheGeneralReader) {
    std::mt19937 rng(5);
    std::string body;
    std::vector<timing_line_result> expected;
    for (int i = 0; i < 200; ++i) {
        const std::string line = random_fast_shape(rng).text;
        body += line + (i % 3 == 0 ? "\r\n" : "\n");
        expected.push_back(run_line(line, 24).general);
    }
    const parse_result r = parse_timing(body, "\n", 3);
    size_t stored = 0, rejected = 0;
    for (const timing_line_result& e : expected) {
        if (!e.accepted) {
            ++rejected;
            continue;
        }
        ASSERT_LT(stored, r.timing_points.size());
        EXPECT_EQ(record_difference(r.timing_points[stored], e.point), "") << stored;
        ++stored;
    }
    EXPECT_EQ(r.timing_points.size(), stored);
    EXPECT_EQ(r.map.invalid_line_count, rejected);
}

}  // namespace
