// "[Events]": background, video and break lines, the lines that are only
// counted, the section's own line-end search and the array-full rule.
#include "sections/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/guarded_input.h"
#include "harness/section_file.h"

namespace {

using quarn::test::capacities;
using quarn::test::ending_name;
using quarn::test::guarded_bytes;
using quarn::test::line_endings;
using quarn::test::parse_guarded;
using quarn::test::parse_result;

// The start and end of one break as the record should hold them, after any raising of the end and
// any format-version offset.
struct expected_break {
    double start;
    double end;
};

// The sizes are asserted before the loop, so the loop never indexes past either vector; the count
// in the record and the copied-out array must both match.
void expect_breaks(const parse_result& r, const std::vector<expected_break>& want, const std::string& where) {
    ASSERT_EQ(r.map.breaks.count, want.size()) << where;
    ASSERT_EQ(r.breaks.size(), want.size()) << where;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.breaks[i].start, want[i].start) << where << " break " << i;
        EXPECT_EQ(r.breaks[i].end, want[i].end) << where << " break " << i;
    }
}

// Builds the file through section_file with the given break kind; version 14 is the default, and
// BreakTimesTakeTheTimeOffset passes older versions.
std::string events_file(const std::string& body, const std::string& ending, int version = 14) {
    return quarn::test::section_file("[Events]", body, ending, version);
}

// One line of "[Events]" and what it does to the record. nullptr for a file
// name means the field keeps the caller's value (here the null reference).
struct event_line_case {
    const char* line;
    // The expected background text, or nullptr when the field must keep the caller's null
    // reference, which r.text shows as "<null>".
    const char* background;
    const char* video;
    std::vector<expected_break> breaks;
    // The number of lines this single line adds to invalid_line_count, which is either 0 or 1.
    uint32_t invalid;
    // The number of lines this single line adds to ignored_event_line_count, which is either 0 or
    // 1.
    uint32_t ignored;
};

