// Hit object lines: the leading-field masks, the fast path against the general
// path, the line rules of the section, finishing and storing, and a generated
// file of realistic shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/parse_state.h"
#include "harness/guarded_input.h"
#include "harness/hit_object_support.h"
#include "hit_objects/digit_groups.h"
#include "hit_objects/hit_objects.h"
#include "hit_objects/leading_fields.h"

using quarn::test::guarded_bytes;
using quarn::test::line_end_of;
using quarn::test::parse_guarded;
using quarn::test::parse_result;

namespace {

// ---------------------------------------------------------------------------
// The leading-field masks and separator tables

using mask16 = std::array<uint8_t, 16>;

// Copies a 16-byte mask row into a std::array so that EXPECT_EQ compares whole rows and prints
// them on failure.
mask16 as_array(const uint8_t (&bytes)[16]) {
    mask16 out;
    std::memcpy(out.data(), bytes, 16);
    return out;
}

// Short name for the lane value that takes no digit, so the expected rows below line up as 16
// columns.
constexpr uint8_t __ = quarn::digit_mask_none;

// Each row has four groups of four lanes, and a field's digits sit right-aligned in its group;
// lane values are byte offsets of the digits. For widths 2 and 3, x fills lanes 2 and 3 of group 0
// and y lanes 5 to 7 of group 1.
TEST(LeadingFieldMasks, ByHand) {
    // "12,345,6789,1,23": x at 0..1 and y at 3..5 from the line start; the
    // time's 4 digits from its own start; type and hitSound at 0 and 2..3
    // from the type's start.
    EXPECT_EQ(as_array(quarn::xy_masks[quarn::xy_mask_index(2, 3)].bytes),
              (mask16{__, __, 0, 1, __, 3, 4, 5, __, __, __, __, __, __, __, __}));
    // The time table is indexed by digit count minus one; four digits fill group 3, lanes 12 to
    // 15.
    EXPECT_EQ(as_array(quarn::time_masks[4 - 1].bytes),
              (mask16{__, __, __, __, __, __, __, __, __, __, __, __, 0, 1, 2, 3}));
    // A one-digit type lands in lane 11, the last of group 2, and the two hitSound digits at
    // offsets 2 and 3 in lanes 14 and 15 of group 3.
    EXPECT_EQ(as_array(quarn::type_sound_masks[quarn::type_sound_mask_index(1, 2)].bytes),
              (mask16{__, __, __, __, __, __, __, __, __, __, __, 0, __, __, 2, 3}));
    // A ten-digit time: its first two digits go to group 1.
    EXPECT_EQ(as_array(quarn::time_masks[10 - 1].bytes),
              (mask16{__, __, __, __, __, __, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Every width combination within the limits: the separator lookups name its
// separators and masks, and the fast path decodes a line of those widths.
TEST(LeadingFieldMasks, EveryWidthCombinationDecodes) {
    const quarn::delimiter_vectors delimiters = quarn::make_delimiter_vectors();
    // Fixed seed, so a failing line reproduces from run to run.
    std::mt19937 rng(20261216);
    // The first digit is 1 to 9, so the string has exactly the asked width and no leading zero,
    // and std::stof and std::stoul give the value the decoder must match.
    auto digits = [&](uint32_t width) {
        std::string s(1, static_cast<char>('1' + rng() % 9));
        while (s.size() < width) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    for (uint32_t wx = 1; wx <= 3; ++wx)
        for (uint32_t wy = 1; wy <= 3; ++wy)
            for (uint32_t wt = 1; wt <= 10; ++wt)
                for (uint32_t wk = 1; wk <= 3; ++wk)
                    for (uint32_t wh = 1; wh <= 2; ++wh) {
                        // Positions of the first two commas from the line start. For widths 2 and
                        // 3, "12,345," puts them at 2 and 6, the lookup index is (1 << 2) | (1 <<
                        // 6) = 68, and its entry must pack 2, 6 << 4 and the mask index << 8.
                        const uint32_t p1 = wx, p2 = p1 + 1 + wy;
                        const uint32_t xy = quarn::xy_fields[(1u << p1) | (1u << p2)];
                        // The same packing for type and hitSound, counted from the type's start: a
                        // one-digit type and a two-digit hitSound give separators at 1 and 4.
                        const uint32_t ts = quarn::type_sound_fields[(1u << wk) | (1u << (wk + 1 + wh))];
                        ASSERT_EQ(xy, p1 | p2 << 4 | quarn::xy_mask_index(wx, wy) << 8);
                        ASSERT_EQ(ts, wk | (wk + 1 + wh) << 4 | quarn::type_sound_mask_index(wk, wh) << 8);

                        const std::string x = digits(wx), y = digits(wy), kind = digits(wk), sound = digits(wh);
                        std::string time = digits(wt);
                        // A leading 1 keeps ten digits at most 1999999999, below 2147483648, which
                        // the fast path declines.
                        if (wt == 10) time[0] = '1';  // below 2^31
                        const std::string line = x + "," + y + "," + time + "," + kind + "," + sound;
                        // The line has no break, so its end is the input's end.
                        guarded_bytes bytes(line);
                        quarn::fast_leading_fields f{};
                        ASSERT_TRUE(quarn::decode_fast_leading_fields(bytes.begin(), bytes.end(), bytes.end(),
                                                                      delimiters, f))
                            << line;
                        EXPECT_EQ(f.x, std::stof(x)) << line;
                        EXPECT_EQ(f.y, std::stof(y)) << line;
                        EXPECT_EQ(f.time, std::stod(time)) << line;
                        EXPECT_EQ(f.type, std::stoul(kind)) << line;
                        EXPECT_EQ(f.hit_sound, std::stoul(sound)) << line;
                        // rest is the offset just past hitSound; with no further fields that is
                        // the line's length.
                        EXPECT_EQ(f.rest, line.size()) << line;
                    }
}

// Each group of four digit lanes becomes one base-10 number: 1,2,3,4 gives 1234, and leading zeros
// only shorten the value, so 0,0,5,0 gives 50.
TEST(DigitGroups, CombineRightAlignedGroups) {
    const quarn::digit_weights w = quarn::make_digit_weights();
    // Aligned to 16 bytes for the vector load and store.
    alignas(16) const uint8_t digits[16] = {1, 2, 3, 4, 0, 0, 0, 9, 0, 0, 5, 0, 9, 9, 9, 9};
    alignas(16) uint32_t out[4];
    quarn::simd::store(out, quarn::combine_digit_groups(quarn::simd::load(digits), w));
    EXPECT_EQ(out[0], 1234u);
    EXPECT_EQ(out[1], 9u);
    EXPECT_EQ(out[2], 50u);
    EXPECT_EQ(out[3], 9999u);
}

// ---------------------------------------------------------------------------
// One line through either path, outside the section loop.

// A record with room for slider side records, for reading single lines.
struct line_fixture {
    // Side arrays of 16, 16 and 64 elements; hit_objects is left as blank_beatmap made it, and
    // tests read the element from the returned hit_object_line.
    std::vector<slider> sliders = std::vector<slider>(16);
    std::vector<slider_segment> segments = std::vector<slider_segment>(16);
    std::vector<control_point> points = std::vector<control_point>(64);
    beatmap map = quarn::test::blank_beatmap();
    quarn::hit_object_counters counts;

    // Each fixture owns its arrays, so the two reads of read_both_ways write to separate storage
    // and their counts can be compared.
    explicit line_fixture(int32_t format_version) {
        map.format_version = format_version;
        map.sliders = {sliders.data(), sliders.size()};
        map.slider_segments = {segments.data(), segments.size()};
        map.control_points = {points.data(), points.size()};
    }
};

// Labels a result for failure messages, e.g. "fast rejected" or "none ok".
std::string describe(const quarn::hit_object_line& r) {
    const char* path = r.path == quarn::line_path::fast ? "fast" : r.path == quarn::line_path::general ? "general" : "none";
    return std::string(path) + (r.ok ? " ok" : " rejected");
}

// Fails the test unless both lines read the same, side arrays included.
void expect_same_line(const quarn::hit_object_line& a, const line_fixture& fa, const quarn::hit_object_line& b,
                      const line_fixture& fb, const std::string& what) {
    // Acceptance and side-array counts must match even for rejected lines: a rejected slider must
    // leave the counts where the other path leaves them.
    ASSERT_EQ(a.ok, b.ok) << what << ": " << describe(a) << " vs " << describe(b);
    ASSERT_EQ(fa.counts.sliders, fb.counts.sliders) << what;
    ASSERT_EQ(fa.counts.control_points, fb.counts.control_points) << what;
    ASSERT_EQ(fa.counts.slider_segments, fb.counts.slider_segments) << what;
    // A rejected line's element is not compared; only its effect on the counts is.
    if (!a.ok) return;
    const hit_object& x = a.element;
    const hit_object& y = b.element;
    // Coordinates and times are compared by bytes, so 0.0 against -0.0 counts as a difference.
    EXPECT_EQ(std::memcmp(&x.x, &y.x, sizeof x.x), 0) << what << ": x " << x.x << " vs " << y.x;
    EXPECT_EQ(std::memcmp(&x.y, &y.y, sizeof x.y), 0) << what << ": y " << x.y << " vs " << y.y;
    EXPECT_EQ(x.type, y.type) << what;
    EXPECT_EQ(x.hit_sound, y.hit_sound) << what;
    EXPECT_EQ(std::memcmp(&x.time, &y.time, sizeof x.time), 0) << what << ": time " << x.time << " vs " << y.time;
    EXPECT_EQ(std::memcmp(&x.end_time, &y.end_time, sizeof x.end_time), 0) << what;
    EXPECT_EQ(x.slider_index, y.slider_index) << what;
    EXPECT_EQ(x.new_combo, y.new_combo) << what;
    EXPECT_EQ(x.combo_offset, y.combo_offset) << what;
    // Both reads work on the same guarded bytes, so a hit_sample pointing into the input must be
    // the very same pointer in both.
    EXPECT_EQ(x.hit_sample.data, y.hit_sample.data) << what;
    EXPECT_EQ(x.hit_sample.length, y.hit_sample.length) << what;
    // The counts were asserted equal above, so one loop bound covers both fixtures.
    for (uint64_t i = 0; i < fa.counts.sliders; ++i) {
        const slider& s = fa.sliders[i];
        const slider& t = fb.sliders[i];
        EXPECT_TRUE(s.first_point == t.first_point && s.point_count == t.point_count &&
                    s.first_segment == t.first_segment && s.segment_count == t.segment_count &&
                    s.repeat_count == t.repeat_count && s.curve_type == t.curve_type &&
                    std::memcmp(&s.length, &t.length, sizeof s.length) == 0 &&
                    s.edge_sounds.data == t.edge_sounds.data && s.edge_sounds.length == t.edge_sounds.length &&
                    s.edge_sets.data == t.edge_sets.data && s.edge_sets.length == t.edge_sets.length)
            << what << ": slider " << i;
    }
    // Control points are compared by bytes, x and y together.
    for (uint64_t i = 0; i < fa.counts.control_points; ++i)
        EXPECT_TRUE(std::memcmp(&fa.points[i], &fb.points[i], sizeof(control_point)) == 0) << what << ": point " << i;
}

// Two reads of the same line, so tests can check which path the section's read takes and what it
// gives.
struct line_outcome {
    quarn::hit_object_line fast_first;  // as the section reads it
    quarn::hit_object_line general;     // by the general path alone
};

// Reads the first line of `input` both ways, with the input placed directly
// before the 64 padding bytes (filled with `fill`), and checks that both agree.
line_outcome read_both_ways(const std::string& input, int32_t version = 14, uint8_t fill = 0) {
    // End-aligned with fill in the padding, so a read past the padding faults.
    guarded_bytes bytes(input, fill);
    const quarn::delimiter_vectors delimiters = quarn::make_delimiter_vectors();
    // The line runs to the first CR or LF, or to the input's end; any later bytes stay readable
    // after the line end.
    const uint8_t* line_end = line_end_of(bytes);
    line_fixture fast(version), general(version);
    // The fast-first read and the general-only read use separate fixtures with the same format
    // version.
    line_outcome out{
        quarn::read_hit_object_line(fast.map, fast.counts, bytes.begin(), line_end, bytes.end(), delimiters, true),
        quarn::read_hit_object_line(general.map, general.counts, bytes.begin(), line_end, bytes.end(), delimiters,
                                    false)};
    expect_same_line(out.fast_first, fast, out.general, general, "line '" + input + "'");
    // With the last argument false no fast path is taken, whatever the line.
    EXPECT_NE(out.general.path, quarn::line_path::fast);
    return out;
}

// ---------------------------------------------------------------------------
// Fast path decoding.

struct fast_case {
    const char* line;
    bool taken;
    float x, y;
    uint32_t type, hit_sound;
    double time;
    // Offset just past hitSound: "256,192,12345,5,8" gives 3+1+3+1+5+1+1+1+1 = 17. Declined cases
    // carry zeros, which the test does not check.
    uint32_t rest;
};

// The cases probe the fast path's limits: x, y and type up to three digits, hitSound up to two,
// time up to ten digits and below 2^31, digits only, and a ',' or the line end after hitSound.
// Leading zeros are allowed, as "007,080,0000000042,012,09" shows.
TEST(FastPath, DecodesOrDeclines) {
    const fast_case cases[] = {
        {"100,200,5000,1,0", true, 100, 200, 1, 0, 5000, 16},
        {"100,200,5000,1,0,0:0:0:0:", true, 100, 200, 1, 0, 5000, 16},
        {"256,192,12345,5,8,0:0:0:0:", true, 256, 192, 5, 8, 12345, 17},
        {"256,192,123456,1,2,0:0:0:0:", true, 256, 192, 1, 2, 123456, 18},
        {"0,0,0,1,0", true, 0, 0, 1, 0, 0, 9},
        {"007,080,0000000042,012,09", true, 7, 80, 12, 9, 42, 25},
        {"999,999,2147483647,128,99", true, 999, 999, 128, 99, 2147483647.0, 25},
        {"1,2,2147483648,1,0", false, 0, 0, 0, 0, 0, 0},  // time of 2^31: the general path rejects it
        {"1,2,9999999999,1,0", false, 0, 0, 0, 0, 0, 0},
        {"1,2,3,1,567", false, 0, 0, 0, 0, 0, 0},        // hitSound of three digits
        {"1,2,3,1234,5", false, 0, 0, 0, 0, 0, 0},       // type of four digits
        {"1000,2,3,1,0", false, 0, 0, 0, 0, 0, 0},       // x of four digits
        {"1,2,12345678901,1,0", false, 0, 0, 0, 0, 0, 0}, // time of eleven digits
        {"1.5,2,3,1,0", false, 0, 0, 0, 0, 0, 0},
        {"-1,2,3,1,0", false, 0, 0, 0, 0, 0, 0},
        {"1,2,-3,1,0", false, 0, 0, 0, 0, 0, 0},
        {"1,2,3.0,1,0", false, 0, 0, 0, 0, 0, 0},
        {"1,2,3,1,0 ", false, 0, 0, 0, 0, 0, 0},         // a blank after hitSound
        {"1, 2,3,1,0", false, 0, 0, 0, 0, 0, 0},
        {"1,2,3,1,0:", false, 0, 0, 0, 0, 0, 0},
        {"1;2;3;1;0", false, 0, 0, 0, 0, 0, 0},
        {"1,,3,1,0", false, 0, 0, 0, 0, 0, 0},
        {"1,2,3,1", false, 0, 0, 0, 0, 0, 0},            // four fields
        {",1,2,3,1,0", false, 0, 0, 0, 0, 0, 0},
        {" 1,2,3,1,0", false, 0, 0, 0, 0, 0, 0},
        {"111111111111111111111111111111111,2,3,1,0", false, 0, 0, 0, 0, 0, 0},  // 33 digits
        {"100,200,5000,1,0\n7,7,7,1,0", true, 100, 200, 1, 0, 5000, 16},
        {"100,200,5000,1,0\r\n", true, 100, 200, 1, 0, 5000, 16},
        {"100,200,5000,1,0,L|1:1,1,10", true, 100, 200, 1, 0, 5000, 16},
    };
    const quarn::delimiter_vectors delimiters = quarn::make_delimiter_vectors();
    for (const fast_case& c : cases) {
        // Each case runs with four padding fills; the decode must come out the same whatever
        // follows the input.
        for (uint8_t fill : {uint8_t{0}, uint8_t{'7'}, uint8_t{','}, uint8_t{0xFF}}) {
            guarded_bytes bytes(c.line, fill);
            quarn::fast_leading_fields f{};
            const bool taken =
                quarn::decode_fast_leading_fields(bytes.begin(), line_end_of(bytes), bytes.end(), delimiters, f);
            ASSERT_EQ(taken, c.taken) << "'" << c.line << "' padding " << int(fill);
            if (!taken) continue;
            EXPECT_EQ(f.x, c.x) << c.line;
            EXPECT_EQ(f.y, c.y) << c.line;
            EXPECT_EQ(f.type, c.type) << c.line;
            EXPECT_EQ(f.hit_sound, c.hit_sound) << c.line;
            EXPECT_EQ(f.time, c.time) << c.line;
            EXPECT_EQ(f.rest, c.rest) << c.line;
        }
    }
}

// Both lines would decode with a ',' as the fifth separator; the ':' and the blank must make the
// decoder decline rather than end hitSound there.
TEST(FastPath, FifthSeparatorMustEndTheField) {
    const quarn::delimiter_vectors delimiters = quarn::make_delimiter_vectors();
    // Common shapes but with a fifth separator that is not the line end, a
    // ',' or a zero byte.
    for (const char* line : {"256,192,12345,5,8:", "256,192,123456,1,2 "}) {
        guarded_bytes bytes(line);
        quarn::fast_leading_fields f{};
        EXPECT_FALSE(quarn::decode_fast_leading_fields(bytes.begin(), bytes.end(), bytes.end(), delimiters, f))
            << line;
    }
}

TEST(FastPath, ZeroByteEndsTheFifthField) {
    // A NUL inside the input is a zero byte like those past the end: the fast
    // path decodes the line, and the rest (starting at the NUL) rejects it, as
    // the general path does.
    const std::string line("100,200,5000,1,0\0,x", 19);
    // read_both_ways also checks that the general path rejects it.
    const line_outcome r = read_both_ways(line);
    EXPECT_EQ(r.fast_first.path, quarn::line_path::fast);
    EXPECT_FALSE(r.fast_first.ok);
}

// ---------------------------------------------------------------------------
// The fast path gives what the general path gives: every width combination.

// Digits of the given width (leading zeros allowed).
std::string digits(std::mt19937& rng, uint32_t width) {
    // Any digit may lead, unlike the lambda of the first test, so fields such as "007" occur.
    std::string s;
    for (uint32_t i = 0; i < width; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}

// A type value of exactly `width` digits, of every kind and of none.
std::string type_of_width(std::mt19937& rng, uint32_t width) {
    // Values with a circle, slider, spinner or hold bit, with the new-combo bit 4 or higher bits,
    // with leading zeros, and without any kind bit, such as 4, 0 and 64.
    static const char* const one[] = {"1", "2", "5", "6", "8", "4", "0"};
    static const char* const two[] = {"12", "21", "22", "37", "10", "01", "08", "64"};
    static const char* const three[] = {"128", "133", "134", "136", "005", "112", "022", "012"};
    // Any width above 2 takes three digits; callers pass 1 to 3.
    switch (width) {
        case 1: return one[rng() % std::size(one)];
        case 2: return two[rng() % std::size(two)];
        default: return three[rng() % std::size(three)];
    }
}

// A rest of line that suits the type's kind most of the time.
std::string rest_for(std::mt19937& rng, uint32_t type) {
    // Each list mixes well-formed rests with broken ones, such as a slider without a length or a
    // circle with a bare ','; the tests check that both paths agree, not that the line is
    // accepted.
    static const char* const circle[] = {"", ",0:0:0:0:", ",1:2:3:4:hit.wav", ",", ",x", ",0:0:0:0:,more"};
    static const char* const slider_rest[] = {",B|100:100|200:200,1,100", ",L|1:2,2", ",P|10:20|30:40|50:60,3,99.5,2|0|2,0:0|0:0|1:1,1:2:0",
                                              "", ",Q|1:1,1,10"};
    static const char* const spinner[] = {",9000", ",9000,0:0:0:0:", "", ", 9000 ,1:0:0:0:"};
    static const char* const hold[] = {",9000:0:0:0:0:", "", ",9000,x", ",1:0:0:0:0:"};
    // The first of bits 1, 2, 8 and 128 that is set picks the list: 133 gets a circle rest, 136 a
    // spinner's, and 112, with none of them, gets ",0".
    if (type & 1) return circle[rng() % std::size(circle)];
    if (type & 2) return slider_rest[rng() % std::size(slider_rest)];
    if (type & 8) return spinner[rng() % std::size(spinner)];
    if (type & 128) return hold[rng() % std::size(hold)];
    return ",0";
}

// 540 width combinations times three variants times three inputs make 4860 reads; only ten-digit
// times of variant 2 leave the fast path, 3*3*3*2*3 = 162 of them.
TEST(FastPath, EveryWidthCombinationMatchesTheGeneralPath) {
    std::mt19937 rng(540);
    uint32_t fast_lines = 0;
    for (uint32_t wx = 1; wx <= 3; ++wx)
        for (uint32_t wy = 1; wy <= 3; ++wy)
            for (uint32_t wt = 1; wt <= 10; ++wt)
                for (uint32_t wk = 1; wk <= 3; ++wk)
                    for (uint32_t wh = 1; wh <= 2; ++wh)
                        for (int variant = 0; variant < 3; ++variant) {
                            std::string time = digits(rng, wt);
                            // Ten-digit times: below 2^31 (fast) and above it (handed on).
                            if (wt == 10) time[0] = variant == 2 ? '3' : (variant == 1 ? '1' : '0');
                            const std::string type = type_of_width(rng, wk);
                            const std::string leading = digits(rng, wx) + "," + digits(rng, wy) + "," + time + "," +
                                                        type + "," + digits(rng, wh);
                            // The rest follows the numeric type; std::stoul drops its leading
                            // zeros.
                            const std::string line = leading + rest_for(rng, static_cast<uint32_t>(std::stoul(type)));
                            // All other widths are within the fast path's limits, so only the time
                            // decides.
                            const bool fast_expected = std::stoull(time) < (uint64_t{1} << 31);
                            // At the end of the input, and followed by another line
                            // that the window reaches into.
                            for (const std::string& input : {line, line + "\r\n1,1,1,1,1", line + "\n" + leading}) {
                                // Zero padding for variant 0 and '5' bytes otherwise; '5' is a
                                // digit, so padding read as part of a field would change its
                                // value.
                                const line_outcome r = read_both_ways(input, 14, variant == 0 ? 0 : '5');
                                ASSERT_EQ(r.fast_first.path == quarn::line_path::fast, fast_expected) << input;
                                if (!fast_expected) {
                                    // A time of 2^31 or more is out of range for the general path
                                    // as well.
                                    EXPECT_FALSE(r.general.ok) << input;
                                }
                                fast_lines += fast_expected;
                            }
                        }
    // 4374 is nine tenths of 4860; the expected count is 4860 - 162 = 4698.
    EXPECT_GT(fast_lines, 540u * 3 * 3 * 9 / 10);
}

TEST(FastPath, NearMissesMatchTheGeneralPath) {
    // fast tells whether the section's read takes the fast path, ok whether the line is accepted;
    // read_both_ways checks that the general path gives the same.
    struct near_miss {
        std::string line;
        bool fast;
        bool ok;
    };
    const near_miss cases[] = {
        {"1,2,3,1,567", false, true},                // fifth field of width 3
        {"1,2,3,1,56", true, true},
        {"1.5,2,3,1,0", false, true},                // '.' in a leading field
        {"1,2.,3,1,0", false, true},
        {"1,2,3.,1,0", false, true},
        {"-1,2,3,1,0", false, true},                 // '-' in a leading field
        {"1,-2,3,1,0", false, true},
        {"1,2,-3,1,0", false, true},
        {"1,2,3,-1,0", false, true},                 // type -1 has every bit: a circle
        {"1,2,3,1,-0", false, true},
        {"000000000000000000000000000000001,2,3,1,0", false, true},  // 33-digit first field, x 1
        {"111111111111111111111111111111111,2,3,1,0", false, false}, // beyond the coordinate bound
        {"0000000000000000000000000000001,2,3,1,0", false, true},    // 31 digits
        {"1,2,00000000000000000000000000005,1,0", false, true},
        {"1,2,2147483647,1,0", true, true},
        {"1,2,2147483648,1,0", false, false},
        {"1,2,4294967296,1,0", false, false},
        {"1,2222,3,1,0", false, true},               // y of four digits
        {"1,2,,1,0", false, false},                  // empty fields, each place
        {"1,2,3,,0", false, false},
        {"1,2,3,1,", false, false},
        {"1,2,3,1,0 ", false, true},
        {"1,2,3,1,0,", true, true},
        {"1,2,3,1,0,\t", true, false},
        {"1 ,2,3,1,0", false, true},
        {"1,2,3,2,0", true, false},                  // slider without its fields
        {"1,2,3,2,0,", true, false},
        {"1,2,3,8,0", true, false},                  // spinner without its end time
        {"1,2,3,8,0,5", true, true},
        {"1,2,3,128,0", true, true},
        {"1,2,3,4,0", true, false},                  // no kind bit
        {"1,2,3,0,0", true, false},
        {"1,2,3,1,0,1:2:3:4:", true, true},
        {"1,2,3,1,0,1:2:3:x", true, false},
        {"1,2,3,1,0,1:2:3:4:\r\n", true, true},
        {"12,34,56789,1,0,0:0:0:0:", true, true},
        {"12,34,56789,1,0,0:0:0:0", true, true},     // four colon fields, no file name
        {"12,34,56789,1,0,00:0:0:0:", true, true},   // not the 8-byte shape, passes the colon list
        {"1,2,3,1,0\x0b", false, true},             // vertical tab: white space after hitSound
        {"1,2,3,1,0;", false, false},
    };
    // Each line runs alone and followed by another line, so a following line must change neither
    // result.
    for (const near_miss& c : cases)
        for (const std::string& input : {c.line, c.line + "\n1,2,3,1,0"}) {
            const line_outcome r = read_both_ways(input);
            EXPECT_EQ(r.fast_first.path == quarn::line_path::fast, c.fast) << input;
            EXPECT_EQ(r.fast_first.ok, c.ok) << input;
        }
}

TEST(FastPath, EndOfInputAtEveryPlaceInTheWindow) {
    // A well-formed line cut at every length: whatever the padding holds, the
    // result is that of the cut line followed by zero bytes.
    const std::string full = "123,45,6789012,12,3,0:0:0:0:";
    // n runs from 1 to 28, the full line's length, so the input ends inside each field and after
    // each separator.
    for (size_t n = 1; n <= full.size(); ++n)
        for (uint8_t fill : {uint8_t{0}, uint8_t{'1'}, uint8_t{','}, uint8_t{'\n'}}) {
            const std::string cut = full.substr(0, n);
            read_both_ways(cut, 14, fill);
        }
}

// Versions below 128 cut coordinates toward zero: 100.7 gives 100 and -20.9 gives -20. The general
// path also takes blanks around a field, exponents, and 131072 in either sign.
TEST(GeneralPath, CoordinatesTruncatedBeforeVersion128) {
    struct version_case {
        int32_t version;
        const char* line;
        float x, y;
    };
    const version_case cases[] = {
        {127, "100.7,-20.9,5,1,0", 100.0f, -20.0f},
        {128, "100.7,-20.9,5,1,0", 100.7f, -20.9f},
        {14, "-5,200,5000,1,0", -5.0f, 200.0f},
        {14, " 1e3 , 2 ,5,1,0", 1000.0f, 2.0f},
        {200, "131072,-131072,5,1,0", 131072.0f, -131072.0f},
    };
    for (const version_case& c : cases) {
        const line_outcome r = read_both_ways(c.line, c.version);
        ASSERT_TRUE(r.general.ok) << c.line;
        EXPECT_EQ(r.general.element.x, c.x) << c.line << " v" << c.version;
        EXPECT_EQ(r.general.element.y, c.y) << c.line << " v" << c.version;
    }
}

// The first list probes the bounds: coordinates of 131073 and -131072.5, times of 2147483647.5 and
// -2147483648, nan and inf, integer fields outside int32 or with a '.', fewer than five fields,
// and text after a number.
TEST(GeneralPath, RejectsMalformedLeadingFields) {
    for (const char* line : {"131073,0,5,1,0", "0,-131072.5,5,1,0", "0,0,2147483647.5,1,0", "0,0,-2147483648,1,0",
                             "0,0,nan,1,0", "0,0,inf,1,0", "0,0,5,2147483648,0", "0,0,5,1,-2147483648", "0,0,5,1.0,0",
                             "0,0,5,1", "0,0,5", "0,0", "x,0,5,1,0", "0,0,,1,0", "0,0,5 x,1,0", "0,0,5,1,0 x"}) {
        const line_outcome r = read_both_ways(line);
        EXPECT_FALSE(r.general.ok) << line;
        // Lines rejected in their leading fields report no path.
        EXPECT_EQ(r.general.path, quarn::line_path::none) << line;
    }
    // Time and integer fields at their limits.
    for (const char* line : {"0,0,-2147483647,1,0", "0,0, 12.5 ,1,0", "0,0,5,-2147483647,0", "0,0,5,1,2147483647"}) {
        const line_outcome r = read_both_ways(line);
        EXPECT_TRUE(r.general.ok) << line;
    }
}

// ---------------------------------------------------------------------------
// finish_hit_object

TEST(FinishHitObject, ComboRulesEndTimesAndSpinnerPosition) {
    // count is the number of objects stored before, offset is added to the times, end_read is the
    // end time as read from the line.
    struct finish_case {
        uint32_t type;
        uint64_t count;
        bool after_spinner;
        int32_t offset;
        double end_read;
        uint8_t new_combo, combo_offset;
        double end_time;
        float x, y;
    };
    // The expected values follow these rules: circles and sliders start a combo with bit 2, as the
    // first object or after a spinner; a spinner with bit 2; a hold never. combo_offset takes bits
    // 4 to 6 only with bit 2, so 0x70 gives 7. Spinners move to 256,192, and spinner and hold end
    // times get the offset and are raised to the start when earlier.
    const finish_case cases[] = {
        {1, 0, false, 0, 0, 1, 0, 1000, 10, 20},        // the first object starts a combo
        {1, 3, false, 0, 0, 0, 0, 1000, 10, 20},
        {1, 3, true, 0, 0, 1, 0, 1000, 10, 20},         // after a spinner
        {5 | 0x70, 3, false, 0, 0, 1, 7, 1000, 10, 20}, // new combo with colour skip 7
        {1 | 0x70, 3, false, 0, 0, 0, 0, 1000, 10, 20}, // skip bits without bit 2 do nothing
        {2, 3, false, 24, 0, 0, 0, 0, 10, 20},          // slider: end time 0
        {6 | 0x20, 3, false, 0, 0, 1, 2, 0, 10, 20},
        {8, 3, false, 0, 2000, 0, 0, 2000, 256, 192},   // spinner
        {12, 0, false, 24, 2000, 1, 0, 2024, 256, 192},
        {8, 3, true, 0, 500, 0, 0, 1000, 256, 192},     // ends before it starts: end = start
        {128, 3, false, 24, 1500, 0, 0, 1524, 10, 20},  // hold
        {128 | 4, 0, true, 0, 900, 0, 0, 1000, 10, 20}, // holds never start a combo
        {0xFFFFFFFF, 3, false, 0, 0, 1, 7, 1000, 10, 20},  // -1: a circle with every bit
    };
    for (const finish_case& c : cases) {
        // new_combo and combo_offset start at 9, so every expected 0 shows that finish_hit_object
        // wrote the field.
        hit_object e{10, 20, c.type, 0, 1000, c.end_read, -1, 9, 9, {nullptr, 0}};
        quarn::finish_hit_object(e, c.count, c.after_spinner, c.offset);
        // The offset is added to the start time of every kind.
        EXPECT_EQ(e.time, 1000.0 + c.offset) << "type " << c.type;
        EXPECT_EQ(e.new_combo, c.new_combo) << "type " << c.type;
        EXPECT_EQ(e.combo_offset, c.combo_offset) << "type " << c.type;
        // Circles end at their start, sliders at 0, spinners and holds at the adjusted end from
        // the table; 0xFFFFFFFF takes the circle branch.
        EXPECT_EQ(e.end_time, c.type & 3 ? (c.type & 1 ? 1000.0 + c.offset : 0.0) : c.end_time) << "type " << c.type;
        EXPECT_EQ(e.x, c.x) << "type " << c.type;
        EXPECT_EQ(e.y, c.y) << "type " << c.type;
    }
}

// ---------------------------------------------------------------------------
// The section, through parse().

std::string hit_objects_file(const std::string& body, int version = 14) {
    // A blank line separates the version line from the section header.
    return "osu file format v" + std::to_string(version) + "\n\n[HitObjects]\n" + body;
}

// stored is the element count kept; fast, general and invalid are the record's counters after the
// parse.
struct edge_case {
    std::string body;
    uint64_t stored;
    uint32_t fast, general, invalid;
};

TEST(HitObjectSection, LinesAndTheirCounts) {
    // The counters count readings, not results: a line the fast path decodes counts there even
    // when a later check rejects it, as "100,200,5000,4,0" shows, while a time of 2^31 is rejected
    // before either path counts it. Blank and comment lines count nowhere.
    const edge_case cases[] = {
        {"100,200,5000,1,0", 1, 1, 0, 0},
        {"100,200,5000,1,0,0:0:0:0:", 1, 1, 0, 0},
        {"-5,200,5000,1,0", 1, 0, 1, 0},
        {"100.5,200,5000,1,0", 1, 0, 1, 0},
        {"100,200,2147483648,1,0", 0, 0, 0, 1},
        {"100,200,2147483647,1,0", 1, 1, 0, 0},
        {"256,192,1000,12,0,2000\n1,1,3000,1,0", 2, 2, 0, 0},
        {"256,192,1000,12,0", 0, 1, 0, 1},           // spinner without end time
        {"64,192,1000,128,0,1500:0:0:0:0:", 1, 1, 0, 0},
        {"100,200,5000,4,0", 0, 1, 0, 1},            // type 4: decoded, then rejected
        {"100,200,5000,0,0", 0, 1, 0, 1},
        {"-100,200,5000,0,0", 0, 0, 1, 1},           // read by the general path, then rejected
        {"100,200,5000,117,0", 1, 1, 0, 0},          // 0x75: circle, new combo, skip 7
        {"\n   \n  // note\n\t\n//x\n\r\n", 0, 0, 0, 0},  // skipped, not counted
        {"[abc\n1,1,1,1,0", 1, 1, 0, 1},
        {"1,1,1,1,0\n[Colours]  \n2,2,2,1,0", 1, 1, 0, 0},
        {"1,1,1,1,0\n[HitObjects]\n2,2,2,1,0", 2, 2, 0, 0},  // a section met twice continues
        {"1,1,1,2,0,L|5:5,1,10\r2,2,2,1,0\r\n3,3,3,5,0", 3, 3, 0, 0},
        {"a\nb,c\n1,2\n,,,,\n", 0, 0, 0, 4},
        {"   1,1,1,1,0", 1, 0, 1, 0},
    };
    for (const edge_case& c : cases) {
        // Only hit objects are requested, so the "[Colours]" case stops reading at that header.
        const parse_result r = parse_guarded(hit_objects_file(c.body), QUARN_PARSE_HIT_OBJECTS);
        EXPECT_EQ(r.map.hit_objects.count, c.stored) << c.body;
        EXPECT_EQ(r.map.fast_path_count, c.fast) << c.body;
        EXPECT_EQ(r.map.general_path_count, c.general) << c.body;
        EXPECT_EQ(r.map.invalid_line_count, c.invalid) << c.body;
    }
}

TEST(HitObjectSection, StoredElements) {
    {
        // A circle ends at its start; with no sixth field its hit_sample stays null, which text()
        // shows as "<null>".
        const parse_result r = parse_guarded(hit_objects_file("100,200,5000,1,0"), QUARN_PARSE_HIT_OBJECTS);
        ASSERT_EQ(r.hit_objects.size(), 1u);
        const hit_object& h = r.hit_objects[0];
        EXPECT_EQ(h.x, 100.0f);
        EXPECT_EQ(h.y, 200.0f);
        EXPECT_EQ(h.type, 1u);
        EXPECT_EQ(h.hit_sound, 0u);
        EXPECT_EQ(h.time, 5000.0);
        EXPECT_EQ(h.end_time, 5000.0);
        EXPECT_EQ(h.slider_index, -1);
        EXPECT_EQ(h.new_combo, 1);
        EXPECT_EQ(r.text(h.hit_sample), "<null>");
    }
    {
        // Version 4: every time is 24 later.
        const parse_result r = parse_guarded(
            hit_objects_file("100,200,5000,1,0,1:2:3:4:\n256,192,6000,12,0,7000\n64,192,8000,128,0,7500:0:0:0:0:", 4),
            QUARN_PARSE_HIT_OBJECTS);
        ASSERT_EQ(r.hit_objects.size(), 3u);
        EXPECT_EQ(r.hit_objects[0].time, 5024.0);
        EXPECT_EQ(r.hit_objects[0].end_time, 5024.0);
        EXPECT_EQ(r.text(r.hit_objects[0].hit_sample), "1:2:3:4:");
        EXPECT_EQ(r.hit_objects[1].x, 256.0f);
        EXPECT_EQ(r.hit_objects[1].y, 192.0f);
        EXPECT_EQ(r.hit_objects[1].time, 6024.0);
        EXPECT_EQ(r.hit_objects[1].end_time, 7024.0);
        EXPECT_EQ(r.hit_objects[1].new_combo, 1);
        EXPECT_EQ(r.hit_objects[2].time, 8024.0);
        EXPECT_EQ(r.hit_objects[2].end_time, 8024.0);  // ends before it starts
        // A hold's sample is the text after its end time and ':': "7500:0:0:0:0:" leaves
        // "0:0:0:0:".
        EXPECT_EQ(r.text(r.hit_objects[2].hit_sample), "0:0:0:0:");
    }
    {
        // Spinner, then a circle without bit 2: it starts a combo; the one
        // after it does not. A rejected line in between changes nothing.
        const parse_result r = parse_guarded(
            hit_objects_file("1,1,100,1,0\n1,1,200,8,0,300\n1,1,400,0,0\n1,1,500,1,0\n1,1,600,2,0,L|2:2,1\n"),
            QUARN_PARSE_HIT_OBJECTS);
        ASSERT_EQ(r.hit_objects.size(), 4u);
        EXPECT_EQ(r.hit_objects[1].new_combo, 0);  // a spinner without bit 2
        EXPECT_EQ(r.hit_objects[2].new_combo, 1);
        EXPECT_EQ(r.hit_objects[3].new_combo, 0);
        // The slider is the first one, so its index is 0, and sliders end at 0.
        EXPECT_EQ(r.hit_objects[3].slider_index, 0);
        EXPECT_EQ(r.hit_objects[3].end_time, 0.0);
        EXPECT_EQ(r.map.invalid_line_count, 1u);
    }
    {
        // The spinner that ends one [HitObjects] section forces the combo of
        // the first object of the next.
        const parse_result r = parse_guarded(hit_objects_file("1,1,200,8,0,300\n[HitObjects]\n1,1,400,1,0\n"),
                                             QUARN_PARSE_HIT_OBJECTS);
        ASSERT_EQ(r.hit_objects.size(), 2u);
        EXPECT_EQ(r.hit_objects[1].new_combo, 1);
    }
}

TEST(HitObjectSection, HeaderEndsTheSection) {
    // "[Colours]" with trailing blanks ends the section; it names no known
    // section, so with nothing else requested the walk stops there.
    const parse_result r = parse_guarded(hit_objects_file("1,1,1,1,0\n[Colours]  \n2,2,2,1,0\n"),
                                         QUARN_PARSE_HIT_OBJECTS | QUARN_PARSE_UNKNOWN_SECTIONS);
    ASSERT_EQ(r.hit_objects.size(), 1u);
    // The header line itself is not counted as an invalid hit object line.
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

// With room for two elements the first two sliders keep 2 + 3 = 5 points; the third slider, with
// its point, and the circle are rejected, and all four lines still count as fast-path readings.
TEST(HitObjectSection, FullArrayRejectsTheLineAndItsSliderRecords) {
    quarn::test::capacities caps;
    caps.hit_objects = 2;
    const parse_result r = parse_guarded(
        hit_objects_file("1,1,1,2,0,B|1:1|2:2,1,10\n2,2,2,2,0,B|3:3|4:4|5:5,1,10\n3,3,3,2,0,L|6:6,1\n4,4,4,1,0\n"),
        QUARN_PARSE_HIT_OBJECTS, quarn::test::blank_beatmap(), caps);
    ASSERT_EQ(r.hit_objects.size(), 2u);
    EXPECT_EQ(r.map.sliders.count, 2u);
    EXPECT_EQ(r.map.control_points.count, 5u);
    EXPECT_EQ(r.map.invalid_line_count, 2u);
    EXPECT_EQ(r.map.fast_path_count, 4u);
    ASSERT_EQ(r.control_points.size(), 5u);
    // The last kept point is the second slider's 5:5, at index 4.
    EXPECT_EQ(r.control_points[4].x, 5.0f);
}

// With no room, even the first slider's two points and its record are taken back.
TEST(HitObjectSection, NoRoomAtAll) {
    quarn::test::capacities caps;
    caps.hit_objects = 0;
    const parse_result r = parse_guarded(hit_objects_file("1,1,1,2,0,B|1:1|2:2,1,10\n2,2,2,1,0\n"),
                                         QUARN_PARSE_HIT_OBJECTS, quarn::test::blank_beatmap(), caps);
    EXPECT_EQ(r.map.hit_objects.count, 0u);
    EXPECT_EQ(r.map.sliders.count, 0u);
    EXPECT_EQ(r.map.control_points.count, 0u);
    EXPECT_EQ(r.map.invalid_line_count, 2u);
}

// Each of the three lines adds one to a different counter, on top of the initial 10, 20 and 30.
TEST(HitObjectSection, CountersAreAddedTo) {
    beatmap initial = quarn::test::blank_beatmap();
    initial.fast_path_count = 10;
    initial.general_path_count = 20;
    initial.invalid_line_count = 30;
    const parse_result r = parse_guarded(hit_objects_file("1,1,1,1,0\n-1,1,1,1,0\nx\n"), QUARN_PARSE_HIT_OBJECTS,
                                         initial);
    EXPECT_EQ(r.map.fast_path_count, 11u);
    EXPECT_EQ(r.map.general_path_count, 21u);
    EXPECT_EQ(r.map.invalid_line_count, 31u);
}

TEST(HitObjectSection, LongLinesAndBreaksAtBlockBoundaries) {
    // Lines whose break falls at every offset around the 16- and 32-byte
    // steps of the line end search.
    for (size_t pad = 0; pad < 70; ++pad) {
        // The first line is 18 + pad bytes long, so over pad 0 to 69 its break lands at offsets 18
        // to 87; the second ends with CR LF, and the third runs to the end of the input.
        const std::string sample = "0:0:0:0:" + std::string(pad, 'a');
        const std::string body = "1,2,3,1,0," + sample + "\n4,5,6,1,0," + sample + "\r\n7,8,9,1,0";
        const parse_result r = parse_guarded(hit_objects_file(body), QUARN_PARSE_HIT_OBJECTS);
        ASSERT_EQ(r.hit_objects.size(), 3u) << pad;
        EXPECT_EQ(r.text(r.hit_objects[0].hit_sample), sample);
        EXPECT_EQ(r.text(r.hit_objects[1].hit_sample), sample);
        EXPECT_EQ(r.hit_objects[2].time, 9.0);
    }
}

// ---------------------------------------------------------------------------
// A generated file of realistic shape.

TEST(HitObjectSection, GeneratedFileOfRealisticShape) {
    // Fixed seed; of 4000 objects, about 55% are circles, 30% sliders, 5% spinners and 10% holds.
    std::mt19937 rng(2024);
    std::string body;
    struct expected_object {
        float x, y;
        uint32_t type;
        double time, end_time;
        uint32_t points;  // sliders only
    };
    std::vector<expected_object> expected;
    uint64_t expected_points = 0, expected_sliders = 0, general_lines = 0;
    double time = 500;
    for (int i = 0; i < 4000; ++i) {
        // Each object starts 50 to 449 after the previous one, or after the previous spinner's
        // end.
        time += 50 + rng() % 400;
        const uint32_t t = static_cast<uint32_t>(time);
        const uint32_t pick = rng() % 100;
        // One object in eight gets bit 2, the new-combo bit.
        const uint32_t combo = rng() % 8 == 0 ? 4 : 0;
        // Even hitSound values from 0 to 14 on about a third of the lines.
        const uint32_t hit_sound = rng() % 3 == 0 ? 2 * (rng() % 8) : 0;
        const char* eol = rng() % 4 == 0 ? "\r\n" : "\n";
        uint32_t x = rng() % 513, y = rng() % 385;
        if (pick < 55) {  // circle
            const uint32_t type = 1 | combo;
            // About one circle in 50 gets an x of the form n.5, which the fast path declines;
            // version 14 is below 128, so the general path stores n.
            const bool fractional = rng() % 50 == 0;
            if (fractional) ++general_lines;
            body += std::to_string(x) + (fractional ? ".5," : ",") + std::to_string(y) + "," + std::to_string(t) +
                    "," + std::to_string(type) + "," + std::to_string(hit_sound) + ",0:0:0:0:" + eol;
            // The expected x is n itself, the truncated value.
            expected.push_back({static_cast<float>(x), static_cast<float>(y), type, double(t), double(t), 0});
        } else if (pick < 85) {  // slider of 1 to 12 points
            const uint32_t type = 2 | combo;
            const uint32_t points = 1 + rng() % 12;
            std::string line = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(t) + "," +
                               std::to_string(type) + "," + std::to_string(hit_sound) + "," + "BLPC"[rng() % 4];
            // Appended piece by piece: GCC 12 at -O2 warns falsely (-Wrestrict)
            // about "," + std::to_string(...).
            for (uint32_t p = 0; p < points; ++p) {
                line += '|';
                line += std::to_string(rng() % 513);
                line += ':';
                line += std::to_string(rng() % 385);
            }
            line += ',';
            line += std::to_string(1 + rng() % 3);
            line += ',';
            line += std::to_string(rng() % 300);
            line += ".5";
            // Half the sliders carry the optional edge sound, edge set and sample fields.
            if (rng() % 2) line += ",2|0,0:0|0:0,0:0:0:0:";
            body += line + eol;
            // Sliders end at 0.
            expected.push_back({static_cast<float>(x), static_cast<float>(y), type, double(t), 0.0, points});
            expected_points += points;
            ++expected_sliders;
        } else if (pick < 90) {  // spinner
            const uint32_t type = 8 | combo;
            const uint32_t end = t + 1000 + rng() % 3000;
            body += "256,192," + std::to_string(t) + "," + std::to_string(type) + ",0," + std::to_string(end) +
                    ",0:0:0:0:" + eol;
            expected.push_back({256, 192, type, double(t), double(end), 0});
            // The next object starts after the spinner ends.
            time = end;
        } else {  // hold, in the columns of a four-key layout
            // x is 64, 192, 320 or 448; holds get type 128 without the combo bit.
            x = 64 + 128 * (rng() % 4);
            const uint32_t end = t + 100 + rng() % 900;
            body += std::to_string(x) + ",192," + std::to_string(t) + ",128," + std::to_string(hit_sound) + "," +
                    std::to_string(end) + ":0:0:0:0:" + eol;
            expected.push_back({static_cast<float>(x), 192, 128, double(t), double(end), 0});
        }
        // At objects 0, 500, 1000 and so on a comment and a blank line, which the section skips
        // without counting.
        if (i % 500 == 0) body += "// checkpoint\n\n";
    }
    // A [General] section comes first; only hit objects are requested.
    const std::string input = "osu file format v14\n\n[General]\nMode: 3\n\n[HitObjects]\n" + body;
    quarn::test::capacities caps;
    // Capacities exactly fit the expected records, so one extra stored element or point would show
    // in the canaries or the count checks.
    caps.hit_objects = expected.size();
    caps.sliders = expected_sliders;
    caps.control_points = expected_points;
    const parse_result r = parse_guarded(input, QUARN_PARSE_HIT_OBJECTS, quarn::test::blank_beatmap(), caps);

    ASSERT_EQ(r.hit_objects.size(), expected.size());
    EXPECT_EQ(r.map.sliders.count, expected_sliders);
    EXPECT_EQ(r.map.control_points.count, expected_points);
    EXPECT_EQ(r.map.invalid_line_count, 0u);
    EXPECT_EQ(r.map.general_path_count, general_lines);
    EXPECT_EQ(r.map.fast_path_count, expected.size() - general_lines);
    // Only the fractional circles take the general path, about one in 50 of the circles.
    EXPECT_GT(r.map.fast_path_count, 9 * expected.size() / 10);

    // Running slider index and first control point, advanced as sliders appear in file order.
    uint32_t slider_index = 0, first_point = 0;
    bool after_spinner = false;
    for (size_t i = 0; i < expected.size(); ++i) {
        const hit_object& h = r.hit_objects[i];
        const expected_object& e = expected[i];
        ASSERT_EQ(h.type, e.type) << i;
        EXPECT_EQ(h.x, std::trunc(e.x)) << i;
        EXPECT_EQ(h.y, e.y) << i;
        EXPECT_EQ(h.time, e.time) << i;
        EXPECT_EQ(h.end_time, e.end_time) << i;
        if (e.type & 3) {
            // Only circles and sliders are checked: bit 2, the first object, or a spinner just
            // before.
            EXPECT_EQ(h.new_combo, (e.type & 4) || i == 0 || after_spinner ? 1 : 0) << i;
        }
        if (e.type & 2) {
            ASSERT_EQ(h.slider_index, static_cast<int32_t>(slider_index)) << i;
            EXPECT_EQ(r.sliders[slider_index].first_point, first_point) << i;
            EXPECT_EQ(r.sliders[slider_index].point_count, e.points) << i;
            first_point += e.points;
            ++slider_index;
        } else {
            EXPECT_EQ(h.slider_index, -1) << i;
        }
        // (type & 0x0B) == 8 holds for spinners, not for holds (128), circles or sliders; the flag
        // carries to the next object.
        after_spinner = (e.type & 0x0B) == 8;
    }
}

}  // namespace
