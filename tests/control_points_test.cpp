// Slider point lists: the list reader and the segment records, against tables
// of lists and against a plain byte-by-byte reader written from the grammar.
//
// Every list is placed at the end of guarded memory and read with several
// padding fills (zeros, 0xFF, digits, delimiters); the outcome must be the
// same for all of them. Arrays get canary bytes past their capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/parse_state.h"
#include "harness/guarded_input.h"
#include "harness/hit_object_support.h"
#include "hit_objects/control_points.h"
#include "hit_objects/extended_fields.h"

namespace {

using namespace quarn;
using quarn::test::cat;
using quarn::test::expect_side_counts_restored;
using quarn::test::guarded_bytes;
using quarn::test::line_end_of;
using quarn::test::padding_fills;
using quarn::test::side_arrays;

// Nine significant digits print distinct floats differently, and -0 prints apart from 0, so
// comparing printed points is exact.
std::string format_float(float v) {
    std::ostringstream out;
    out.precision(9);
    out << v;
    return out.str();
}

// Writes points from..to-1 as back-to-back pairs, such as "(1,2)(3,4)".
std::string describe_points(const side_arrays& a, uint64_t from, uint64_t to) {
    std::string s;
    for (uint64_t i = from; i < to; ++i)
        s += cat("(", format_float(a.point(i).x), ",", format_float(a.point(i).y), ")");
    return s;
}

// Writes each segment as its letter, its degree only when has_degree is set, then '@', the first
// point, 'x' and the count, separated by blanks: "B@0x2 L@1x1".
std::string describe_segments(const side_arrays& a, uint64_t from, uint64_t to) {
    std::string s;
    for (uint64_t i = from; i < to; ++i) {
        const slider_segment& g = a.segment(i);
        if (!s.empty()) s += " ";
        s += static_cast<char>(g.curve_type);
        if (g.has_degree) s += std::to_string(g.degree);
        s += cat("@", g.first_point, "x", g.point_count);
    }
    return s;
}

// After the curve letter: the position past an optional degree written
// directly after 'B', and that degree (0 when none).
size_t list_start(std::string_view text, uint32_t& degree) {
    // Starts past the letter, and only 'B' reads digits after it. "B12|1:1," gives degree 12 and
    // position 3, while "L1|..." stays at 1. The text must not be empty.
    size_t i = 1;
    degree = 0;
    if (text[0] == 'B')
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') degree = degree * 10 + (text[i++] - '0');
    return i;
}

// read_control_points and close_segments as read_slider uses them, on `text`
// (from the curve letter), summarised as
//   "ok end=<offset of the closing ','> pts=(x,y)... segs=<T[degree]@first x count> ..."
// or "fail".
std::string read_list(std::string_view text, int32_t version) {
    std::string outcome;
    // Each padding fill gets a fresh guarded input and fresh arrays, so any read past the line's
    // end shows up as a change of outcome between fills.
    for (uint8_t fill : padding_fills) {
        guarded_bytes in(text, fill);
        side_arrays a(version);
        // side_arrays starts with entries already stored, so the counts before the read mark where
        // the newly added points and segments begin.
        const hit_object_counters before = a.counts;
        uint32_t degree;
        const size_t start = list_start(text, degree);
        segment_state segments;
        // The reader starts after the letter and degree and stops at the line end. It receives the
        // letter itself as the first segment's type.
        const point_list_result r = read_control_points(a.map, a.counts, in.begin() + start, line_end_of(in),
                                                        in.begin()[0], degree, make_delimiter_vectors(), segments);
        std::string s = "fail";
        // A list counts as read only if its segments close as well. end is measured from the curve
        // letter.
        if (r.ok && close_segments(a.map, a.counts, segments)) {
            s = cat("ok end=", r.pos - in.begin(),
                    " pts=", describe_points(a, before.control_points, a.counts.control_points),
                    " segs=", describe_segments(a, before.slider_segments, a.counts.slider_segments));
        }
        EXPECT_TRUE(a.canaries_intact()) << text;
        // The first fill's outcome becomes the reference every other fill must equal.
        if (outcome.empty()) outcome = s;
        EXPECT_EQ(s, outcome) << "padding fill " << int(fill) << " changed the result of " << text;
    }
    return outcome;
}

// The same text through read_slider followed by ",1" repeats (the table's
// texts end where the list ends): on failure every count is back where it
// was; on success the slider record spans exactly the points and segments.
void check_slider_counts(std::string_view list_text, int32_t version, bool list_ok, size_t point_total,
                         size_t segment_total) {
    // Appending "1" gives read_slider a field after the list's ','. The '|' fill makes the padding
    // look like more list.
    const std::string text = cat(list_text, "1");
    guarded_bytes in(text, '|');
    side_arrays a(version);
    // On failure, every count must be back at these values and slider_index must stay -1. On
    // success, exactly one slider is added, and its point and segment ranges begin at the old
    // counts.
    const hit_object_counters before = a.counts;
    extended_fields fields;
    const bool ok = read_slider(a.map, a.counts, in.begin(), line_end_of(in), make_delimiter_vectors(), fields);
    EXPECT_EQ(ok, list_ok) << text;
    EXPECT_TRUE(a.canaries_intact()) << text;
    if (!ok) {
        expect_side_counts_restored(a.counts, before, text);
        EXPECT_EQ(fields.slider_index, -1) << text;
        return;
    }
    EXPECT_EQ(a.counts.sliders, before.sliders + 1);
    const slider& s = a.slider_at(before.sliders);
    EXPECT_EQ(s.first_point, before.control_points);
    EXPECT_EQ(s.point_count, point_total) << text;
    EXPECT_EQ(s.first_segment, before.slider_segments);
    EXPECT_EQ(s.segment_count, segment_total) << text;
    // The slider's curve type is the letter the text starts with.
    EXPECT_EQ(s.curve_type, static_cast<uint8_t>(text[0]));
}

// One row of the list table: a name, the format version, the list text and the expected read_list
// outcome.
struct list_case {
    const char* what;
    int32_t version;
    std::string_view text;  // from the curve letter up to the list's closing ','
    std::string_view expected;
};

// Version 127 cuts coordinates toward zero and accepts no inner letters or degrees. From 128,
// fractions are kept and letters open segments. end is the offset of the closing ',' from the
// letter: in "B|1:2|3:4," it is 9.
const list_case list_cases[] = {
    // The fixed shapes, alone, repeated and mixed.
    {"shape A", 127, "B|100:100|200:200,", "ok end=17 pts=(100,100)(200,200) segs="},
    {"shape A twice", 127, "L|100:101|102:103|104:105|106:107,",
     "ok end=33 pts=(100,101)(102,103)(104,105)(106,107) segs="},
    {"shape A then '|'", 127, "B|123:456|789:012|5:6,", "ok end=21 pts=(123,456)(789,12)(5,6) segs="},
    {"shape B", 127, "B|100:10|200:20,", "ok end=15 pts=(100,10)(200,20) segs="},
    {"shape B then more", 127, "P|999:99|000:00|1:2,", "ok end=19 pts=(999,99)(0,0)(1,2) segs="},
    {"shape C", 127, "B|1:2|3:4,", "ok end=9 pts=(1,2)(3,4) segs="},
    {"shape C then A", 127, "C|1:2|3:4|100:100|200:200,", "ok end=25 pts=(1,2)(3,4)(100,100)(200,200) segs="},
    // Near misses of the fixed shapes, read by the other ways.
    {"A with a four-digit last y", 127, "B|100:100|200:2000,", "ok end=18 pts=(100,100)(200,2000) segs="},
    {"A whose next byte is ':'", 127, "B|100:100|200:200:5,", "fail"},
    {"A with a blank before the ','", 127, "B|100:100|200:200 ,", "ok end=18 pts=(100,100)(200,200) segs="},
    {"A without its closing ','", 127, "B|100:100|200:200", "fail"},
    {"B with a sign", 127, "B|100:10|-200:20,", "ok end=16 pts=(100,10)(-200,20) segs="},
    {"C whose next byte is a digit", 127, "B|1:2|3:45,", "ok end=10 pts=(1,2)(3,45) segs="},
    {"C with the last ':' missing", 127, "B|1:2|345,", "fail"},
    {"C without its closing ','", 127, "B|1:2|3:4", "fail"},
    // The general short shape: one or two points of 1..4 digits.
    {"short shape, three points", 127, "B|10:5|7:300|4096:1,", "ok end=19 pts=(10,5)(7,300)(4096,1) segs="},
    {"short shape, four-digit pair", 127, "L|9999:9999|1234:5678,", "ok end=21 pts=(9999,9999)(1234,5678) segs="},
    {"short shape, single point", 127, "L|1234:1,", "ok end=8 pts=(1234,1) segs="},
    {"short shape, leading zeros", 127, "L|0007:0010,", "ok end=11 pts=(7,10) segs="},
    {"short shape, then a long number", 127, "L|1:2|12345:6,", "ok end=13 pts=(1,2)(12345,6) segs="},
    // The scalar reader: signed, fractional, padded and long numbers.
    {"negative x", 127, "L|-5:10,", "ok end=7 pts=(-5,10) segs="},
    {"plus sign", 127, "L|+5:+10,", "ok end=8 pts=(5,10) segs="},
    {"fraction cut before 128", 127, "L|12.5:10,", "ok end=9 pts=(12,10) segs="},
    {"fraction kept from 128", 128, "L|12.5:10,", "ok end=9 pts=(12.5,10) segs="},
    {"negative fraction cut toward zero", 127, "L|-12.9:-0.5,", "ok end=12 pts=(-12,-0) segs="},
    {"blanks around numbers", 127, "L| 5 : 6 | 7:8,", "ok end=14 pts=(5,6)(7,8) segs="},
    {"tab before y", 127, "L|5:\t6,", "ok end=6 pts=(5,6) segs="},
    {"exponent", 128, "L|1e2:2.5e1,", "ok end=11 pts=(100,25) segs="},
    {"100000 within range", 127, "L|100000:1,", "ok end=10 pts=(100000,1) segs="},
    {"bound itself", 127, "L|-131072:131072,", "ok end=16 pts=(-131072,131072) segs="},
    {"200000 out of range", 127, "L|200000:1,", "fail"},
    {"y out of range", 127, "L|1:131073,", "fail"},
    {"missing ':'", 127, "L|5,", "fail"},
    {"missing y", 127, "L|5:,", "fail"},
    {"missing x", 127, "L|:5,", "fail"},
    {"not a number", 127, "L|abc:5,", "fail"},
    {"nan", 128, "L|nan:5,", "fail"},
    {"infinity", 128, "L|5:inf,", "fail"},
    {"y followed by ':'", 127, "L|5:6:7,", "fail"},
    {"an item not starting with '|'", 127, "L|5:6;7:8,", "fail"},
    {"empty list", 127, "L,", "ok end=1 pts= segs="},
    {"nothing at all", 127, "L", "fail"},
    {"empty item", 127, "L|,", "fail"},
    // Curve letters and degrees.
    {"segments from 128", 128, "B|1:1|P|2:2|3:3,", "ok end=15 pts=(1,1)(2,2)(3,3) segs=B@0x2 P@1x2"},
    {"letter before 128", 127, "B|1:1|P|2:2,", "fail"},
    {"degree on the slider's letter", 128, "B3|1:1|2:2,", "ok end=10 pts=(1,1)(2,2) segs=B3@0x2"},
    {"degree ignored before 128", 127, "B3|1:1|2:2,", "ok end=10 pts=(1,1)(2,2) segs="},
    {"single segment without degree", 128, "B|1:1|2:2,", "ok end=9 pts=(1,1)(2,2) segs="},
    {"degree after an inner B", 128, "L|1:1|B12|2:2|3:3,", "ok end=17 pts=(1,1)(2,2)(3,3) segs=L@0x2 B12@1x2"},
    {"degree then a blank", 128, "L|1:1|B4 |2:2,", "ok end=13 pts=(1,1)(2,2) segs=L@0x2 B4@1x1"},
    {"degree 0", 128, "B|1:1|B0|2:2,", "fail"},
    {"degree too large", 128, "B|1:1|B2147483648|2:2,", "fail"},
    {"largest degree", 128, "B|1:1|B2147483647|2:2,", "ok end=21 pts=(1,1)(2,2) segs=B@0x2 B2147483647@1x1"},
    {"two letters in a row", 128, "B|1:1|P|L|2:2,", "fail"},
    {"letter at the list's end", 128, "B|1:1|P,", "fail"},
    {"letter then the line end", 128, "B|1:1|P", "fail"},
    {"letter first", 128, "B|P|1:1|2:2,", "ok end=11 pts=(1,1)(2,2) segs=B@0x1 P@0x2"},
    {"three segments", 128, "C|1:1|2:2|L|3:3|4:4|P|5:5,",
     "ok end=25 pts=(1,1)(2,2)(3,3)(4,4)(5,5) segs=C@0x3 L@2x3 P@4x1"},
    {"junction by the scalar reader", 128, "B|1:1|L|-2.5:3,", "ok end=14 pts=(1,1)(-2.5,3) segs=B@0x2 L@1x1"},
    {"lower-case letter", 128, "B|1:1|p|2:2,", "fail"},
    {"other letter", 128, "B|1:1|Q|2:2,", "fail"},
    // The line ends inside the list: what follows the line break never counts.
    {"line break then a point", 127, "B|1:2\r|3:4,", "fail"},
    {"line break inside shape A", 127, "B|100:100|200:20\n0,", "fail"},
    {"line break after a short pair", 128, "B|10:5|7:3\n|4:1,", "fail"},
    {"line break after a digit run", 127, "B|1234:56\r\n78|1:1,", "fail"},
};

TEST(ControlPoints, ListTable) {
    for (const list_case& c : list_cases) {
        SCOPED_TRACE(c.what);
        const std::string outcome = read_list(c.text, c.version);
        EXPECT_EQ(outcome, c.expected) << c.text;
        // Through read_slider: the same success, and full rollback on failure.
        size_t points = 0, segments = 0;
        // Points are counted as '(' between " pts=" and " segs=". Segments are one more than the
        // blanks after "segs=" when anything follows it, so "segs=B@0x2 P@1x2" gives 2 and a bare
        // "segs=" gives 0.
        if (outcome != "fail") {
            const size_t pts = outcome.find(" pts=");
            const size_t segs = outcome.find(" segs=");
            for (size_t i = pts; i < segs; ++i) points += outcome[i] == '(';
            if (outcome.size() > segs + 6) segments = 1 + std::count(outcome.begin() + segs + 6, outcome.end(), ' ');
        }
        // Only a list that ends at its text's end continues with the repeats.
        const bool list_ends_text = outcome != "fail" && c.text.back() == ',' &&
                                    outcome.find(cat("end=", c.text.size() - 1)) != std::string::npos;
        // read_slider reads on past the list into the appended "1". So a successful case is
        // replayed only when its list closes at the text's final ','. Every failing case is
        // replayed, to check the rollback.
        if (outcome == "fail" || list_ends_text)
            check_slider_counts(c.text, c.version, outcome != "fail", points, segments);
    }
}

TEST(ControlPoints, PointPairTableFollowsItsRule) {
    // '|12:345': x digits at bytes 1..2 into 2..3, y digits at 4..6 into 5..7.
    const digit_mask& m = point_pair_table[point_pair_index(2, 3)];
    const uint8_t expected[16] = {0x80, 0x80, 1, 2, 0x80, 4, 5, 6, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    EXPECT_EQ(std::memcmp(m.bytes, expected, 16), 0);
    // Every entry: x right-aligned in bytes 0..3, y in 4..7, nothing else.
    for (uint32_t wx = 1; wx <= 4; ++wx)
        for (uint32_t wy = 1; wy <= 4; ++wy) {
            // Entries are indexed by widths 1..4 as 4 * (wx - 1) + (wy - 1), sixteen in all.
            const digit_mask& e = point_pair_table[4 * (wx - 1) + (wy - 1)];
            for (uint32_t i = 0; i < 16; ++i) {
                uint8_t want = digit_mask_none;
                // x lane i gets source offset wx - (3 - i): for wx = 2, lanes 2 and 3 get 1 and 2,
                // the digits right after '|'.
                if (i < 4 && i >= 4 - wx) want = static_cast<uint8_t>(wx - (3 - i));
                // y digits follow ':' at offset wx + 1, so lane i gets wx + 1 + wy - (7 - i): for
                // wx = 2, wy = 3, lanes 5..7 get 4..6.
                if (i >= 4 && i < 8 && i >= 8 - wy) want = static_cast<uint8_t>(wx + 1 + wy - (7 - i));
                EXPECT_EQ(e.bytes[i], want) << "entry " << wx << "," << wy << " byte " << i;
            }
        }
}

// ---- capacities -----------------------------------------------------------------

struct capacity_case {
    // One capacity case: a whole slider from its letter, the three capacities side_arrays is built
    // with, and whether read_slider must succeed.
    const char* what;
    int32_t version;
    std::string_view text;  // a whole slider from the curve letter
    uint64_t point_capacity, segment_capacity, slider_capacity;
    bool ok;
};

// side_arrays starts with 3 points, 1 segment and 2 sliders already stored.
const capacity_case capacity_cases[] = {
    {"points fit exactly", 127, "B|100:100|200:200,1", 5, 4, 4, true},
    {"shape A pair with one slot left", 127, "B|100:100|200:200,1", 4, 4, 4, false},
    {"short pair with one slot left", 127, "B|10:5|7:300,1", 4, 4, 4, false},
    {"scalar point with no slot left", 127, "B|-1:1,1", 3, 4, 4, false},
    {"empty list needs no slot", 127, "L,1", 3, 4, 4, true},
    {"segments fit exactly", 128, "B|1:1|P|2:2|3:3,1", 8, 3, 4, true},
    {"segment array full at a letter", 128, "B|1:1|P|2:2|3:3,1", 8, 1, 4, false},
    {"segment array full at the last segment", 128, "B|1:1|P|2:2|3:3,1", 8, 2, 4, false},
    {"degree needs a segment slot", 128, "B3|1:1,1", 8, 1, 4, false},
    {"no segments needed", 128, "B|1:1|2:2,1", 8, 1, 4, true},
    {"segments ignored before 128", 127, "B3|1:1,1", 8, 1, 4, true},
    {"slider array full", 127, "B|1:1,1", 8, 4, 2, false},
    {"slider array with one slot", 127, "B|1:1,1", 8, 4, 3, true},
};

// With 3 points stored, "B|100:100|200:200,1" needs 5 point slots: capacity 5 passes and 4 fails.
// "B|1:1|P|2:2|3:3,1" adds two segments to the one stored, so segment capacity 3 passes and 2
// fails. With 2 sliders stored, a slider capacity of 3 passes.
TEST(ControlPoints, CapacitiesRejectTheSliderAndRollBack) {
    for (const capacity_case& c : capacity_cases) {
        SCOPED_TRACE(c.what);
        for (uint8_t fill : padding_fills) {
            guarded_bytes in(c.text, fill);
            // Capacities are set per fill, and the counts may never exceed them, even on a
            // rejected slider.
            side_arrays a(c.version, c.point_capacity, c.segment_capacity, c.slider_capacity);
            const hit_object_counters before = a.counts;
            extended_fields fields;
            const bool ok = read_slider(a.map, a.counts, in.begin(), in.end(), make_delimiter_vectors(), fields);
            EXPECT_EQ(ok, c.ok);
            EXPECT_TRUE(a.canaries_intact()) << "written past a capacity";
            EXPECT_LE(a.counts.control_points, c.point_capacity);
            EXPECT_LE(a.counts.slider_segments, c.segment_capacity);
            EXPECT_LE(a.counts.sliders, c.slider_capacity);
            // A rejected slider must leave every count as it was before the read.
            if (!ok) expect_side_counts_restored(a.counts, before, c.text);
        }
    }
}

TEST(ControlPoints, SegmentIndicesAreRelativeToTheSlider) {
    // Two sliders in a row share the arrays; the second's segments count
    // their points from its own first point.
    side_arrays a(128);
    const std::string first = "B|1:1|L|2:2,1";
    const std::string second = "P|5:5|B2|6:6|7:7,1";
    guarded_bytes in1(first), in2(second);
    extended_fields f1, f2;
    // Both sliders append to the same arrays. The first adds two points and two segments, so the
    // second's first point is 3 + 2 and its first segment 1 + 2.
    ASSERT_TRUE(read_slider(a.map, a.counts, in1.begin(), in1.end(), make_delimiter_vectors(), f1));
    ASSERT_TRUE(read_slider(a.map, a.counts, in2.begin(), in2.end(), make_delimiter_vectors(), f2));
    // Described from index 1, past the pre-stored segment. Segment first points count from their
    // own slider, so the second slider's segments begin at 0 again.
    EXPECT_EQ(describe_segments(a, 1, a.counts.slider_segments), "B@0x2 L@1x1 P@0x2 B2@1x2");
    const slider& s = a.slider_at(f2.slider_index);
    EXPECT_EQ(s.first_point, 3u + 2u);
    EXPECT_EQ(s.point_count, 3u);
    EXPECT_EQ(s.first_segment, 1u + 2u);
    EXPECT_EQ(s.segment_count, 2u);
}

// ---- the vector shapes against a plain reading of the grammar --------------------
//
//   list   := item* ','
//   item   := '|' point | '|' letter (version 128 on)
//   letter := ('B' [digits blanks] | 'C' | 'L' | 'P') '|' point
//   point  := blanks number blanks ':' blanks number blanks
//   number := ['+' | '-'] (digits ['.' [digits]] | '.' digits)   with |value| <= 131072
//
// Coordinates are cut toward zero before version 128. A letter's junction
// point closes the segment before it; the last segment is written when a
// letter was met or the first letter carried a degree.

struct reference_segment {
    // type is the curve letter, with degree 0 when none is given; first and count are point
    // indices within the list.
    char type;
    uint32_t degree;
    uint32_t first, count;
};

// The default value, ok false with empty vectors, is what every early failure return gives.
struct reference_result {
    bool ok = false;
    size_t end = 0;
    std::vector<std::pair<float, float>> points;
    std::vector<reference_segment> segments;
};

// Reads a list from `start` as the grammar above describes, looking only at bytes before
// line.size(), so nothing past the line can count.
reference_result reference_read(std::string_view line, size_t start, int32_t version, char type, uint32_t degree) {
    reference_result r;
    const bool segmented = version >= 128;
    size_t i = start;
    const size_t n = line.size();
    auto skip_blanks = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    auto digit = [&](size_t k) { return k < n && line[k] >= '0' && line[k] <= '9'; };
    // Accepts an optional sign, then digits with an optional fraction, or a fraction alone; a sign
    // alone fails. strtof converts the accepted span, and the negated range test also rejects NaN.
    // Before 128 the value is cut toward zero: -12.9 gives -12 and -0.5 gives -0.
    auto number = [&](float& out) {
        skip_blanks();
        const size_t from = i;
        if (i < n && (line[i] == '+' || line[i] == '-')) ++i;
        const bool whole = digit(i);
        while (digit(i)) ++i;
        // '.' is taken only after digits or before one, so "5." and ".5" pass while a lone "."
        // does not.
        if (i < n && line[i] == '.' && (whole || digit(i + 1))) {
            ++i;
            while (digit(i)) ++i;
        } else if (!whole) {
            return false;
        }
        out = std::strtof(std::string(line.substr(from, i - from)).c_str(), nullptr);
        if (!(std::fabs(out) <= 131072.0f)) return false;
        if (!segmented) out = std::trunc(out);
        skip_blanks();
        return true;
    };
    // Reads '|', x, ':', y. Callers check i < n first, since line[i] is read here without a check.
    auto point = [&] {
        float x, y;
        if (line[i] != '|') return false;
        ++i;
        if (!number(x) || i >= n || line[i] != ':') return false;
        ++i;
        if (!number(y)) return false;
        r.points.emplace_back(x, y);
        return true;
    };
    reference_segment current{type, degree, 0, 0};
    bool written = false;
    for (;;) {
        if (i >= n) return {};
        if (line[i] == ',') break;
        if (line[i] != '|') return {};
        // Letters are recognised only from 128. Before that, a letter reaches point() and fails as
        // a number, which is why "B|1:1|P|2:2," fails at 127.
        if (segmented && i + 1 < n && std::strchr("BCLP", line[i + 1]) != nullptr) {
            const char letter = line[i + 1];
            i += 2;
            uint64_t d = 0;
            // Degree digits are clamped to 2^40 while read, so the loop cannot overflow. The
            // degree must then lie in 1..2147483647, and blanks after it are skipped.
            if (letter == 'B' && digit(i)) {
                while (digit(i)) d = std::min<uint64_t>(d * 10 + (line[i++] - '0'), uint64_t{1} << 40);
                if (d < 1 || d > 2147483647) return {};
                while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
            }
            if (i >= n || !point()) return {};
            // The junction point closes the previous segment, whose count runs from its first
            // point through the junction; the new segment starts at the junction.
            // "B|1:1|P|2:2|3:3" yields B@0x2 at the P and P@1x2 at the end.
            current.count = static_cast<uint32_t>(r.points.size()) - current.first;
            r.segments.push_back(current);
            current = {letter, static_cast<uint32_t>(d), static_cast<uint32_t>(r.points.size()) - 1, 0};
            written = true;
            continue;
        }
        if (!point()) return {};
    }
    // The last segment is written only if a letter was met or the slider's own letter had a
    // degree, so "B|1:1|2:2," at 128 writes none.
    if (segmented && (written || degree != 0)) {
        current.count = static_cast<uint32_t>(r.points.size()) - current.first;
        r.segments.push_back(current);
    }
    r.ok = true;
    // end is the offset of the closing ',' within the line.
    r.end = i;
    return r;
}

// A random number in one of the forms the list allows, mostly plain short
// digit runs so that long runs of short points come up.
std::string random_number(std::mt19937& rng) {
    auto digits = [&](int count) {
        std::string s;
        for (int k = 0; k < count; ++k) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    // Twenty forms: 12 in 20 are plain runs of 1..4 digits, 2 are runs of 5..6 digits (those above
    // 131072 fail), 2 negative, 1 with '+', 2 fractions and 1 padded with blanks.
    const uint32_t form = rng() % 20;
    if (form < 12) return digits(1 + rng() % 4);
    if (form < 14) return digits(5 + rng() % 2);  // up to 999999: some out of range
    if (form < 16) return cat("-", digits(1 + rng() % 4));
    if (form < 17) return cat("+", digits(1 + rng() % 3));
    if (form < 19) return cat(digits(1 + rng() % 3), ".", digits(1 + rng() % 3));
    return cat(" ", digits(1 + rng() % 3), " ");
}

std::string random_list(std::mt19937& rng, bool letters) {
    std::string s;
    const int items = static_cast<int>(rng() % 12);
    for (int k = 0; k < items; ++k) {
        // When letters are allowed, one item in six is preceded by a letter. A 'B' gets a degree
        // of 0..4 half the time, sometimes followed by a blank, so the degree-0 failure comes up.
        if (letters && rng() % 6 == 0) {
            s += "|";
            s += "BCLP"[rng() % 4];
            if (s.back() == 'B' && rng() % 2) s += cat(rng() % 5, rng() % 4 == 0 ? " " : "");
        }
        s += cat("|", random_number(rng), ":", random_number(rng));
    }
    s += ",";
    // Sometimes break it: drop or replace a byte.
    if (rng() % 8 == 0 && !s.empty()) {
        const size_t at = rng() % s.size();
        if (rng() % 2) s.erase(at, 1);
        else s[at] = "x:|,.-"[rng() % 6];
    }
    return s;
}

TEST(ControlPoints, VectorShapesMatchAPlainReading) {
    // A fixed seed makes every run try the same 20000 lists.
    std::mt19937 rng(20261215);
    for (int iteration = 0; iteration < 20000; ++iteration) {
        const int32_t version = rng() % 2 ? 127 : 128;
        const char type = "BCLP"[rng() % 4];
        std::string head(1, type);
        uint32_t degree = 0;
        if (type == 'B' && rng() % 4 == 0) {
            // The slider's own letter carries a degree of 1..9 in a quarter of the 'B' cases.
            degree = 1 + rng() % 9;
            head += std::to_string(degree);
        }
        // Inner letters appear in every 128 list and in a quarter of the 127 lists, where they
        // must fail. The trailing "1" is the field after the list.
        const std::string line = cat(head, random_list(rng, version >= 128 || rng() % 4 == 0), "1");
        // What follows the line looks like more list: it must never count.
        const std::string after = rng() % 2 ? "" : cat(rng() % 2 ? "\r\n" : "\n", "|1:2|345:678,");
        const std::string input = cat(line, after);
        const reference_result want = reference_read(line, head.size(), version, type, degree);

        // The fill comes from "0|7:,", bytes that would extend a list if they were read.
        guarded_bytes in(input, "0|7:,"[rng() % 5]);
        // Room for 4096 points, 1024 segments and 8 sliders is far above what one generated list
        // can add, so capacity never decides the outcome.
        side_arrays a(version, 4096, 1024, 8);
        const hit_object_counters before = a.counts;
        segment_state segments;
        // The end bound is the line's end, not the input's, so the optional tail lies beyond it.
        const point_list_result got = read_control_points(a.map, a.counts, in.begin() + head.size(),
                                                          in.begin() + line.size(), static_cast<uint8_t>(type), degree,
                                                          make_delimiter_vectors(), segments);
        const bool ok = got.ok && close_segments(a.map, a.counts, segments);
        ASSERT_EQ(ok, want.ok) << line;
        if (!ok) continue;
        ASSERT_EQ(static_cast<size_t>(got.pos - in.begin()), want.end) << line;
        ASSERT_EQ(a.counts.control_points - before.control_points, want.points.size()) << line;
        for (size_t k = 0; k < want.points.size(); ++k) {
            const control_point& p = a.point(before.control_points + k);
            // Points are compared as printed text, so -0 and 0 differ; the reference keeps the
            // sign of truncated negatives.
            ASSERT_EQ(cat(format_float(p.x), ",", format_float(p.y)),
                      cat(format_float(want.points[k].first), ",", format_float(want.points[k].second)))
                << line << " point " << k;
        }
        ASSERT_EQ(a.counts.slider_segments - before.slider_segments, want.segments.size()) << line;
        for (size_t k = 0; k < want.segments.size(); ++k) {
            const slider_segment& g = a.segment(before.slider_segments + k);
            const reference_segment& w = want.segments[k];
            ASSERT_EQ(g.curve_type, static_cast<uint8_t>(w.type)) << line;
            // has_degree must be set exactly when the reference saw a nonzero degree.
            ASSERT_EQ(g.has_degree, w.degree != 0 ? 1 : 0) << line;
            if (w.degree != 0) {
                ASSERT_EQ(g.degree, w.degree) << line;
            }
            ASSERT_EQ(g.first_point, w.first) << line;
            ASSERT_EQ(g.point_count, w.count) << line;
        }
        ASSERT_TRUE(a.canaries_intact());
    }
}

}  // namespace
