// quarn_check: one small file per finding code with every finding it must
// give, and the promise that ties the check to the parser: over the seed
// corpus and the generated inputs, the lines the check calls rejected are
// exactly the lines parse() rejects. Every input is placed before a guard
// page, so a read past its padding faults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/parse.h"
#include "fuzz_case.h"
#include "generated_inputs.h"
#include "harness/guarded_input.h"
#include "quarn_analysis.h"
#include "quarn_engine.hpp"

namespace {

using quarn::test::guarded_bytes;

struct check_run {
    std::vector<quarn_finding> findings;
    std::string input;

    std::string text(const quarn_finding& f) const { return input.substr(f.text_offset, f.text_length); }
};

// Asks for the count first, then for every finding.
check_run run_check(std::string_view input, uint32_t flags = QUARN_PARSE_ALL, int32_t version = 14,
                    uint8_t padding_fill = 0) {
    guarded_bytes placed(input);
    placed.fill_padding(padding_fill);
    const uint64_t work_size = quarn_check_work_size(placed.begin(), placed.size());
    std::vector<uint64_t> work(work_size / 8 + 1);
    const uint64_t total =
        quarn_check(placed.begin(), placed.size(), flags, version, work.data(), work_size, nullptr, 0);
    EXPECT_NE(total, QUARN_CHECK_NEEDS_WORK);
    check_run run{std::vector<quarn_finding>(total), std::string(input)};
    EXPECT_EQ(quarn_check(placed.begin(), placed.size(), flags, version, work.data(), work_size,
                          run.findings.data(), total),
              total);
    return run;
}

// ---- one file per code ------------------------------------------------------------

struct expected_finding {
    uint32_t code;
    uint64_t line;
    uint32_t severity;
    const char* message_part = "";  // must occur in the message
};

struct check_case {
    const char* name;
    std::string input;
    uint32_t flags;
    int32_t version;
    std::vector<expected_finding> expected;  // every finding, in order
};

constexpr uint32_t E = QUARN_CHECK_ERROR, W = QUARN_CHECK_WARNING, I = QUARN_CHECK_INFO;
constexpr uint32_t ALL = QUARN_PARSE_ALL, GENERAL = QUARN_PARSE_GENERAL, EVENTS = QUARN_PARSE_EVENTS,
                   HITS = QUARN_PARSE_HIT_OBJECTS, TIMING = QUARN_PARSE_TIMING_POINTS,
                   UNKNOWN = QUARN_PARSE_UNKNOWN_SECTIONS;

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string repeated(std::string_view part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += part;
    return s;
}

// Every section present, so that no missing-section finding stands in the way.
const std::string complete_head =
    "osu file format v14\n[General]\n[Editor]\n[Metadata]\n[Difficulty]\n[Events]\n[TimingPoints]\n[Colours]\n";

const std::vector<check_case>& check_cases() {
    static const std::vector<check_case> cases = {
        // Inputs that are no beatmap.
        {"empty", "", ALL, 14, {{QUARN_CHECK_EMPTY_INPUT, 0, E}}},
        {"mark_and_white_space", "\xEF\xBB\xBF \r\n\t\n", ALL, 14, {{QUARN_CHECK_EMPTY_INPUT, 0, E, "white space"}}},
        {"png", bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}) + "IHDR", ALL, 14,
         {{QUARN_CHECK_BINARY_INPUT, 1, E, "PNG image"}}},
        {"zip", std::string("PK\x03\x04", 4) + "osu file format v14\n[General]\n", ALL, 14,
         {{QUARN_CHECK_BINARY_INPUT, 1, E, "ZIP archive"}}},
        {"utf16_mark", bytes({0xFF, 0xFE, 'o', 0, 's', 0, 'u', 0}), ALL, 14,
         {{QUARN_CHECK_UTF16_INPUT, 1, E, "UTF-16 byte-order mark"}}},
        {"utf16_without_mark", bytes({'o', 0, 's', 0, 'u', 0, ' ', 0, 'f', 0, '\n', 0, '[', 0}), ALL, 14,
         {{QUARN_CHECK_UTF16_INPUT, 1, E, "every other byte zero"}}},
        {"nul_bytes", complete_head + "[HitObjects]\n" + std::string("1,2,3,1,0\0\0\n", 12), ALL, 14,
         {{QUARN_CHECK_BINARY_INPUT, 0, E, "2 NUL bytes, the first on line 10"},
          {QUARN_CHECK_REJECTED_LINE, 10, E}}},
        {"no_header", "osu file format v14\nTitle:x\n", ALL, 14,
         {{QUARN_CHECK_NO_SECTION_HEADER, 0, E}}},