// File names come from the third field: a comma ends it even inside quotes, so "a,b.jpg" gives
// "\"a"; blanks are trimmed, and quotes are stripped only as a pair at both ends; the second field
// is never checked. A break needs exactly two numbers within the int32 range; when the end is
// earlier than the start, it is raised to the start, so 300,100 gives 300,300. NaN, infinity and
// extra fields make the line invalid. Types are case-sensitive and exact, and a leading blank
// makes any line ignored.
const std::vector<event_line_case> event_line_cases = {
    // Background and video lines: the third field, blanks cut, then one pair of quotes.
    {"0,0,\"bg.jpg\",0,0", "bg.jpg", nullptr, {}, 0, 0},
    {"0,0,bg.jpg", "bg.jpg", nullptr, {}, 0, 0},
    {"0,0, \"bg.jpg\" ", "bg.jpg", nullptr, {}, 0, 0},
    {"0,0,\t bg.jpg \t,1", "bg.jpg", nullptr, {}, 0, 0},
    {"0,0,\" bg.jpg \"", " bg.jpg ", nullptr, {}, 0, 0},
    {"0,0,\"a,b.jpg\"", "\"a", nullptr, {}, 0, 0},
    {"0,0,\"bg.jpg", "\"bg.jpg", nullptr, {}, 0, 0},
    {"0,0,bg.jpg\"", "bg.jpg\"", nullptr, {}, 0, 0},
    {"0,0,\"", "\"", nullptr, {}, 0, 0},
    {"0,0,\"\"", "", nullptr, {}, 0, 0},
    {"0,0,", "", nullptr, {}, 0, 0},
    {"0,0,,x", "", nullptr, {}, 0, 0},
    {"0,,bg.jpg", "bg.jpg", nullptr, {}, 0, 0},
    {"0,not a time,bg.jpg", "bg.jpg", nullptr, {}, 0, 0},
    {"0,0,bg.jpg // not a comment", "bg.jpg // not a comment", nullptr, {}, 0, 0},
    {"0,0", nullptr, nullptr, {}, 0, 0},
    {"0,", nullptr, nullptr, {}, 0, 0},
    {"Video,500,intro.mp4", nullptr, "intro.mp4", {}, 0, 0},
    {"1,0,intro.mp4", nullptr, "intro.mp4", {}, 0, 0},
    {"Video,500,\"intro.mp4\"", nullptr, "intro.mp4", {}, 0, 0},
    {"1,0,\"intro.mp4\",12", nullptr, "intro.mp4", {}, 0, 0},
    {"1,0", nullptr, nullptr, {}, 0, 0},
    // Break lines: exactly two numbers after the type.
    {"2,100,200", nullptr, nullptr, {{100, 200}}, 0, 0},
    {"Break,100,200", nullptr, nullptr, {{100, 200}}, 0, 0},
    {"Break,300,100", nullptr, nullptr, {{300, 300}}, 0, 0},
    {"2,100.5,200", nullptr, nullptr, {{100.5, 200}}, 0, 0},
    {"2, 100.5 , 200 ", nullptr, nullptr, {{100.5, 200}}, 0, 0},
    {"2,\t100.5\t,\t200\t", nullptr, nullptr, {{100.5, 200}}, 0, 0},
    {"2,\v100,\f200", nullptr, nullptr, {{100, 200}}, 0, 0},
    {"2,-50,-10", nullptr, nullptr, {{-50, -10}}, 0, 0},
    {"2,+5,1e2", nullptr, nullptr, {{5, 100}}, 0, 0},
    {"2,-2147483647,2147483647", nullptr, nullptr, {{-2147483647.0, 2147483647.0}}, 0, 0},
    {"2,7,7", nullptr, nullptr, {{7, 7}}, 0, 0},
    {"2,100", nullptr, nullptr, {}, 1, 0},
    {"2,100,", nullptr, nullptr, {}, 1, 0},
    {"2,100,200,1", nullptr, nullptr, {}, 1, 0},
    {"2,100,200,", nullptr, nullptr, {}, 1, 0},
    {"2,100,x", nullptr, nullptr, {}, 1, 0},
    {"2,100,200x", nullptr, nullptr, {}, 1, 0},
    {"2,100 200", nullptr, nullptr, {}, 1, 0},
    {"2,,200", nullptr, nullptr, {}, 1, 0},
    {"2,", nullptr, nullptr, {}, 1, 0},
    {"Break,2147483648,1", nullptr, nullptr, {}, 1, 0},
    {"2,1,1e10", nullptr, nullptr, {}, 1, 0},
    {"2,nan,1", nullptr, nullptr, {}, 1, 0},
    {"2,1,inf", nullptr, nullptr, {}, 1, 0},
    {"2,-infinity,1", nullptr, nullptr, {}, 1, 0},
    {"2,1e400,1", nullptr, nullptr, {}, 1, 0},
    {"2,++1,2", nullptr, nullptr, {}, 1, 0},
    // Lines that are only counted as ignored.
    {" 2,100,200", nullptr, nullptr, {}, 0, 1},
    {"_M,0,0,1000,1", nullptr, nullptr, {}, 0, 1},
    {" S,0,0,,1", nullptr, nullptr, {}, 0, 1},
    {"\t0,0,bg.jpg", nullptr, nullptr, {}, 0, 1},
    {"Foo,1,2", nullptr, nullptr, {}, 0, 1},
    {"3,100,255,255,255", nullptr, nullptr, {}, 0, 1},
    {"video,0,x", nullptr, nullptr, {}, 0, 1},
    {"Breaks,1,2", nullptr, nullptr, {}, 0, 1},
    {"Sprite,Foreground,Centre,\"sb.png\",320,240", nullptr, nullptr, {}, 0, 1},
    {"2 ,100,200", nullptr, nullptr, {}, 0, 1},
    {",0,bg.jpg", nullptr, nullptr, {}, 0, 1},
    {"0", nullptr, nullptr, {}, 0, 1},
    {"Break", nullptr, nullptr, {}, 0, 1},
    {"[Events", nullptr, nullptr, {}, 0, 1},
    {"[Colours] x", nullptr, nullptr, {}, 0, 1},
    {" [Colours]", nullptr, nullptr, {}, 0, 1},
    {"_", nullptr, nullptr, {}, 0, 1},
    // Blank lines and comments change nothing.
    {"", nullptr, nullptr, {}, 0, 0},
    {"   ", nullptr, nullptr, {}, 0, 0},
    {"\t \v\f", nullptr, nullptr, {}, 0, 0},
    {"// note", nullptr, nullptr, {}, 0, 0},
    {"  // indented note", nullptr, nullptr, {}, 0, 0},
    {"\t//0,0,bg.jpg", nullptr, nullptr, {}, 0, 0},
};

