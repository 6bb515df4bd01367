// The fields after hitSound: tables of rests per kind, the slider's trailing
// fields and their checks, and the text validators on their own.
//
// Every rest is placed at the end of guarded memory and read with several
// padding fills; the outcome must not depend on them. The line ends at the
// first CR or LF of the text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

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

// Kind bits of the type field. The cases also use 4 and 0x70, which carry no kind, and they expect
// circle|slider_kind to be read as a circle.
constexpr uint32_t circle = 1, slider_kind = 2, spinner = 8, hold = 128;

// A reference into the input as text: "null" for (null, 0), else quoted.
std::string show(const text_ref& t, const guarded_bytes& in) {
    // A null reference with a non-zero length prints as BAD, so it can never match an expected
    // summary.
    if (t.data == nullptr) return t.length == 0 ? "null" : "BAD(null with length)";
    // The reader must hand back a slice of the guarded input itself. A pointer anywhere else, even
    // to equal bytes, prints as BAD.
    if (t.data < in.begin() || t.data + t.length > in.end()) return "BAD(outside the input)";
    return cat("'", std::string_view(reinterpret_cast<const char*>(t.data), t.length), "'");
}

// Uses 17 significant digits so that values which differ only in the last bits print differently.
// For example 0.1 prints as 0.10000000000000001, while whole values such as 2000 print with no
// decimal point.
std::string show(double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

// read_extended_fields on `rest` (from the position after hitSound),
// summarised as "end=<end_time> sample=<text>" plus, for a slider,
// " slider#<index> T=<letter> rep=<repeats> len=<length> pts=<n> segs=<n>
// sounds=<text> sets=<text>"; or "fail".
std::string read_rest(uint32_t type, std::string_view rest, int32_t version = 14, double time = 1000.0) {
    // Holds the summary from the first padding fill. Every later fill must produce the same
    // string.
    std::string outcome;
    for (uint8_t fill : padding_fills) {
        guarded_bytes in(rest, fill);
        // The version is passed on because the slider cases expect segment handling to differ
        // between 127 and 128.
        side_arrays a(version);
        // A snapshot of the counters taken before the read. The slider index and the slider's
        // point and segment ranges are checked against it.
        const hit_object_counters before = a.counts;
        extended_fields fields;
        // The read stops at line_end_of(in), not at the end of the buffer. `time` is the object's
        // start time, which a hold with no end field returns as its end (end=1000 in the tables).
        const bool ok = read_extended_fields(a.map, a.counts, type, time, in.begin(), line_end_of(in),
                                             make_delimiter_vectors(), fields);
        std::string s = "fail";
        if (ok) {
            s = cat("end=", show(fields.end_time), " sample=", show(fields.hit_sample, in));
            // A negative slider_index means no slider record was made.
            if (fields.slider_index >= 0) {
                // The new slider must be appended at the old count. The expected strings all say
                // slider#2, so side_arrays starts with two sliders already counted.
                EXPECT_EQ(static_cast<uint64_t>(fields.slider_index), before.sliders);
                EXPECT_EQ(a.counts.sliders, before.sliders + 1);
                // The record's points and segments must start at the old counts. Its point_count
                // must equal exactly the growth of the control point array.
                const slider& r = a.slider_at(static_cast<uint64_t>(fields.slider_index));
                EXPECT_EQ(r.first_point, before.control_points);
                EXPECT_EQ(r.first_segment, before.slider_segments);
                EXPECT_EQ(r.point_count, a.counts.control_points - before.control_points);
                // curve_type holds the curve letter, so casting it to char prints B, L and so on.
                s += cat(" slider#", fields.slider_index, " T=", static_cast<char>(r.curve_type),
                         " rep=", r.repeat_count, " len=", show(r.length), " pts=", r.point_count,
                         " segs=", r.segment_count, " sounds=", show(r.edge_sounds, in),
                         " sets=", show(r.edge_sets, in));
            } else {
                // Circles, spinners and holds must not add a slider.
                EXPECT_EQ(a.counts.sliders, before.sliders);
            }
        } else {
            // A rejected line leaves nothing counted in the side arrays.
            expect_side_counts_restored(a.counts, before, rest);
        }
        // The side arrays' guard values must survive every read, whether it was accepted or
        // rejected.
        EXPECT_TRUE(a.canaries_intact()) << rest;
        if (outcome.empty()) outcome = s;
        // Guarded memory holds different fill bytes after the text. A result that changes with the
        // fill means bytes past the end of the text were read.
        EXPECT_EQ(s, outcome) << "padding fill " << int(fill) << " changed the result of " << rest;
    }
    // Returns the one summary that every fill agreed on.
    return outcome;
}

// One row of the kind table. `what` names the row in SCOPED_TRACE output and `rest` is the text
// after hitSound.
struct rest_case {
    const char* what;
    uint32_t type;
    std::string_view rest;
    std::string_view expected;
};

// Circle samples are checked as ':'-separated numbers up to four fields. ',1:2:anything' fails
// here but passes for a slider, matching limits 4 and 2 in the colon_cases table. The eight-byte
// rows put a byte just outside a digit or ':' into each position: '/' sits below '0', ':' sits
// just above '9', and ';' replaces ':'. Spinners need an end time of at most 2147483647. Holds
// take an optional end joined to the sample by ':', and if the end is missing they fall back to
// the start time.
const rest_case rest_cases[] = {
    // Circles: nothing, or a hit sample up to the next ','.
    {"circle, nothing", circle, "", "end=0 sample=null"},
    {"circle, lone ','", circle, ",", "end=0 sample=''"},
    {"circle, common sample", circle, ",0:0:0:0:", "end=0 sample='0:0:0:0:'"},
    {"circle, four fields then a name", circle, ",1:2:3:40:x", "end=0 sample='1:2:3:40:x'"},
    {"circle, third field not a number", circle, ",1:2:3:x", "fail"},
    {"circle, sample then more fields", circle, ",0:0:0:0:hit.wav,junk", "end=0 sample='0:0:0:0:hit.wav'"},
    {"circle, two fields", circle, ",1:2", "end=0 sample='1:2'"},
    {"circle, multi-digit fields to the end", circle, ",12:345:6", "end=0 sample='12:345:6'"},
    {"circle, lone number", circle, ",5", "fail"},
    {"circle, blanks and signs", circle, ", 1 :-2: +3 :4:f.wav", "end=0 sample=' 1 :-2: +3 :4:f.wav'"},
    {"circle, empty field", circle, ",1::2", "fail"},
    {"circle, trailing ':' without field", circle, ",1:2:", "fail"},
    {"circle, field out of range", circle, ",2147483648:0", "fail"},
    {"circle, largest field", circle, ",-2147483647:0", "end=0 sample='-2147483647:0'"},
    {"circle, not a ','", circle, ";0:0:0:0:", "fail"},
    {"circle, sample cut by the line end", circle, ",0:0:0:0:\r\n1,2", "end=0 sample='0:0:0:0:'"},
    {"circle, sample of 7 bytes", circle, ",0:0:0:0", "end=0 sample='0:0:0:0'"},
    {"circle, slider's two-field sample", circle, ",1:2:anything", "fail"},
    {"circle, 8 bytes with a letter", circle, ",a:0:0:0:", "fail"},
    {"circle, 8 bytes with '/' (below '0')", circle, ",0:0:0:/:", "fail"},
    {"circle, 8 bytes with ':' for a digit", circle, ",0:0:0:::", "fail"},
    {"circle, 8 bytes with ';' for a ':'", circle, ",9:9:9:9;", "fail"},
    {"circle and slider bits read as circle", circle | slider_kind, ",0:0:0:0:", "end=0 sample='0:0:0:0:'"},
    // Spinners: ',endTime' then nothing or ',hitSample'.
    {"spinner, end time", spinner, ",2000", "end=2000 sample=null"},
    {"spinner, blanks and sample", spinner, ", 2000 ,0:0:0:0:", "end=2000 sample='0:0:0:0:'"},
    {"spinner, fractional end", spinner, ",2000.5", "end=2000.5 sample=null"},
    {"spinner, negative end", spinner, ",-500", "end=-500 sample=null"},
    {"spinner, ',' after the end", spinner, ",2000,", "end=2000 sample=''"},
    {"spinner, no end time", spinner, "", "fail"},
    {"spinner, only ','", spinner, ",", "fail"},
    {"spinner, end time too large", spinner, ",2147483648", "fail"},
    {"spinner, largest end time", spinner, ",2147483647", "end=2147483647 sample=null"},
    {"spinner, nan", spinner, ",nan", "fail"},
    {"spinner, text after the end", spinner, ",2000x", "fail"},
    {"spinner, bad sample", spinner, ",2000,1:x", "fail"},
    {"spinner, exponent", spinner, ",2e3", "end=2000 sample=null"},
    {"spinner with new combo", spinner | 4, ",2000", "end=2000 sample=null"},
    // Holds: ',endTime' joined to the sample by ':'.
    {"hold, nothing", hold, "", "end=1000 sample=null"},
    {"hold, lone ','", hold, ",", "end=1000 sample=null"},
    {"hold, end and sample", hold, ",1500:0:0:0:0:", "end=1500 sample='0:0:0:0:'"},
    {"hold, end then other fields", hold, ",1500,whatever", "end=1500 sample=null"},
    {"hold, end alone", hold, ",1500", "end=1500 sample=null"},
    {"hold, ';' after the end", hold, ",1500;0", "fail"},
    {"hold, empty sample", hold, ",1500:", "end=1500 sample=''"},
    {"hold, bad sample", hold, ",1500:1:x", "fail"},
    {"hold, blanks and fraction", hold, ", 1500.25 :1:2:3:4:f.wav", "end=1500.25 sample='1:2:3:4:f.wav'"},
    {"hold, nine digits", hold, ",123456789:0:0:0:0:", "end=123456789 sample='0:0:0:0:'"},
    {"hold, eight digits", hold, ",12345678", "end=12345678 sample=null"},
    {"hold, end too large", hold, ",2147483648", "fail"},
    {"hold, earlier than start (kept as read)", hold, ",500", "end=500 sample=null"},
    {"hold, no number", hold, ",,", "fail"},
    {"hold, not a ','", hold, "x", "fail"},
    {"hold, digits then a letter", hold, ",15x", "fail"},
    // No kind bit.
    {"new combo bit only", 4, ",0:0:0:0:", "fail"},
    {"type 0", 0, "", "fail"},
    {"colour skip bits only", 0x70, ",1", "fail"},
};

// Runs every row through read_rest at version 14 and start time 1000.
TEST(ExtendedFields, RestsByKind) {
    for (const rest_case& c : rest_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_rest(c.type, c.rest), c.expected) << c.rest;
    }
}