        // The version line.
        {"no_version", "[General]\nMode:1\n", GENERAL, 14,
         {{QUARN_CHECK_NO_VERSION_LINE, 0, W, "default version 14 applies"}}},
        {"no_version_old_default", "[General]\nMode:1\n", GENERAL, 4,
         {{QUARN_CHECK_NO_VERSION_LINE, 0, W, "default version 4"},
          {QUARN_CHECK_TIME_SHIFT, 0, I, "default format version 4 is below 5"}}},
        {"version_after_header", "[General]\nosu file format v14\n", GENERAL, 14,
         {{QUARN_CHECK_NO_VERSION_LINE, 0, W, "version line on line 2 is after the first header"}}},
        {"version_without_number", "osu file format v 14\n[General]\n", GENERAL, 14,
         {{QUARN_CHECK_NO_VERSION_LINE, 1, W, "no number right after 'v'"}}},
        {"version_not_first", "// made by hand\nosu file format v14\n[General]\n", GENERAL, 14,
         {{QUARN_CHECK_VERSION_NOT_FIRST, 2, W, "line 1 comes before it"}}},
        {"repeated_version", "osu file format v3\r\nosu file format v14\r\nosu file format v12\r\n[General]\r\n",
         GENERAL, 14,
         {{QUARN_CHECK_REPEATED_VERSION_LINE, 2, W, "the last, on line 3, counts"}}},
        {"text_before_header", "osu file format v14\nTitle:x\n\nArtist:y\n[General]\n", GENERAL, 14,
         {{QUARN_CHECK_TEXT_BEFORE_FIRST_HEADER, 2, W, "(2 lines)"}}},
        {"time_shift", "osu file format v4\n[General]\nPreviewTime:100\n", GENERAL, 14,
         {{QUARN_CHECK_TIME_SHIFT, 1, I, "format version 4 is below 5"}}},
        {"no_time_shift_for_untimed_sections", "osu file format v4\n[Metadata]\n", QUARN_PARSE_METADATA, 14, {}},