// Every case runs with every line ending, so a rule that held only for LF would show up under CR,
// CRLF or the empty ending.
TEST(Events, LineTable) {
    for (const auto& c : event_line_cases) {
        for (const std::string ending : line_endings) {
            const std::string where = std::string("line \"") + std::string(c.line) + "\" ending " + ending_name(ending);
            beatmap initial = quarn::test::blank_beatmap();
            // The counters start at 3 and 5, so the expectations check that lines add to them
            // rather than overwrite them.
            initial.invalid_line_count = 3;  // counters are added to, never reset
            initial.ignored_event_line_count = 5;
            const parse_result r =
                parse_guarded(events_file(std::string(c.line) + ending, ending), QUARN_PARSE_ALL, initial);
            // r.text turns the null reference into "<null>", so one string compare covers both set
            // and unset names.
            EXPECT_EQ(r.text(r.map.background_file), c.background ? c.background : "<null>") << where;
            EXPECT_EQ(r.text(r.map.video_file), c.video ? c.video : "<null>") << where;
            expect_breaks(r, c.breaks, where);
            EXPECT_EQ(r.map.invalid_line_count, 3 + c.invalid) << where;
            EXPECT_EQ(r.map.ignored_event_line_count, 5 + c.ignored) << where;
        }
    }
}

// A file name is a view into the input, and an empty field gives an empty
// reference into the input rather than the null reference.
TEST(Events, FileNamesPointIntoTheInput) {
    // The video line has an empty third field, so the file gives a quoted background name and an
    // empty video name.
    const std::string input = events_file("0,0,\"bg.jpg\",0,0\n1,0,\n", "\n");
    const parse_result r = parse_guarded(input);
    ASSERT_EQ(r.map.background_file.length, 6u);
    EXPECT_EQ(r.text(r.map.background_file), "bg.jpg");
    EXPECT_EQ(input.substr(reinterpret_cast<uintptr_t>(r.map.background_file.data) - 1, 6), "bg.jpg");
    // An empty field still points into the input with length 0, which keeps it distinct from the
    // caller's null reference.
    EXPECT_NE(r.map.video_file.data, nullptr);
    EXPECT_EQ(r.map.video_file.length, 0u);
}

TEST(Events, LaterFileNameLinesReplaceEarlierOnes) {
    const parse_result r = parse_guarded(
        events_file("0,0,first.jpg\nVideo,0,first.avi\n0,0,second.jpg\n1,0,second.avi\n0,0\n1,0\n", "\n"));
    EXPECT_EQ(r.text(r.map.background_file), "second.jpg");
    EXPECT_EQ(r.text(r.map.video_file), "second.avi");
    EXPECT_EQ(r.map.invalid_line_count, 0u);
    EXPECT_EQ(r.map.ignored_event_line_count, 0u);
}

TEST(Events, CallerFileNamesKeptWithoutAUsableLine) {
    static const uint8_t caller_text[] = "caller default";
    beatmap initial = quarn::test::blank_beatmap();
    // The caller's references point at static text and are checked by address, which proves the
    // parser left these fields untouched when no line gave a name.
    initial.background_file = {caller_text, 14};
    initial.video_file = {caller_text, 6};
    const parse_result r = parse_guarded(events_file("0,0\n1\n2,1,2\n", "\n"), QUARN_PARSE_ALL, initial);
    EXPECT_EQ(r.map.background_file.data, caller_text);
    EXPECT_EQ(r.map.background_file.length, 14u);
    EXPECT_EQ(r.map.video_file.data, caller_text);
    EXPECT_EQ(r.map.video_file.length, 6u);
}

