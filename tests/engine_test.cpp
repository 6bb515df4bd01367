// parse(): byte-order mark, preamble and format version, final rules, and the
// line and header primitives every section parser shares.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/lines.h"
#include "engine/parse.h"
#include "harness/guarded_input.h"

using quarn::test::blank_beatmap;
using quarn::test::capacities;
using quarn::test::guarded_bytes;
using quarn::test::parse_guarded;

namespace {

// Byte-by-byte reference for scan_line: (line length, offset of next line).
std::pair<size_t, size_t> reference_line(const std::string& s, size_t pos) {
    // Walks byte by byte to the first CR or LF, giving the pair (bytes before that break, offset
    // just past it) that scan_line must match.
    size_t i = pos;
    while (i < s.size() && s[i] != '\r' && s[i] != '\n') ++i;
    // With no break the line runs to the end of the input and the next offset equals the size, so
    // "abcd" from 0 gives (4, 4).
    if (i == s.size()) return {i - pos, s.size()};
    // Only CR followed by LF is taken as one two-byte break; a lone CR, a lone LF, and LF followed
    // by CR each use one byte, so "ab\n\rcd" gives (2, 3) and the CR then ends an empty line.
    const size_t next = (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? i + 2 : i + 1;
    return {i - pos, next};
}

// Header rule: '[' at byte 0, then spaces and tabs trimmed from the end, then a ']' as the last
// byte; "[]" passes, and "[ \t" trims to "[" and fails.
bool reference_header(const std::string& line) {
    if (line.empty() || line[0] != '[') return false;
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
    // Requiring two bytes stops a lone "[" from serving as both the opening and the closing
    // bracket.
    return n >= 2 && line[n - 1] == ']';
}

std::string random_text(std::mt19937& rng, size_t length) {
    // The alphabet mixes brackets, break bytes, blanks, comma, colon and a digit, so short random
    // strings often hold header lines, CRLF pairs and key-value fragments.
    static const char alphabet[] = "ab[]\r\n \t,:0";
    std::string s(length, ' ');
    // sizeof alphabet counts the terminating NUL, so subtracting one keeps the pick among the
    // eleven visible characters.
    for (auto& c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

}  // namespace

TEST(ScanLine, MatchesAByteByByteSplitterWhateverThePaddingHolds) {
    // A fixed seed makes every run test the same strings, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (size_t length = 1; length < 140; ++length) {
        for (int trial = 0; trial < 6; ++trial) {
            // Long break-free runs straddle the 32-byte blocks.
            std::string s = trial < 3 ? random_text(rng, length) : std::string(length, 'x');
            if (trial >= 3) s[rng() % length] = "\r\n"[rng() % 2];
            // Each input is repeated with padding bytes of NUL, LF and CR; the results must not
            // change, which holds only if scan_line never treats a byte at or past input.end() as
            // a break.
            for (uint8_t fill : {uint8_t{0}, uint8_t{'\n'}, uint8_t{'\r'}}) {
                guarded_bytes input(s, fill);
                // Starts advance by 1 to 5 bytes, so lines are also scanned from mid-line offsets
                // and from offsets that sit on break bytes.
                for (size_t pos = 0; pos < length; pos += 1 + rng() % 5) {
                    const auto line = quarn::scan_line(input.begin() + pos, input.end());
                    const auto [len, next] = reference_line(s, pos);
                    // ASSERT stops the test at the first mismatch, so one fault does not flood the
                    // log across thousands of starts.
                    ASSERT_EQ(static_cast<size_t>(line.end - line.begin), len) << "length " << length << " pos " << pos;
                    ASSERT_EQ(static_cast<size_t>(line.next - input.begin()), next);
                }
            }
        }
    }
}

// Fixed cases for each break kind, a lone CR at the very end, and lines of 32, 33 and 64 bytes
// whose break falls on or past a block edge or is missing.
TEST(ScanLine, BreakKinds) {
    struct Case {
        std::string text;
        size_t length, next;
    } cases[] = {
        {"ab\ncd", 2, 3}, {"ab\r\ncd", 2, 4}, {"ab\rcd", 2, 3}, {"ab\n\rcd", 2, 3}, {"abcd", 4, 4},
        {"ab\r", 2, 3},   {std::string(32, 'x') + "\n", 32, 33}, {std::string(33, 'x') + "\r\n", 33, 35},
        {std::string(64, 'x'), 64, 64},
    };
    for (const auto& c : cases) {
        // The LF padding sets a trap: a scan of "abcd" that read one byte past the end would still
        // give length 4 but report next as 5 instead of 4.
        guarded_bytes input(c.text, '\n');
        const auto line = quarn::scan_line(input.begin(), input.end());
        EXPECT_EQ(static_cast<size_t>(line.end - line.begin), c.length) << c.text;
        EXPECT_EQ(static_cast<size_t>(line.next - input.begin()), c.next) << c.text;
    }
}

// The cases follow reference_header's rule: a vertical tab between the brackets is allowed, but
// one after the ']' is not trimmed, so "[General]\x0b" is not a header.
TEST(SectionHeader, Recognition) {
    struct Case {
        const char* line;
        bool header;
    } cases[] = {
        {"[General]", true},  {"[General] \t ", true}, {"[]", true},          {"[any words here]", true},
        {" [General]", false}, {"[General] x", false}, {"[", false},         {"]", false},
        {"[General", false},  {"[ \t", false},         {"[\x0b]", true},     {"[General]\x0b", false},
    };
    for (const auto& c : cases) {
        const std::string s = c.line;
        EXPECT_EQ(quarn::is_section_header(reinterpret_cast<const uint8_t*>(s.data()), s.size()), c.header) << s;
    }
}

TEST(SkipToNextHeader, FindsOnlyHeadersAtLineStarts) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string s = random_text(rng, 1 + rng() % 120);
        // Padding the input with '[' means any read past the end would look like the start of a
        // header.
        guarded_bytes input(s, '[');
        const size_t start = rng() % s.size();
        // Reference: every '[' at or after start that begins a line and heads a header line.
        size_t expected = std::string::npos;
        for (size_t c = start; c < s.size(); ++c) {
            if (s[c] != '[') continue;
            // A '[' counts only at the starting offset itself or right after a CR or LF; any other
            // '[' lies inside a line.
            if (c != start && s[c - 1] != '\r' && s[c - 1] != '\n') continue;
            // The candidate line runs from the '[' to its own break, as reference_line measures
            // it, and must pass the header rule.
            if (reference_header(s.substr(c, reference_line(s, c).first))) {
                expected = c;
                break;
            }
        }
        const uint8_t* found = quarn::skip_to_next_header(input.begin() + start, input.end());
        // The search returns nullptr when no header follows, so the reference maps "not found" to
        // nullptr as well.
        const uint8_t* want = expected == std::string::npos ? nullptr : input.begin() + expected;
        ASSERT_EQ(found, want) << s;
    }
}