        // Header lines.
        {"trailing_blanks", "osu file format v14\n[HitObjects] \t\n1,2,3,1,0\n", HITS, 14,
         {{QUARN_CHECK_MISSING_SECTION, 0, I, "no [HitObjects] section"},
          {QUARN_CHECK_UNKNOWN_SECTION, 2, E, "[HitObjects] written with trailing blanks; its lines are skipped"}}},
        {"letter_case", "osu file format v14\n[hitobjects]\n1,2,3,1,0\n", HITS, 14,
         {{QUARN_CHECK_MISSING_SECTION, 0, I},
          {QUARN_CHECK_UNKNOWN_SECTION, 2, E, "[HitObjects] written in other letter case"}}},
        {"inner_blanks_unrequested", "osu file format v14\n[ Hit objects ]\n[General]\n", GENERAL, 14,
         {{QUARN_CHECK_UNKNOWN_SECTION, 2, W,
           "[HitObjects] written with blanks inside the brackets and in other letter case"}}},
        {"unknown_name", "osu file format v14\n[Storyboard]\nx\n[HitObjects]\n", HITS, 14,
         {{QUARN_CHECK_UNKNOWN_SECTION, 2, W, "unknown section; its lines are skipped"}}},
        {"unknown_ends_walk", "osu file format v14\n[General]\n[Foo]\n[General]\nMode:9\n", GENERAL, 14,
         {{QUARN_CHECK_UNKNOWN_SECTION, 3, W, "the walk ends here"},
          {QUARN_CHECK_SECTION_NOT_READ, 4, W, "the walk ended on line 3"}}},
        {"unknown_skipped_with_flag", "osu file format v14\n[General]\n[Foo]\n[General]\nMode:9\n", GENERAL | UNKNOWN,
         14,
         {{QUARN_CHECK_UNKNOWN_SECTION, 3, W, "its lines are skipped"},
          {QUARN_CHECK_DUPLICATE_SECTION, 4, W, "(first on line 2): its lines are read"},
          {QUARN_CHECK_REJECTED_LINE, 5, E, "the value of Mode"}}},
        {"indented_header", "osu file format v14\n[Events]\n [HitObjects]\n1,2,3,1,0\n", HITS, 14,
         {{QUARN_CHECK_MISSING_SECTION, 0, I},
          {QUARN_CHECK_NOT_A_HEADER, 3, E, "blanks before the '[' of [HitObjects]"}}},
        {"indented_header_unrequested", "osu file format v14\n[Events]\n [HitObjects]\n1,2,3,1,0\n", EVENTS, 14,
         {{QUARN_CHECK_IGNORED_EVENT_LINES, 2, I, "1 line of [Events] is not read"},
          {QUARN_CHECK_NOT_A_HEADER, 3, W, "blanks before"}}},
        {"text_after_header", complete_head + "[HitObjects] // objects\n1,2,3,1,0\n", ALL, 14,
         {{QUARN_CHECK_MISSING_SECTION, 0, I},
          {QUARN_CHECK_NOT_A_HEADER, 9, E, "text after the ']' of [HitObjects]"},
          {QUARN_CHECK_REJECTED_LINE, 9, E, "no valid colour"},
          {QUARN_CHECK_REJECTED_LINE, 10, E, "no valid colour"}}},
        {"duplicate", "osu file format v14\n[TimingPoints]\n0,500\n[TimingPoints]\n100,500\n", TIMING, 14,
         {{QUARN_CHECK_DUPLICATE_SECTION, 4, W, "[TimingPoints] again (first on line 2)"}}},
        {"duplicate_unrequested", "osu file format v14\n[Colours]\n[Colours]\n[General]\n", GENERAL, 14,
         {{QUARN_CHECK_DUPLICATE_SECTION, 3, W}}},