// Format versions below 5 shift every break time by 24.
TEST(Events, BreakTimesTakeTheTimeOffset) {
    struct offset_case {
        int version;
        const char* line;
        expected_break want;
    };
    const offset_case cases[] = {
        {4, "2,100,200", {124, 224}},      {4, "Break,300,100", {324, 324}}, {4, "2,100.5,200", {124.5, 224}},
        {4, "2,-24,-30", {0, 0}},          {3, "2,0,0", {24, 24}},           {5, "2,100,200", {100, 200}},
        {14, "Break,300,100", {300, 300}},
    };
    // Both times take the offset, and the end is kept at or after the start; in version 4,
    // "2,-24,-30" gives 0 and 0.
    for (const auto& c : cases) {
        for (const std::string ending : line_endings) {
            const std::string where =
                std::string("v") + std::to_string(c.version) + " \"" + c.line + "\" " + ending_name(ending);
            const parse_result r = parse_guarded(events_file(std::string(c.line) + ending, ending, c.version));
            // Checking the version first shows that the offset comes from the file's own version
            // line.
            ASSERT_EQ(r.map.format_version, c.version) << where;
            expect_breaks(r, {c.want}, where);
        }
    }
    // Without a version line the caller's format_version decides.
    beatmap initial = quarn::test::blank_beatmap();
    // The input has no version line, so the caller's version 4 stays and the offset of 24 applies.
    initial.format_version = 4;
    expect_breaks(parse_guarded("[Events]\n2,100,200\n", QUARN_PARSE_ALL, initial), {{124, 224}}, "no version line");
}

// Breaks are appended in line order, also across a second "[Events]" section.
TEST(Events, BreaksAppendInOrderAcrossSections) {
    const parse_result r =
        parse_guarded("osu file format v14\n[Events]\n2,1,2\nBreak,3,4\n[Colours]\nCombo1:1,2,3\n[Events]\n2,5,6\n");
    expect_breaks(r, {{1, 2}, {3, 4}, {5, 6}}, "two sections");
}

// A header line ends the section: what follows belongs to the next section,
// and an unrequested next section is not read as events.
TEST(Events, HeaderLineEndsTheSection) {
    // "[Other]  " still ends the section despite its trailing blanks; with the unknown-sections
    // bit set, that section is skipped, so "2,3,4" gives no break and "Foo" is not counted.
    const parse_result r = parse_guarded(events_file("2,1,2\n[Other]  \n2,3,4\nFoo\n", "\n"),
                                         QUARN_PARSE_EVENTS | QUARN_PARSE_UNKNOWN_SECTIONS);
    expect_breaks(r, {{1, 2}}, "header ends the section");
    EXPECT_EQ(r.map.ignored_event_line_count, 0u);
}

TEST(Events, UnrequestedSectionIsNotRead) {
    // Only "[Colours]" is requested, so the events body is skipped unread: no name, no break and
    // no counted line.
    const parse_result r = parse_guarded(events_file("0,0,bg.jpg\n2,1,2\nFoo\n", "\n"), QUARN_PARSE_COLOURS);
    EXPECT_EQ(r.text(r.map.background_file), "<null>");
    EXPECT_EQ(r.map.breaks.count, 0u);
    EXPECT_EQ(r.map.ignored_event_line_count, 0u);
}

TEST(Events, EmptySectionAtTheEndOfTheInput) {
    // The four inputs end on a header with no break, a header with LF, a CRLF blank line and a
    // lone CR; none may count a phantom line.
    for (const char* input : {"osu file format v14\n[Events]", "osu file format v14\n[Events]\n",
                              "osu file format v14\r\n[Events]\r\n\r\n", "[Events]\r"}) {
        const parse_result r = parse_guarded(input);
        EXPECT_EQ(r.map.breaks.count, 0u) << input;
        EXPECT_EQ(r.map.ignored_event_line_count, 0u) << input;
        EXPECT_EQ(r.map.invalid_line_count, 0u) << input;
    }
}

// LF CR is two breaks with an empty line between them; stray break bytes are
// consumed one at a time.
TEST(Events, MixedLineBreaks) {
    // Traced: LF, CR and CRLF give three empty lines, then the break line; LF CR ends that line
    // and adds an empty one; after "a.jpg", its CR, then CRLF and CR give two more empty lines;
    // then the video line, an empty line, and "_x", which is the single ignored line.
    const parse_result r = parse_guarded(events_file("\n\r\r\n2,1,2\n\r0,0,a.jpg\r\r\n\r1,0,b.avi\r\n\n_x\r", "\n"));
    expect_breaks(r, {{1, 2}}, "mixed");
    EXPECT_EQ(r.text(r.map.background_file), "a.jpg");
    EXPECT_EQ(r.text(r.map.video_file), "b.avi");
    EXPECT_EQ(r.map.ignored_event_line_count, 1u);
}