// The cases show the rule: the first occurrence of the exact, case-sensitive magic, then an
// optional sign and at least one digit, saturated to the int32 range, with trailing text ignored;
// a missing digit after that first occurrence is a failure even if a later occurrence has one.
TEST(FormatVersion, VersionLine) {
    struct Case {
        std::string line;
        bool found;
        int32_t version;
    } cases[] = {
        {"osu file format v14", true, 14},
        {"osu file format v+3", true, 3},
        {"osu file format v-2", true, -2},
        {"osu file format v" + std::string(20, '9'), true, 2147483647},
        {"osu file format v-" + std::string(20, '9'), true, -2147483647 - 1},
        {"osu file format v2147483648", true, 2147483647},
        {"osu file format v-2147483648", true, -2147483647 - 1},
        {"osu file format v7abc", true, 7},
        {"junk before osu file format v9", true, 9},
        {"osu file format v 14", false, 0},
        {"osu file format v", false, 0},
        {"osu file format v-", false, 0},
        {"osu file format vx osu file format v3", false, 0},  // only the first occurrence counts
        {"osu file format", false, 0},
        {"OSU FILE FORMAT V14", false, 0},
    };
    for (const auto& c : cases) {
        // The version is compared only when the call reports success, so its value after a failure
        // is not fixed by this test.
        int32_t version = 0;
        const bool found = quarn::read_format_version(reinterpret_cast<const uint8_t*>(c.line.data()),
                                                      c.line.size(), version);
        EXPECT_EQ(found, c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(version, c.version) << c.line;
        }
    }
}

// Version lines are read only before the first header, the last one read wins, a complete
// byte-order mark is skipped, and a line whose first non-blank bytes are "//" is a comment; in
// every other case the caller's 99 stays.
TEST(Preamble, WhichLinesCarryTheVersion) {
    struct Case {
        std::string input;
        int32_t version;  // the caller's value is 99
    } cases[] = {
        {"osu file format v14\n[General]\n", 14},
        {"\xEF\xBB\xBFosu file format v12\n", 12},
        {"\xEF\xBBosu file format v12\n", 12},  // an incomplete mark is read as text; the search finds the magic
        {"\r\n\n  osu file format v6\r\n", 6},
        {"osu file format v3\nosu file format v9\n[Events]\n", 9},  // the later line wins
        {"// osu file format v3\n", 99},
        {"  \t// osu file format v3\n", 99},
        {"[General]\nosu file format v3\n", 99},  // after the first header nothing is a version line
        {"osu file format v3 [General]\n", 3},
        {"\n\n\n", 99},
        {"\xEF\xBB\xBF", 99},
    };
    for (const auto& c : cases) {
        beatmap initial = blank_beatmap();
        // 99 is the sentinel: any case that expects 99 proves that no line was taken as the
        // version.
        initial.format_version = 99;
        const auto r = parse_guarded(c.input, QUARN_PARSE_ALL, initial);
        EXPECT_EQ(r.map.format_version, c.version) << c.input;
    }
}