        // Lines.
        {"rejected_key_values",
         "osu file format v14\n[General]\nMode: 9\n[Editor]\nBeatDivisor:x\n[Metadata]\nBeatmapID : 1 2\n"
         "[Difficulty]\nApproachRate:\n",
         GENERAL | QUARN_PARSE_EDITOR | QUARN_PARSE_METADATA | QUARN_PARSE_DIFFICULTY, 14,
         {{QUARN_CHECK_REJECTED_LINE, 3, E, "the value of Mode"},
          {QUARN_CHECK_REJECTED_LINE, 5, E, "the value of BeatDivisor"},
          {QUARN_CHECK_REJECTED_LINE, 7, E, "the value of BeatmapID"},
          {QUARN_CHECK_REJECTED_LINE, 9, E, "the value of ApproachRate"}}},
        {"rejected_event_timing_colour",
         "osu file format v14\n[Events]\n2,100\n[TimingPoints]\n1000\n[Colours]\nCombo1 : 1,2\n",
         EVENTS | TIMING | QUARN_PARSE_COLOURS, 14,
         {{QUARN_CHECK_REJECTED_LINE, 3, E, "a break needs two times"},
          {QUARN_CHECK_REJECTED_LINE, 5, E, "no valid timing point"},
          {QUARN_CHECK_REJECTED_LINE, 7, E, "no valid colour"}}},
        {"rejected_hit_objects",
         "osu file format v14\n[HitObjects]\n"
         "1,2,x,1,0\n"                  // leading fields
         "1,2,3,4,0\n"                  // new combo bit only: no kind
         "1,2,3,1,0,1:2:x\n"            // circle sample
         "1,2,3,2,0,Q|1:1,1,10\n"       // slider curve letter
         "256,192,3,8,0\n"              // spinner without end time
         "64,192,1000,128,0,1500;0\n"   // hold end
         "1,2,3,1,0\n",                 // accepted
         HITS, 14,
         {{QUARN_CHECK_REJECTED_LINE, 3, E, "x, y, time, type or hitSound"},
          {QUARN_CHECK_REJECTED_LINE, 4, E, "type 4 has no kind"},
          {QUARN_CHECK_REJECTED_LINE, 5, E, "the circle's hit sample"},
          {QUARN_CHECK_REJECTED_LINE, 6, E, "the slider's path"},
          {QUARN_CHECK_REJECTED_LINE, 7, E, "the spinner's end time"},
          {QUARN_CHECK_REJECTED_LINE, 8, E, "the hold's end time"}}},
        // Segments depend on the version: a curve letter inside the path is
        // legal from version 128 on, and rejects the line below it.
        {"version_dependent_line", "osu file format v127\n[HitObjects]\n0,0,1,2,0,B|1:1|P|2:2,1,10\n", HITS, 14,
         {{QUARN_CHECK_REJECTED_LINE, 3, E, "the slider's path"}}},
        {"version_dependent_line_accepted", "[HitObjects]\n0,0,1,2,0,B|1:1|P|2:2,1,10\n", HITS, 128,
         {{QUARN_CHECK_NO_VERSION_LINE, 0, W, "default version 128"}}},
        // A list of more presets than any fixed capacity: the check has room.
        {"many_velocity_presets", "osu file format v14\n[Editor]\nVelocityPresets: " + repeated("1.5,", 5000) + "2\n",
         QUARN_PARSE_EDITOR, 14, {}},
        {"ignored_event_lines",
         "osu file format v14\n[Events]\n0,0,\"bg.jpg\"\nSprite,Foreground,Centre,\"a.png\",0,0\n"
         " F,0,0,100,1\n_M,0,0,1,1\n",
         EVENTS, 14,
         {{QUARN_CHECK_IGNORED_EVENT_LINES, 2, I, "3 lines of [Events] are not read"}}},
        {"long_line", "osu file format v14\n[General]\n" + std::string(70000, 'a') + "\nMode:1\n", GENERAL, 14,
         {{QUARN_CHECK_LONG_LINE, 3, W, "1 line over 64 KiB; the longest, line 3, has 70000 bytes"}}},
    };
    return cases;
}

class CheckCase : public ::testing::TestWithParam<check_case> {};

TEST_P(CheckCase, GivesExactlyTheExpectedFindings) {
    const check_case& c = GetParam();
    const check_run run = run_check(c.input, c.flags, c.version);
    std::string got;
    for (const quarn_finding& f : run.findings)
        got += "  " + std::to_string(f.line) + " " + quarn_check_code_name(f.code) + " " +
               quarn_check_severity_name(f.severity) + ": " + f.message + "\n";
    ASSERT_EQ(run.findings.size(), c.expected.size()) << got;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const expected_finding& e = c.expected[i];
        const quarn_finding& f = run.findings[i];
        EXPECT_EQ(quarn_check_code_name(f.code), std::string(quarn_check_code_name(e.code))) << got;
        EXPECT_EQ(f.line, e.line) << got;
        EXPECT_EQ(f.severity, e.severity) << got;
        EXPECT_NE(std::string(f.message).find(e.message_part), std::string::npos) << got;
    }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckCase, ::testing::ValuesIn(check_cases()),
                         [](const ::testing::TestParamInfo<check_case>& info) { return info.param.name; });