// Lines whose break falls on either side of the 64-byte first block and the
// 32-byte steps after it.
TEST(Events, LongLines) {
    // The lowest length is 9 because the shortest break line, "2,100,200", has nine bytes.
    for (size_t length = 9; length <= 200; ++length) {
        const std::string prefix = "0,0,";
        const std::string name(length - prefix.size(), 'n');
        const std::string bg_line = prefix + name;
        // A break line of the same length, padded with blanks after the comma.
        const std::string break_line = std::string("2,") + std::string(length - 9, ' ') + "100,200";
        ASSERT_EQ(bg_line.size(), length);
        ASSERT_EQ(break_line.size(), length);
        for (const std::string ending : line_endings) {
            const std::string where = std::string("length ") + std::to_string(length) + " " + ending_name(ending);
            // The break line always ends in LF; the background line takes the ending under test,
            // so with the empty ending it runs to the end of the input.
            const std::string body = break_line + "\n" + bg_line + ending;
            const parse_result r = parse_guarded(events_file(body, "\n"));
            EXPECT_EQ(r.text(r.map.background_file), name) << where;
            expect_breaks(r, {{100, 200}}, where);
            // The same line followed by another one.
            const parse_result r2 = parse_guarded(events_file(bg_line + ending + "Video,0,v.avi", "\n"));
            // With the empty ending the two lines fuse, so the third field runs on into "Video" up
            // to the next comma and no video line exists.
            EXPECT_EQ(r2.text(r2.map.background_file), ending.empty() ? name + "Video" : name) << where;
            EXPECT_EQ(r2.text(r2.map.video_file), ending.empty() ? "<null>" : "v.avi") << where;
        }
    }
}

// Thousands of storyboard lines move ignored_event_line_count and nothing
// else: the record equals that of the file without them, bar that counter.
TEST(Events, StoryboardHeavySection) {
    std::string storyboard;
    uint32_t lines = 0;
    // 300 sprites, each with its own line, 30 command lines and one animation line, give 9600
    // lines, checked below to exceed 9000.
    for (int sprite = 0; sprite < 300; ++sprite) {
        storyboard += std::string("Sprite,Foreground,Centre,\"sb/star") + std::to_string(sprite) + ".png\",320,240\n";
        ++lines;
        for (int command = 0; command < 10; ++command) {
            storyboard += std::string(" F,0,") + std::to_string(sprite * 100 + command) + "," +
                          std::to_string(sprite * 100 + command + 50) + ",0,1\r\n";
            // The three command lines per step mix CRLF, LF and CR endings and begin with a blank,
            // an underscore or two blanks, so each lands in the ignored count.
            storyboard += "_M,0,1000,2000,320,240,100,100\n";
            storyboard += "  S,0,1000,,0.5\r";
            lines += 3;
        }
        storyboard += "Animation,Background,TopLeft,\"sb/anim.png\",0,0,2,10,LoopForever\n";
        ++lines;
    }
    const std::string head = "//Background and Video events\n0,0,\"bg.jpg\",0,0\n";
    const std::string tail = "//Break Periods\n2,1000,5000\n";
    // A "[Colours]" section after the events shows that parsing resumes correctly once the long
    // section ends.
    const std::string after = "[Colours]\nCombo1 : 1,2,3\n";

    const parse_result plain = parse_guarded(events_file(head + tail, "\n") + after);
    const parse_result heavy = parse_guarded(events_file(head + storyboard + tail, "\n") + after);
    EXPECT_GT(lines, 9000u);
    EXPECT_EQ(heavy.map.ignored_event_line_count, lines);
    EXPECT_EQ(heavy.map.invalid_line_count, 0u);
    EXPECT_EQ(heavy.text(heavy.map.background_file), "bg.jpg");
    expect_breaks(heavy, {{1000, 5000}}, "storyboard");
    ASSERT_EQ(heavy.combo_colours.size(), 1u);

    // The references point into different inputs: compare their text.
    EXPECT_EQ(heavy.text(heavy.map.background_file), plain.text(plain.map.background_file));
    // Each record points into its own input, so the background reference is copied over and the
    // ignored count is levelled; first_difference then must find no other field that differs.
    parse_result adjusted = heavy;
    adjusted.map.ignored_event_line_count = plain.map.ignored_event_line_count;
    adjusted.map.background_file = plain.map.background_file;
    EXPECT_EQ(quarn::test::first_difference(plain, adjusted), "");
}