TEST(Finalisation, EmptyInputStillAppliesTheFinalRules) {
    beatmap initial = blank_beatmap();
    initial.format_version = 7;
    initial.overall_difficulty = 6.5;
    initial.approach_rate = 1.0;
    initial.circle_size = 12.0;
    initial.fast_path_count = 5;
    // None of the three inputs has a header: an empty input, a lone byte-order mark, and a version
    // line followed by plain text.
    for (const char* input : {"", "\xEF\xBB\xBF", "osu file format v3\nno headers here\n"}) {
        const auto r = parse_guarded(input, QUARN_PARSE_ALL, initial);
        // The final rules run anyway: approach_rate takes overall_difficulty's 6.5 in place of the
        // caller's 1.0, and circle size 12 is brought down to 10.
        EXPECT_EQ(r.map.approach_rate, 6.5);
        EXPECT_EQ(r.map.circle_size, 10.0);
        EXPECT_EQ(r.map.fast_path_count, 5u) << "counters are added to, never reset";
        // QUARN_PARSE_ALL includes the editor bit, no VelocityPresets line was read and the
        // default capacity leaves room, so the three defaults are written.
        EXPECT_EQ(r.map.velocity_presets.count, 3u);
        EXPECT_EQ(r.velocity_presets, (std::vector<double>{0.75, 1.0, 1.5}));
        for (uint64_t count : {r.map.breaks.count, r.map.combo_colours.count, r.map.timing_points.count,
                               r.map.hit_objects.count, r.map.sliders.count, r.map.slider_segments.count,
                               r.map.control_points.count})
            EXPECT_EQ(count, 0u);
    }
    // Only the empty input is checked here, because the third input carries its own version 3.
    EXPECT_EQ(parse_guarded("", QUARN_PARSE_ALL, initial).map.format_version, 7);
}

TEST(Finalisation, CircleSizeClampDependsOnMode) {
    struct Case {
        int32_t mode;
        double in, out;
    } cases[] = {{3, 0.5, 1.0}, {3, 20.0, 18.0}, {3, 12.0, 12.0}, {0, 12.0, 10.0}, {0, -1.0, 0.0},
                 {1, 4.0, 4.0}, {2, -0.0, -0.0}};
    for (const auto& c : cases) {
        beatmap initial = blank_beatmap();
        initial.mode = c.mode;
        initial.circle_size = c.in;
        const auto r = parse_guarded("", 0, initial);
        EXPECT_EQ(r.map.circle_size, c.out) << c.mode << " " << c.in;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked on its own; mode 2
        // must hand back the negative zero unchanged.
        EXPECT_EQ(std::signbit(r.map.circle_size), std::signbit(c.out));
    }
    // NaN must pass through the clamp as NaN; isnan is used because NaN never compares equal to
    // itself.
    beatmap nan_size = blank_beatmap();
    nan_size.circle_size = std::nan("");
    EXPECT_TRUE(std::isnan(parse_guarded("", 0, nan_size).map.circle_size));
}

// The defaults need both the editor bit and room for three values: capacity 3 receives them,
// capacity 2 and a run without the editor bit get none.
TEST(Finalisation, DefaultVelocityPresetsNeedTheEditorBitAndRoom) {
    capacities two;
    two.velocity_presets = 2;
    capacities three;
    three.velocity_presets = 3;
    EXPECT_EQ(parse_guarded("", QUARN_PARSE_EDITOR, blank_beatmap(), three).velocity_presets,
              (std::vector<double>{0.75, 1.0, 1.5}));
    EXPECT_EQ(parse_guarded("", QUARN_PARSE_EDITOR, blank_beatmap(), two).map.velocity_presets.count, 0u);
    EXPECT_EQ(parse_guarded("", QUARN_PARSE_ALL & ~QUARN_PARSE_EDITOR, blank_beatmap(), three).map.velocity_presets.count,
              0u);
}

// A file with only a version line adds nothing, so the counters must still hold the caller's 10,
// 20 and 30 rather than be reset to zero.
TEST(Finalisation, CountsHoldOnlyThisCallsElementsWhileCountersAccumulate) {
    beatmap initial = blank_beatmap();
    initial.invalid_line_count = 10;
    initial.ignored_event_line_count = 20;
    initial.general_path_count = 30;
    const auto r = parse_guarded("osu file format v14\n", QUARN_PARSE_ALL, initial);
    EXPECT_EQ(r.map.invalid_line_count, 10u);
    EXPECT_EQ(r.map.ignored_event_line_count, 20u);
    EXPECT_EQ(r.map.general_path_count, 30u);
}