TEST(Check, EveryCodeHasACase) {
    std::set<uint32_t> covered;
    for (const check_case& c : check_cases())
        for (const expected_finding& e : c.expected) covered.insert(e.code);
    for (uint32_t code = QUARN_CHECK_EMPTY_INPUT; code <= QUARN_CHECK_LONG_LINE; ++code)
        EXPECT_TRUE(covered.count(code)) << quarn_check_code_name(code);
}

// What a finding says besides its code: where the line is, its section, its
// text (cut when long) and how many lines a summary stands for.
TEST(Check, FindingsLocateTheirLine) {
    const std::string long_value(300, '9');
    const std::string input = "\xEF\xBB\xBFosu file format v14\r\n[TimingPoints]\r\n\r\n" + long_value + "\r\n" +
                              "[HitObjects]\r1,2,x,1,0";
    const check_run run = run_check(input, TIMING | HITS);
    ASSERT_EQ(run.findings.size(), 2u);
    const quarn_finding& first = run.findings[0];
    EXPECT_EQ(first.line, 4u);
    EXPECT_EQ(first.section, 6u);
    EXPECT_EQ(first.offset, input.find(long_value));
    EXPECT_EQ(run.text(first), long_value.substr(0, QUARN_CHECK_TEXT_MAX));
    EXPECT_EQ(first.text_cut, 1u);
    EXPECT_EQ(first.count, 1u);
    const quarn_finding& second = run.findings[1];
    EXPECT_EQ(second.line, 6u);  // a lone CR ends a line too
    EXPECT_EQ(second.section, 8u);
    EXPECT_EQ(run.text(second), "1,2,x,1,0");
    EXPECT_EQ(second.text_cut, 0u);
}

TEST(Check, StorageAndWorkContract) {
    const std::string input = "osu file format v14\n[HitObjects]\n1,2,x,1,0\n1,2,y,1,0\n1,2,z,1,0\n";
    guarded_bytes placed(input);
    const uint64_t work_size = quarn_check_work_size(placed.begin(), placed.size());
    std::vector<uint8_t> work(work_size + 1);
    // Too little work storage: nothing is written.
    quarn_finding findings[3];
    std::memset(findings, 0x5A, sizeof findings);
    EXPECT_EQ(quarn_check(placed.begin(), placed.size(), HITS, 14, work.data(), work_size - 1, findings, 3),
              QUARN_CHECK_NEEDS_WORK);
    EXPECT_EQ(quarn_check(placed.begin(), placed.size(), HITS, 14, nullptr, 0, findings, 3), QUARN_CHECK_NEEDS_WORK);
    EXPECT_EQ(static_cast<uint8_t>(findings[0].message[0]), 0x5A);
    // A capacity below the total: the first findings, and the total; an area
    // that is not aligned serves as well.
    EXPECT_EQ(quarn_check(placed.begin(), placed.size(), HITS, 14, work.data() + 1, work_size, findings, 2), 3u);
    EXPECT_EQ(findings[0].line, 3u);
    EXPECT_EQ(findings[1].line, 4u);
    EXPECT_EQ(static_cast<uint8_t>(findings[2].message[0]), 0x5A);
}