// A break line that finds the array full is rejected and counted; nothing is
// written at or past the capacity (the harness checks canaries behind it).
TEST(Events, FullBreakArrayRejectsTheLine) {
    // The body holds four good break lines, one malformed break line, and a background line read
    // after the array may already be full.
    const std::string body = "2,1,2\nBreak,3,4\n2,5,6\n2,bad\n2,7,8\n0,0,bg.jpg\n";
    struct capacity_case {
        uint64_t capacity;
        std::vector<expected_break> breaks;
        uint32_t invalid;
    };
    // Each invalid count is the number of rejected good lines plus the malformed one: 4 + 1 at
    // capacity 0, 3 + 1 at 1, 2 + 1 at 2, and 0 + 1 at 4 and above.
    const capacity_case cases[] = {
        {0, {}, 5},
        {1, {{1, 2}}, 4},
        {2, {{1, 2}, {3, 4}}, 3},
        {4, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1},
        {5, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 1},
    };
    for (const auto& c : cases) {
        capacities caps;
        caps.breaks = c.capacity;
        const parse_result r =
            parse_guarded(events_file(body, "\n"), QUARN_PARSE_ALL, quarn::test::blank_beatmap(), caps);
        const std::string where = std::string("capacity ") + std::to_string(c.capacity);
        expect_breaks(r, c.breaks, where);
        EXPECT_EQ(r.map.invalid_line_count, c.invalid) << where;
        // The background is still read at every capacity, so a full array rejects single lines
        // without ending the section.
        EXPECT_EQ(r.text(r.map.background_file), "bg.jpg") << where;
    }
}

// The type lookup: each name reaches its handler, nothing else is found.
TEST(EventTypeTable, FindsExactlyTheFiveTypes) {
    struct lookup_case {
        const char* type;
        quarn::event_line_handler handler;
    };
    const lookup_case cases[] = {
        {"0", quarn::background_line},
        {"1", quarn::video_line},
        {"Video", quarn::video_line},
        {"2", quarn::break_line},
        {"Break", quarn::break_line},
        {"3", nullptr},
        {"video", nullptr},
        {"BREAK", nullptr},
        {"Breaks", nullptr},
        {"Vide", nullptr},
        {"00", nullptr},
        {"", nullptr},
        {" 0", nullptr},
        {"0 ", nullptr},
    };
    for (const auto& c : cases) {
        const std::string type = c.type;
        // The lookup compares exact bytes and lengths: other letter cases, prefixes, longer names,
        // an empty name and names with blanks all find nothing.
        const auto* entry = quarn::keyed_table_find(quarn::event_type_table,
                                                    reinterpret_cast<const uint8_t*>(type.data()), type.size());
        if (c.handler == nullptr) {
            EXPECT_EQ(entry, nullptr) << type;
        } else {
            ASSERT_NE(entry, nullptr) << type;
            EXPECT_EQ(entry->payload, c.handler) << type;
        }
    }
}

// Re-derive the entry of "Break" by hand: its FNV-1a hash and the bucket that
// inserting the five names in order gives it.
TEST(EventTypeTable, BreakEntryDerivedByHand) {
    // 32-bit FNV-1a: start at the offset basis, then for each byte xor it in and multiply by the
    // FNV prime, wrapping modulo 2^32.
    uint32_t hash = 0x811c9dc5u;
    for (const char c : std::string("Break")) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    // Entries are expected in insertion order, so "Break", the fifth name inserted, sits at index
    // 4.
    const auto& entry = quarn::event_type_table.entries[4];
    EXPECT_EQ(std::string(entry.name, entry.name_length), "Break");
    EXPECT_EQ(entry.hash, hash);

    // Replays the insertion into 16 buckets: each name starts at its hash's low four bits and
    // steps forward one bucket, wrapping at 16, while the bucket is taken; after the loop, bucket
    // holds the place chosen for "Break".
    const char* names[] = {"0", "1", "Video", "2", "Break"};
    bool taken[16] = {};
    size_t bucket = 0;
    for (const char* name : names) {
        uint32_t h = 0x811c9dc5u;
        for (const char* p = name; *p; ++p) {
            h ^= static_cast<uint8_t>(*p);
            h *= 16777619u;
        }
        bucket = h & 15u;
        while (taken[bucket]) bucket = (bucket + 1) & 15u;
        taken[bucket] = true;
    }
    // The test expects 5 in that bucket for the entry at index 4, one more than the index.
    EXPECT_EQ(quarn::event_type_table.buckets[bucket], 5u);
    // Five is the length of the longest names, "Video" and "Break".
    EXPECT_EQ(quarn::event_type_table.max_key_length, 5u);
}