// The version column lets rows choose 127 or 128, where degree digits and 'P' items change
// meaning.
struct slider_case {
    const char* what;
    int32_t version;
    std::string_view rest;  // from the ',' after hitSound
    std::string_view expected;
};

// Taken together, these rows expect the following rules. A repeat count below 1 is raised to 1,
// and counts above 9000 are rejected. A negative length becomes 0, a missing length becomes 0, and
// lengths above 131072 are rejected. A degree after the letter, or a letter item inside the list,
// makes segments only from version 128. The point list must be followed by a ','. Edge sounds are
// kept unchecked. Edge sets are checked only as far as the repeat count needs: two entries at
// repeats 1, three at repeats 2.
const slider_case slider_cases[] = {
    {"plain Bezier", 14, ",B|100:100|200:100,1,100",
     "end=0 sample=null slider#2 T=B rep=1 len=100 pts=2 segs=0 sounds=null sets=null"},
    {"repeats 0 raised to 1", 14, ",L|10:10,0,50",
     "end=0 sample=null slider#2 T=L rep=1 len=50 pts=1 segs=0 sounds=null sets=null"},
    {"repeats -3 raised to 1", 14, ",L|10:10,-3,50",
     "end=0 sample=null slider#2 T=L rep=1 len=50 pts=1 segs=0 sounds=null sets=null"},
    {"repeats 9000", 14, ",L|10:10,9000,50",
     "end=0 sample=null slider#2 T=L rep=9000 len=50 pts=1 segs=0 sounds=null sets=null"},
    {"repeats 9001", 14, ",L|10:10,9001,50", "fail"},
    {"repeats with blanks and sign", 14, ",L|10:10, +2 ,50",
     "end=0 sample=null slider#2 T=L rep=2 len=50 pts=1 segs=0 sounds=null sets=null"},
    {"repeats with leading zeros", 14, ",L|10:10,00000002,50",
     "end=0 sample=null slider#2 T=L rep=2 len=50 pts=1 segs=0 sounds=null sets=null"},
    {"repeats of eight digits", 14, ",L|10:10,12345678,50", "fail"},
    {"repeats missing", 14, ",L|10:10,", "fail"},
    {"repeats not a number", 14, ",L|10:10,x,50", "fail"},
    {"repeats then not a ','", 14, ",L|10:10,2;50", "fail"},
    {"no length", 14, ",L|10:10,2", "end=0 sample=null slider#2 T=L rep=2 len=0 pts=1 segs=0 sounds=null sets=null"},
    {"negative length", 14, ",L|10:10,1,-5",
     "end=0 sample=null slider#2 T=L rep=1 len=0 pts=1 segs=0 sounds=null sets=null"},
    {"length at the bound", 14, ",L|10:10,1,131072",
     "end=0 sample=null slider#2 T=L rep=1 len=131072 pts=1 segs=0 sounds=null sets=null"},
    {"length over the bound", 14, ",L|10:10,1,131072.5", "fail"},
    {"length of nine digits", 14, ",L|10:10,1,100000000", "fail"},
    {"fractional length", 14, ",L|10:10,1,0.1",
     "end=0 sample=null slider#2 T=L rep=1 len=0.10000000000000001 pts=1 segs=0 sounds=null sets=null"},
    {"long fraction", 14, ",L|10:10,1,12.3456789012345",
     "end=0 sample=null slider#2 T=L rep=1 len=12.3456789012345 pts=1 segs=0 sounds=null sets=null"},
    {"length with exponent", 14, ",L|10:10,1,1e2",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds=null sets=null"},
    {"length with blanks", 14, ",L|10:10,1, 7.25 ,",
     "end=0 sample=null slider#2 T=L rep=1 len=7.25 pts=1 segs=0 sounds='' sets=null"},
    {"length '.5'", 14, ",L|10:10,1,.5",
     "end=0 sample=null slider#2 T=L rep=1 len=0.5 pts=1 segs=0 sounds=null sets=null"},
    {"length '5.'", 14, ",L|10:10,1,5.",
     "end=0 sample=null slider#2 T=L rep=1 len=5 pts=1 segs=0 sounds=null sets=null"},
    {"length empty", 14, ",L|10:10,1,", "fail"},
    {"length then text", 14, ",L|10:10,1,100x", "fail"},
    {"length nan", 14, ",L|10:10,1,nan", "fail"},
    {"no points", 14, ",L,1,100", "end=0 sample=null slider#2 T=L rep=1 len=100 pts=0 segs=0 sounds=null sets=null"},
    {"unknown curve letter", 14, ",Q|1:1,1,10", "fail"},
    {"lower-case curve letter", 14, ",b|1:1,1,10", "fail"},
    {"nothing after hitSound", 14, "", "fail"},
    {"only the ','", 14, ",", "fail"},
    {"line ends after the letter", 14, ",B", "fail"},
    {"line ends after the degree", 128, ",B3", "fail"},
    {"list runs to the line end", 14, ",B|1:1|2:2", "fail"},
    {"list runs into the next line", 14, ",B|1:1|2:2\r\n,1,100", "fail"},
    {"degree 0", 128, ",B0|1:1,1", "fail"},
    {"degree too large", 128, ",B2147483648|1:1,1", "fail"},
    {"degree gives a segment", 128, ",B3|1:1|2:2,1",
     "end=0 sample=null slider#2 T=B rep=1 len=0 pts=2 segs=1 sounds=null sets=null"},
    {"segments counted from 128", 128, ",B|1:1|P|2:2|3:3,1",
     "end=0 sample=null slider#2 T=B rep=1 len=0 pts=3 segs=2 sounds=null sets=null"},
    {"a letter item before 128", 127, ",B|1:1|P|2:2|3:3,1", "fail"},
    // Trailing fields.
    {"all trailing fields", 14, ",L|1:1,1,100,2|0,0:0|1:1,1:2:file.wav,junk",
     "end=0 sample='1:2:file.wav' slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='2|0' sets='0:0|1:1'"},
    {"empty trailing fields", 14, ",L|1:1,1,100,,",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='' sets=''"},
    {"three empty trailing fields", 14, ",L|1:1,1,100,,,",
     "end=0 sample='' slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='' sets=''"},
    {"edge sounds not validated", 14, ",L|1:1,1,100,anything at all",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='anything at all' sets=null"},
    {"slider sample of two fields", 14, ",L|1:1,1,100,0,0:0,1:2:anything",
     "end=0 sample='1:2:anything' slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='0' sets='0:0'"},
    {"slider sample cut short", 14, ",L|1:1,1,100,0,0:0,1:x", "fail"},
    {"slider sample lone number", 14, ",L|1:1,1,100,0,0:0,5", "fail"},
    {"edge sets two entries", 14, ",L|1:1,1,100,0|0,0:0|0:0",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='0|0' sets='0:0|0:0'"},
    {"edge sets, third entry not examined at repeats 1", 14, ",L|1:1,1,100,0,0:0|0:0|junk",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='0' sets='0:0|0:0|junk'"},
    {"edge sets, third entry examined at repeats 2", 14, ",L|1:1,2,100,0,0:0|0:0|junk", "fail"},
    {"edge sets, bad second entry", 14, ",L|1:1,1,100,0,0:0|x", "fail"},
    {"edge sets, negative repeats examine two entries", 14, ",L|1:1,-4,100,0,0:0|0:0|junk",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='0' sets='0:0|0:0|junk'"},
    {"edge sets checked before a failing sample", 14, ",L|1:1,1,100,0,0:0|x,0:0", "fail"},
    {"line break ends the trailing fields", 14, ",L|1:1,1,100,0,0:0|0:0\n,junk",
     "end=0 sample=null slider#2 T=L rep=1 len=100 pts=1 segs=0 sounds='0' sets='0:0|0:0'"},
    {"slider bit needs the ','", 14, "B|1:1,1", "fail"},
};

// Every slider row is read with type slider_kind, so only the version and the text vary.
TEST(ExtendedFields, Sliders) {
    for (const slider_case& c : slider_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_rest(slider_kind, c.rest, c.version), c.expected) << c.rest;
    }
}

// Uses a fixed seed, so any failure repeats with the same numbers.
TEST(ExtendedFields, PlainLengthsEqualTheGeneralReader) {
    // Short plain decimals are converted in place; the value must be the
    // correctly rounded one, and the bound the same, for every digit count.
    std::mt19937 rng(7);
    for (int i = 0; i < 40000; ++i) {
        std::string number;
        // Between 1 and 9 integer digits. Nine digits reach 999999999, far past the 131072 bound,
        // so rejection at every digit count is covered.
        const int whole = 1 + static_cast<int>(rng() % 9);
        // Between 14 fraction digits and none. 0 gives a '.' with no digits after it, like '5.'.
        const int fraction = static_cast<int>(rng() % 16) - 1;  // -1: no '.'
        for (int k = 0; k < whole; ++k) number += static_cast<char>('0' + rng() % 10);
        // One number in three gets a leading zero, as in '00000002' among the slider rows.
        if (rng() % 3 == 0) number[0] = '0';
        if (fraction >= 0) number += ".";
        for (int k = 0; k < fraction; ++k) number += static_cast<char>('0' + rng() % 10);
        // What follows the number: nothing, more fields, white space, an
        // exponent (the general reader's case), or a line break with digits
        // behind it that must not be taken for more of the number.
        static constexpr const char* endings[] = {"", ",0,0:0", " ,0", "e2", "\r\n12345678901234567890"};
        const std::string ending = endings[rng() % 5];
        // The expected value comes from strtod on the number. The ending joins it only when it is
        // an exponent, so '12.5'+'e2' expects 1250. Fields, blanks and the line break are not part
        // of the number.
        const double want = std::strtod(cat(number, ending[0] == 'e' ? ending : "").c_str(), nullptr);
        const std::string rest = cat(",L|1:1,1,", number, ending);
        // The fill is the digit '9'. Any byte read past the end of the text would add digits and
        // change the value.
        guarded_bytes in(rest, '9');
        side_arrays a(14);
        extended_fields fields;
        const bool ok = read_extended_fields(a.map, a.counts, slider_kind, 0.0, in.begin(), line_end_of(in),
                                             make_delimiter_vectors(), fields);
        // The generated numbers are never negative, so acceptance depends only on the 131072
        // bound.
        ASSERT_EQ(ok, want <= 131072.0) << number;
        if (ok) {
            // Exact equality. The in-place conversion must give the correctly rounded double that
            // strtod gives, not just a close one.
            ASSERT_EQ(a.slider_at(static_cast<uint64_t>(fields.slider_index)).length, want) << number;
        }
    }
}

TEST(ExtendedFields, ReadSliderIsTheSliderRule) {
    // The fast path of the hit object lines calls read_slider directly with
    // the position after the ','; it must agree with the slider rule.
    const std::string rest = "B|100:100|200:100,2,100,0|2,0:0|1:0,0:0:0:0:";
    guarded_bytes in(rest, '7');
    side_arrays a(14);
    extended_fields fields;
    // The end is in.end() because this text contains no line break. The slider's first byte comes
    // directly after the ','.
    ASSERT_TRUE(read_slider(a.map, a.counts, in.begin(), in.end(), make_delimiter_vectors(), fields));
    // Index 2, because side_arrays starts with two sliders.
    EXPECT_EQ(fields.slider_index, 2);
    EXPECT_EQ(show(fields.hit_sample, in), "'0:0:0:0:'");
    const slider& s = a.slider_at(2);
    // Repeat count 2 means the edge sets need three entries. Only two are given, and the read
    // still succeeds.
    EXPECT_EQ(s.repeat_count, 2);
    EXPECT_EQ(s.length, 100.0);
    EXPECT_EQ(s.point_count, 2u);
    EXPECT_EQ(show(s.edge_sounds, in), "'0|2'");
    EXPECT_EQ(show(s.edge_sets, in), "'0:0|1:0'");
}

// ---- the validators on their own --------------------------------------------------

struct colon_case {
    // The text to check, with no line end.
    std::string_view text;
    // How many ':'-separated numbers may come before the rest is taken as free text. "1:2:x"
    // passes at 2 and fails at 4.
    uint32_t limit;
    // The expected result of check_colon_list.
    bool ok;
};

// Each field must be a number from -2147483647 to 2147483647, and blanks and signs are allowed
// around it. The text may end after any complete field. An empty text passes, but a lone number,
// an empty field or a trailing ':' with no field after it fails.
const colon_case colon_cases[] = {
    {"", 4, true},          {"1:2", 4, true},        {"0:0:0:0:", 4, true},    {"0:0:0:0:anything", 4, true},
    {"1:2:3:4:", 2, true},  {"1:2:x", 2, true},      {"1:2:x", 4, false},      {"1:x", 2, false},
    {"12:34", 4, true},     {"5", 4, false},         {"-5", 2, false},         {":", 4, false},
    {"1:", 4, false},       {"1: ", 2, false},       {" 1 : 2 ", 4, true},     {"+1:-2:3:4:f", 4, true},
    {"1:2:3:4", 4, true},   {"1:2:3:4:", 4, true},   {"1;2", 4, false},        {"a:b", 4, false},
    {"99999999999:1", 4, false}, {"-2147483648:0", 4, false}, {"2147483647:-2147483647", 2, true},
    {"1:2:3:4:5", 2, true},  // passes at the second ':'
    {"0:0:0:?:file", 4, false}, {"0:0:0:9:file", 4, true}, {"0:0:0:j:", 4, false}, {"0:0:0:0;", 4, false},
    {"0:0", 4, true},        {"0:a", 4, false},      {"/:0", 4, false},
};

// Each text is checked with every padding fill, so the check must stop at the size it is given.
TEST(ExtendedFields, CheckColonList) {
    for (const colon_case& c : colon_cases) {
        for (uint8_t fill : padding_fills) {
            guarded_bytes in(c.text, fill);
            EXPECT_EQ(check_colon_list({in.begin(), in.size()}, c.limit), c.ok)
                << "'" << c.text << "' limit " << c.limit;
        }
    }
}

struct edge_case {
    std::string_view text;
    // The checked entry count follows repeats: 1 checks two entries, 2 checks three, and 4 still
    // passes the sixth entry "bad".
    int64_t repeats;
    bool ok;
};

// Missing entries pass ('0:0' at repeats 5), and so do empty ones ('0:0||0:0'). Within an entry,
// '0:0:0' and '1:2:3:4:' pass while '0:0:x' and a lone '5' fail. At repeats 0 the 'junk' third
// entry is still not reached.
const edge_case edge_cases[] = {
    {"", 1, true},
    {"0:0|0:0", 1, true},
    {"0:0|0:0|junk", 1, true},
    {"0:0|0:0|junk", 2, false},
    {"0:0|0:0|junk", 0, true},
    {"0:0|x", 1, false},
    {"x", 1, false},
    {"0:0", 5, true},
    {"0:0|", 5, true},
    {"0:0||0:0", 5, true},
    {"1:2:3:4:|0:0", 1, true},
    {"1:2:3:4:|0:0|0:0|x", 2, true},
    {"1:2:3:4:|0:0|0:0|x", 3, false},
    {"0:0:0|1:1", 1, true},
    {"0:0:x|1:1", 1, false},
    {"10:20|3:4", 1, true},
    {"0:0|0:0|0:0|0:0|0:0|bad", 4, true},
    {"0:0|0:0|0:0|0:0|0:0|bad", 5, false},
    {"5", 1, false},
    {"0:/|0:0", 1, false},
    {"0:0|0:/", 1, false},
    {"0:0|0:;", 1, false},
};

// The repeats argument is int64_t, so zero can be passed directly here, unlike the slider path,
// which raises counts below 1 to 1.
TEST(ExtendedFields, CheckEdgeSets) {
    for (const edge_case& c : edge_cases) {
        for (uint8_t fill : padding_fills) {
            guarded_bytes in(c.text, fill);
            EXPECT_EQ(check_edge_sets({in.begin(), in.size()}, c.repeats), c.ok)
                << "'" << c.text << "' repeats " << c.repeats;
        }
    }
}

struct bounded_case {
    std::string_view text;
    double bound;
    // The bytes consumed, including blanks before and after the number. ' \t100 ,' consumes 6 and
    // stops at the ','.
    long consumed;  // -1: failure
    // The expected value, compared only when the parse succeeds.
    double value;
};

// -131072 passes a bound of 131072. 1e-400 underflows to 0 and is accepted, while 1e400, inf and
// nan fail. A vertical tab counts as a leading blank, and a bare '+' sign is allowed but '+-' is
// not.
const bounded_case bounded_cases[] = {
    {"100", 131072, 3, 100},
    {" \t100 ,", 131072, 6, 100},
    {"-131072", 131072, 7, -131072},
    {"131072.5", 131072, -1, 0},
    {"1e400", 2147483647, -1, 0},
    {"1e-400", 131072, 6, 0},
    {"nan", 131072, -1, 0},
    {"inf", 131072, -1, 0},
    {"+5", 131072, 2, 5},
    {"+-5", 131072, -1, 0},
    {"", 131072, -1, 0},
    {"   ", 131072, -1, 0},
    {"x", 131072, -1, 0},
    {"2147483647", 2147483647, 10, 2147483647},
    {"2147483648", 2147483647, -1, 0},
    {"\v7", 131072, 2, 7},
};

TEST(ExtendedFields, ParseBoundedDouble) {
    for (const bounded_case& c : bounded_cases) {
        for (uint8_t fill : padding_fills) {
            guarded_bytes in(c.text, fill);
            // Preset to -1. The value is compared only for rows that succeed.
            double value = -1.0;
            const uint8_t* q = parse_bounded_double(in.begin(), in.end(), value, c.bound);
            // parse_bounded_double returns its start position on failure, so "no progress" is
            // recorded as -1.
            const long consumed = q == in.begin() ? -1 : static_cast<long>(q - in.begin());
            EXPECT_EQ(consumed, c.consumed) << "'" << c.text << "'";
            if (c.consumed >= 0) {
                EXPECT_EQ(value, c.value) << "'" << c.text << "'";
            }
        }
    }
}

TEST(ExtendedFields, HoldEndStartsFromTheTimeAsRead) {
    guarded_bytes empty("");
    // An empty rest gives the start time unchanged and a null sample. This matches the "hold,
    // nothing" row, where the start time 1000 comes back as the end.
    const hold_end h = read_hold_end(empty.begin(), empty.end(), 1234.5);
    EXPECT_TRUE(h.ok);
    EXPECT_EQ(h.end_time, 1234.5);
    EXPECT_EQ(h.hit_sample.data, nullptr);
}

}  // namespace