TEST(Check, CodeAndSeverityNames) {
    std::set<std::string> names;
    for (uint32_t code = QUARN_CHECK_EMPTY_INPUT; code <= QUARN_CHECK_LONG_LINE; ++code) {
        const char* name = quarn_check_code_name(code);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_STREQ(quarn_check_code_name(QUARN_CHECK_UNKNOWN_SECTION), "unknown-section");
    EXPECT_STREQ(quarn_check_code_name(QUARN_CHECK_REJECTED_LINE), "rejected-line");
    EXPECT_EQ(quarn_check_code_name(0), nullptr);
    EXPECT_EQ(quarn_check_code_name(QUARN_CHECK_LONG_LINE + 1), nullptr);
    EXPECT_STREQ(quarn_check_severity_name(QUARN_CHECK_ERROR), "error");
    EXPECT_STREQ(quarn_check_severity_name(QUARN_CHECK_WARNING), "warning");
    EXPECT_STREQ(quarn_check_severity_name(QUARN_CHECK_INFO), "info");
    EXPECT_EQ(quarn_check_severity_name(3), nullptr);
}

// The C++ companion: every finding, also past the first call's room, with
// names and texts copied out of the input.
TEST(CheckCompanion, ReturnsEveryFinding) {
    std::string text = "osu file format v14\n[hitobjects]\n[HitObjects]\n";
    for (int i = 0; i < 100; ++i) text += "1,2,3,1,0,x" + std::to_string(i) + "\n";
    const std::vector<quarn_engine::finding> findings =
        quarn_engine::check(quarn_engine::padded_input(text), QUARN_PARSE_HIT_OBJECTS);
    ASSERT_EQ(findings.size(), 101u);
    EXPECT_EQ(findings[0].code_name, "unknown-section");
    EXPECT_EQ(findings[0].severity_name, "error");
    EXPECT_EQ(findings[0].line, 2u);
    EXPECT_EQ(findings[0].section, 9u);
    EXPECT_EQ(findings[0].text, "[hitobjects]");
    EXPECT_NE(findings[0].message.find("[HitObjects] written in other letter case"), std::string::npos);
    for (size_t i = 1; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].code, static_cast<uint32_t>(QUARN_CHECK_REJECTED_LINE));
        EXPECT_EQ(findings[i].line, i + 3);
        EXPECT_EQ(findings[i].text, "1,2,3,1,0,x" + std::to_string(i - 1));
    }
}

// ---- the check and parse() agree on every line ---------------------------------------