TEST(HostileInput, NeverCrashesOrReadsOutsideTheContract) {
    std::mt19937 rng(99);
    std::vector<std::string> inputs = {
        std::string(1 << 20, 'a'),                         // a 1 MB line
        std::string(5000, '['),                            // only brackets
        std::string(4096, '\0'),                           // NUL bytes
        std::string("[General]\n") + std::string(3000, ']'),
        "[HitObjects]\n[TimingPoints]\n[Events]\n[Colours]\n[Editor]\n[Metadata]\n[Difficulty]\n[General]",
    };
    for (int i = 0; i < 40; ++i) {
        // Lengths range from 0 to 2999 bytes and every byte is random, so break bytes, brackets
        // and NULs fall anywhere.
        std::string s(rng() % 3000, '\0');
        for (auto& c : s) c = static_cast<char>(rng());
        inputs.push_back(s);
    }
    for (const auto& s : inputs)
        for (uint32_t flags : {0u, QUARN_PARSE_ALL, QUARN_PARSE_ALL | QUARN_PARSE_UNKNOWN_SECTIONS}) {
            const auto r = parse_guarded(s, flags);
            // The only check made here is that the break count stays within the default capacity;
            // out-of-range reads and writes are left to the guarded harness.
            EXPECT_LE(r.map.breaks.count, capacities{}.breaks);
        }
}

// The section walk, observed through "Mode" of "[General]" and the breaks and
// colours of "[Events]" and "[Colours]".
TEST(Dispatch, RequestedSectionsSkippingAndTheEarlyStop) {
    // Each case reports the last Mode read from "[General]" and the numbers of breaks and combo
    // colours, which between them show which sections were parsed.
    constexpr uint32_t general = QUARN_PARSE_GENERAL;
    constexpr uint32_t unknown = QUARN_PARSE_UNKNOWN_SECTIONS;
    struct Case {
        const char* name;
        std::string input;
        uint32_t flags;
        int32_t mode;
        uint64_t breaks, colours;
    } cases[] = {
        {"a later [General] is parsed again", "[General]\nMode: 1\n[General]\nMode: 2\n", general, 2, 0, 0},
        {"early stop at the first skipped header", "[General]\nMode: 1\n[Editor]\n[General]\nMode: 2\n", general, 1,
         0, 0},
        {"unknown header stops once nothing is pending", "[General]\nMode: 1\n[Foo]\n[General]\nMode: 2\n", general,
         1, 0, 0},
        {"unknown header is skipped with its bit set", "[General]\nMode: 1\n[Foo]\nMode: 3\n[General]\nMode: 2\n",
         general | unknown, 2, 0, 0},
        {"trailing blanks make a header unknown but still end the section",
         "[General]\nMode: 1\n[General]  \nMode: 3\n", general, 1, 0, 0},
        {"other letter case is unknown", "[general]\nMode: 1\n", general, 0, 0, 0},
        {"an unrequested section between two requested ones is skipped",
         "[General]\nMode: 1\n[Events]\n2,100,200\n[Colours]\nCombo1: 1,2,3\n", general | QUARN_PARSE_COLOURS, 1, 0,
         1},
        {"a requested section that occurs twice appends", "[Events]\n2,1,2\n[Colours]\n[Events]\n2,3,4\n",
         QUARN_PARSE_EVENTS | QUARN_PARSE_COLOURS, 0, 2, 0},
        {"the early stop comes at the next skipped header, even between repeats",
         "[Events]\n2,1,2\n[Colours]\n[Events]\n2,3,4\n", QUARN_PARSE_EVENTS, 0, 1, 0},
        {"flags 0 stop at the first header", "[General]\nMode: 1\n", 0, 0, 0, 0},
        {"a '[' that does not start a header line does not end a skipped section",
         "[Events]\n x [General]\n[General\n[General]x\n[General]\nMode: 2\n", general, 2, 0, 0},
        {"a header as the very last line", "[Events]\n2,1,2\n[General]", general | QUARN_PARSE_EVENTS, 0, 1, 0},
        {"CR and CRLF breaks", "[General]\r\nMode: 1\r[Events]\r\n2,5,6\r", general | QUARN_PARSE_EVENTS, 1, 1, 0},
    };
    // The case name goes with each expectation, so a failing row can be told apart from the
    // others.
    for (const auto& c : cases) {
        const auto r = parse_guarded(c.input, c.flags);
        EXPECT_EQ(r.map.mode, c.mode) << c.name;
        EXPECT_EQ(r.map.breaks.count, c.breaks) << c.name;
        EXPECT_EQ(r.map.combo_colours.count, c.colours) << c.name;
    }
}