// read_event_file_name on its own, placed before exactly 64 readable bytes.
TEST(ReadEventFileName, Table) {
    struct name_case {
        const char* rest;  // what follows the type's comma
        bool ok;
        const char* name;
    };
    // A lone quote is kept because stripping needs a quote at both ends; three quotes lose the
    // outer pair and keep the middle one. An empty second field is accepted, but text with no
    // comma after the second field fails.
    const name_case cases[] = {
        {"0,\"bg.jpg\",0,0", true, "bg.jpg"},
        {"0,bg.jpg", true, "bg.jpg"},
        {"0, \"bg.jpg\" ", true, "bg.jpg"},
        {"0,\t\"x y.png\"\t,1", true, "x y.png"},
        {"0,\"a,b.jpg\"", true, "\"a"},
        {"0,\"\"", true, ""},
        {"0,\"", true, "\""},
        {"0,", true, ""},
        {",bg.jpg", true, "bg.jpg"},
        {"0,\"\"\"", true, "\""},
        {"0", false, ""},
        {"", false, ""},
        {"no comma at all", false, ""},
    };
    for (const auto& c : cases) {
        // The padding takes NUL, comma, quote and 0xFF; a read past the end into a comma or quote
        // would change where the name ends or whether quotes are stripped.
        for (const uint8_t fill : {uint8_t{0}, uint8_t{','}, uint8_t{'"'}, uint8_t{0xFF}}) {
            guarded_bytes bytes(c.rest, fill);
            const quarn::event_file_name r = quarn::read_event_file_name(bytes.begin(), bytes.end());
            EXPECT_EQ(r.ok, c.ok) << c.rest;
            // Failed reads have no name to check, so only successful ones go on to the range and
            // text checks.
            if (!r.ok || !c.ok) continue;
            // The name must lie wholly inside the input, so no part of it can come from the
            // padding.
            EXPECT_GE(r.name.data, bytes.begin()) << c.rest;
            EXPECT_LE(r.name.data + r.name.length, bytes.end()) << c.rest;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name.data), r.name.length), c.name) << c.rest;
        }
    }
}

// The section's line-end search against a byte-by-byte reference, for every
// line length up to 200 and every kind of break, with hostile padding.
TEST(EventLine, MatchesByteByByteReference) {
    // The empty break tests a line that runs to the end of the input; "\n\r" must stop at the LF
    // and use only one byte.
    const char* const breaks[] = {"\n", "\r", "\r\n", "\n\r", ""};
    for (size_t length = 0; length <= 200; ++length) {
        for (const char* brk : breaks) {
            // Each tail puts nothing, one byte or a further line after the break, so a search that
            // ran on past the first break would land on a later one.
            for (const char* tail : {"", "x", "abc\n"}) {
                const std::string text = std::string(length, 'a') + brk + tail;
                // Length 0 with no break and no tail gives an empty text, which is not tested.
                if (text.empty()) continue;
                for (const uint8_t fill : {uint8_t{0}, uint8_t{'\n'}, uint8_t{'\r'}}) {
                    guarded_bytes bytes(text, fill);
                    const uint8_t* begin = bytes.begin();
                    const uint8_t* end = bytes.end();
                    const quarn::line_span line = quarn::event_line(begin, end);
                    // Reference: the first CR or LF inside the input.
                    size_t stop = 0;
                    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
                    size_t next = stop;
                    // With no break in the text, next equals the input size, the same as stop.
                    if (stop < text.size())
                        next = (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? stop + 2
                                                                                                        : stop + 1;
                    const std::string where =
                        std::string("length ") + std::to_string(length) + " text size " + std::to_string(text.size());
                    // The line must start exactly where the search was called, with no leading
                    // bytes skipped.
                    EXPECT_EQ(line.begin, begin) << where;
                    EXPECT_EQ(static_cast<size_t>(line.end - begin), stop) << where;
                    EXPECT_EQ(static_cast<size_t>(line.next - begin), next) << where;
                }
            }
        }
    }
}

}  // namespace