// invalid_line_count of parse() over the first `length` bytes, with arrays
// that no line can overflow.
class counting_parser {
public:
    explicit counting_parser(std::string_view text) {
        const auto room = quarn_engine::safe_capacities(
            {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, QUARN_PARSE_ALL);
        breaks_.resize(room.breaks + 1);
        colours_.resize(room.combo_colours + 1);
        timing_.resize(room.timing_points + 1);
        objects_.resize(room.hit_objects + 1);
        sliders_.resize(room.sliders + 1);
        segments_.resize(room.slider_segments + 1);
        points_.resize(room.control_points + 1);
        presets_.resize(room.velocity_presets + 1);
        buffer_.assign(text.begin(), text.end());
        buffer_.resize(text.size() + QUARN_PADDING, 0);
    }

    uint32_t rejected(uint64_t length, uint32_t flags, int32_t version) {
        beatmap m{};
        m.format_version = version;
        m.breaks = {breaks_.data(), breaks_.size()};
        m.combo_colours = {colours_.data(), colours_.size()};
        m.timing_points = {timing_.data(), timing_.size()};
        m.hit_objects = {objects_.data(), objects_.size()};
        m.sliders = {sliders_.data(), sliders_.size()};
        m.slider_segments = {segments_.data(), segments_.size()};
        m.control_points = {points_.data(), points_.size()};
        m.velocity_presets = {presets_.data(), presets_.size()};
        // The prefix is followed by zeros, as the input contract wants.
        std::vector<uint8_t> prefix(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
        prefix.resize(length + QUARN_PADDING, 0);
        quarn::parse(prefix.data(), length, &m, flags);
        return m.invalid_line_count;
    }

private:
    std::vector<break_period> breaks_;
    std::vector<uint32_t> colours_;
    std::vector<timing_point> timing_;
    std::vector<hit_object> objects_;
    std::vector<slider> sliders_;
    std::vector<slider_segment> segments_;
    std::vector<control_point> points_;
    std::vector<double> presets_;
    std::vector<uint8_t> buffer_;
};

// The end of the line that starts at `offset` (its first CR or LF).
uint64_t line_end(std::string_view text, uint64_t offset) {
    const size_t brk = text.find_first_of("\r\n", offset);
    return brk == std::string_view::npos ? text.size() : brk;
}

// parse() reads the lines of a file in order and a line's verdict depends
// only on what comes before it, so the count over the prefix that ends with
// a line tells whether that line, or an earlier one, is rejected. With R the
// lines the check rejects, the count must equal the number of lines of R
// before each line of R, and again just after it, and in all over the whole
// input: both counts grow by one exactly at the lines of R, and nowhere else.
void expect_same_rejected_lines(const std::string& name, std::string_view text, uint32_t flags, int32_t version) {
    const check_run run = run_check(text, flags, version);
    counting_parser parser(text);
    uint32_t seen = 0;
    for (const quarn_finding& f : run.findings) {
        if (f.code != QUARN_CHECK_REJECTED_LINE) continue;
        ASSERT_EQ(parser.rejected(f.offset, flags, version), seen)
            << name << ": parse() rejects a line before line " << f.line << " that the check does not report";
        ASSERT_EQ(parser.rejected(line_end(text, f.offset), flags, version), ++seen)
            << name << ": parse() accepts line " << f.line << ", which the check calls rejected";
    }
    ASSERT_EQ(parser.rejected(text.size(), flags, version), seen)
        << name << ": parse() rejects a line after the last one the check reports";
}

// Each seed (and generated input) with its own settings; with every section
// asked for, with and without skipping unknown headers, at versions on both
// sides of the thresholds; and with a few sections, where the walk ends early.
void expect_agreement(const std::string& name, const std::string& bytes) {
    const auto c = quarn::fuzz::decode_fuzz_case(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::string_view text(reinterpret_cast<const char*>(c.text), c.text_length);
    expect_same_rejected_lines(name, text, c.flags, c.format_version);
    expect_same_rejected_lines(name, text, QUARN_PARSE_ALL | QUARN_PARSE_UNKNOWN_SECTIONS, 4);
    expect_same_rejected_lines(name, text, QUARN_PARSE_ALL, 128);
    expect_same_rejected_lines(name, text, QUARN_PARSE_GENERAL | QUARN_PARSE_EDITOR, 14);
    expect_same_rejected_lines(name, text, QUARN_PARSE_TIMING_POINTS | QUARN_PARSE_HIT_OBJECTS, 5);
    // Twice in a row: every section occurs again, after the walk's end when
    // a few are asked for, and read again when unknown headers are skipped.
    const std::string twice = std::string(text) + "\n" + std::string(text);
    expect_same_rejected_lines(name + " twice", twice, QUARN_PARSE_GENERAL | QUARN_PARSE_HIT_OBJECTS, 14);
    expect_same_rejected_lines(name + " twice", twice, c.flags | QUARN_PARSE_UNKNOWN_SECTIONS, c.format_version);
}

TEST(CheckAgreesWithParse, OnTheSeedCorpus) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUARN_SEED_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expect_agreement(entry.path().filename().string(), bytes);
        if (HasFatalFailure()) return;
        ++files;
    }
    EXPECT_GT(files, 100u);
}

TEST(CheckAgreesWithParse, OnGeneratedInputs) {
    for (const auto& input : quarn::fuzz::generated_inputs()) {
        expect_agreement(input.name, input.bytes);
        if (HasFatalFailure()) return;
    }
}

// The padding's content never changes a finding.
TEST(Check, PaddingDoesNotMatter) {
    for (const check_case& c : check_cases()) {
        const check_run zeros = run_check(c.input, c.flags, c.version, 0x00);
        const check_run ones = run_check(c.input, c.flags, c.version, 0xFF);
        ASSERT_EQ(zeros.findings.size(), ones.findings.size()) << c.name;
        for (size_t i = 0; i < zeros.findings.size(); ++i)
            EXPECT_EQ(std::memcmp(&zeros.findings[i], &ones.findings[i], sizeof(quarn_finding)), 0) << c.name;
    }
}

}  // namespace
