// "[Colours]": colour lines, the comment cut, the Combo1 to Combo8 keys and the
// array-full rule.
#include "sections/colours.h"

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

std::string colours_file(const std::string& body, const std::string& ending) {
    return quarn::test::section_file("[Colours]", body, ending);
}

void expect_colours(const parse_result& r, const std::vector<uint32_t>& want, const std::string& where) {
    EXPECT_EQ(r.map.combo_colours.count, want.size()) << where;
    EXPECT_EQ(r.combo_colours, want) << where;
}

// One line of "[Colours]" and what it does to combo_colours and
// invalid_line_count.
struct colour_line_case {
    const char* line;
    std::vector<uint32_t> colours;
    uint32_t invalid;
};

const std::vector<colour_line_case> colour_line_cases = {
    {"Combo1 : 255,128,0", {0xFF8000}, 0},
    {"Combo2:0,0,0", {0x000000}, 0},
    {"Combo8:255,255,255", {0xFFFFFF}, 0},
    {"Combo3 : 1,2,3", {0x010203}, 0},
    // A fourth part is allowed and not read; a fifth is not.
    {"Combo4 : 10,20,30,255", {0x0A141E}, 0},
    {"Combo4 : 10,20,30,x", {0x0A141E}, 0},
    {"Combo4 : 10,20,30,", {0x0A141E}, 0},
    {"Combo4 : 10,20,30,40,50", {}, 1},
    {"Combo4 : 10,20,30,40,", {}, 1},
    {"Combo4 : 10,20,30,,", {}, 1},
    // Components: integers 0 to 255 with white space around them.
    {"Combo5 : 1 , 2 , 3", {0x010203}, 0},
    {"Combo5 :\t1\t,\t2\t,\t3\t", {0x010203}, 0},
    {"Combo5 : +1,00255,0", {0x01FF00}, 0},
    {"Combo5 : 1,2,3\v", {0x010203}, 0},
    {"Combo5 : 256,0,0", {}, 1},
    {"Combo5 : -1,0,0", {}, 1},
    {"Combo5 : 0,0,-0", {0x000000}, 0},
    {"Combo5 : 1,2", {}, 1},
    {"Combo5 : 1", {}, 1},
    {"Combo5 : 1,,3", {}, 1},
    {"Combo5 : ,1,2", {}, 1},
    {"Combo5 : 1,2,", {}, 1},
    {"Combo5 : 1.5,2,3", {}, 1},
    {"Combo5 : 1,2,3x", {}, 1},
    {"Combo5 : 1,2,3:4", {}, 1},
    {"Combo5 : 1/2,3,4", {}, 1},
    {"Combo5 : 2147483648,0,0", {}, 1},
    {"Combo5 :", {}, 1},
    {"Combo5 : ", {}, 1},
    // The comment cut comes before the ":" search.
    {"Combo1: 255,0,0 // red", {0xFF0000}, 0},
    {"Combo1: 255,0,0//red", {0xFF0000}, 0},
    {"Combo1: 255,0,0/", {}, 1},
    {"Combo1: 255,0,0 / 2", {}, 1},
    {"Combo1 // : 255,0,0", {}, 1},
    {"Combo1//:1,2,3", {}, 1},
    // The key: "Combo" and an index from 1 to 8 after it, read as an integer.
    {"Combo9 : 1,2,3", {}, 0},
    {"Combo0 : 1,2,3", {}, 0},
    {"Combo10 : 1,2,3", {}, 0},
    {"Combo-1 : 1,2,3", {}, 0},
    {"Combo : 1,2,3", {}, 0},
    {"combo1 : 1,2,3", {}, 0},
    {"ComboX : 1,2,3", {}, 0},
    {"Combo1x : 1,2,3", {}, 0},
    {"Comb : 1,2,3", {}, 0},
    {"Combo 1 : 1,2,3", {0x010203}, 0},
    {"Combo01 : 1,2,3", {0x010203}, 0},
    {"Combo+7 : 1,2,3", {0x010203}, 0},
    {"  Combo6 : 1,2,3", {0x010203}, 0},
    {"\tCombo6\t:\t1,2,3", {0x010203}, 0},
    {"\vCombo6 : 1,2,3", {}, 0},
    {": 1,2,3", {}, 0},
    {"Other : 1,2,3", {}, 0},
    {"SliderBorder : 0,0,0", {}, 0},
    {"Other : 300,0,0", {}, 1},
    // Lines without ":".
    {"Combo1 1,2,3", {}, 1},
    {"Combo1", {}, 1},
    {"[Colours", {}, 1},
    {"[Colours] x", {}, 1},
    {" [Colours]", {}, 1},
    // Blank lines and comments change nothing.
    {"", {}, 0},
    {"  \t", {}, 0},
    {"// note", {}, 0},
    {"   // Combo1 : 1,2,3", {}, 0},
};

TEST(Colours, LineTable) {
    for (const auto& c : colour_line_cases) {
        for (const std::string ending : line_endings) {
            const std::string where = std::string("line \"") + std::string(c.line) + "\" ending " + ending_name(ending);
            beatmap initial = quarn::test::blank_beatmap();
            initial.invalid_line_count = 2;  // added to, never reset
            const parse_result r =
                parse_guarded(colours_file(std::string(c.line) + ending, ending), QUARN_PARSE_ALL, initial);
            expect_colours(r, c.colours, where);
            EXPECT_EQ(r.map.invalid_line_count, 2 + c.invalid) << where;
            EXPECT_EQ(r.map.ignored_event_line_count, 0u) << where;
        }
    }
}

// The index after "Combo" only decides whether a line is stored; the array
// keeps the order of the lines, and a repeated key stores again.
TEST(Colours, StoredInLineOrder) {
    const parse_result r = parse_guarded(colours_file(
        "Combo3 : 1,2,3\r\nCombo1 : 4,5,6\r\nSliderBorder : 7,8,9\r\nCombo3 : 10,11,12\r\nCombo9 : 1,1,1\r\n", "\r\n"));
    expect_colours(r, {0x010203, 0x040506, 0x0A0B0C}, "order");
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

TEST(Colours, SecondSectionAppends) {
    const parse_result r = parse_guarded(
        "osu file format v14\n[Colours]\nCombo1:1,1,1\n[Events]\n2,1,2\n[Colours]\nCombo2:2,2,2\nCombo3:3,3,3\n");
    expect_colours(r, {0x010101, 0x020202, 0x030303}, "two sections");
}

// A header line, whatever it names, ends the section.
TEST(Colours, HeaderLineEndsTheSection) {
    const parse_result r =
        parse_guarded(colours_file("Combo1:1,1,1\n[Whatever]\t \nCombo2:2,2,2\nbroken\n", "\n"), QUARN_PARSE_COLOURS);
    expect_colours(r, {0x010101}, "header");
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

TEST(Colours, UnrequestedSectionIsNotRead) {
    const parse_result r = parse_guarded(colours_file("Combo1:1,1,1\nbroken\n", "\n"), QUARN_PARSE_EVENTS);
    expect_colours(r, {}, "unrequested");
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

// A colour line that finds the array full is rejected and counted; nothing is
// written at or past the capacity (the harness checks canaries behind it).
// Lines that would not be stored anyway are not affected.
TEST(Colours, FullArrayRejectsTheLine) {
    const std::string body = "Combo1:1,1,1\nCombo2:2,2,2\nOther:3,3,3\nCombo9:4,4,4\nCombo3:5,5,5\nCombo4:bad\n";
    struct capacity_case {
        uint64_t capacity;
        std::vector<uint32_t> colours;
        uint32_t invalid;
    };
    const capacity_case cases[] = {
        {0, {}, 4},
        {1, {0x010101}, 3},
        {2, {0x010101, 0x020202}, 2},
        {3, {0x010101, 0x020202, 0x050505}, 1},
        {4, {0x010101, 0x020202, 0x050505}, 1},
    };
    for (const auto& c : cases) {
        capacities caps;
        caps.combo_colours = c.capacity;
        const parse_result r =
            parse_guarded(colours_file(body, "\n"), QUARN_PARSE_ALL, quarn::test::blank_beatmap(), caps);
        const std::string where = std::string("capacity ") + std::to_string(c.capacity);
        expect_colours(r, c.colours, where);
        EXPECT_EQ(r.map.invalid_line_count, c.invalid) << where;
    }
}

// Lines around the 32-byte blocks of the line scanner and the ":" search,
// padded with blanks on either side of the ":".
TEST(Colours, LongLines) {
    for (size_t length = 14; length <= 140; ++length) {
        const std::string before = std::string("Combo1") + std::string(length - 14, ' ') + " : 1,2,3";
        const std::string after = std::string("Combo1 : ") + std::string(length - 14, ' ') + "1,2,3";
        ASSERT_EQ(before.size(), length);
        ASSERT_EQ(after.size(), length);
        for (const std::string ending : line_endings) {
            const std::string where = std::string("length ") + std::to_string(length) + " " + ending_name(ending);
            const parse_result r = parse_guarded(colours_file(before + "\n" + after + ending, ending));
            expect_colours(r, {0x010203, 0x010203}, where);
            EXPECT_EQ(r.map.invalid_line_count, 0u) << where;
        }
    }
}

// parse_colour on its own, placed before exactly 64 readable bytes filled
// with delimiters that must not count.
TEST(ParseColour, Table) {
    struct colour_case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    const colour_case cases[] = {
        {"255,128,0", true, 0xFF8000},
        {"0,0,0", true, 0},
        {" 1 , 2 , 3 ", true, 0x010203},
        {"1,2,3,4", true, 0x010203},
        {"1,2,3,", true, 0x010203},
        {"1,2,3,abc", true, 0x010203},
        {"1,2,3,4,5", false, 0},
        {"1,2,3,,", false, 0},
        {"1,2", false, 0},
        {"1,2,", false, 0},
        {"1", false, 0},
        {"", false, 0},
        {",,", false, 0},
        {"256,0,0", false, 0},
        {"0,256,0", false, 0},
        {"0,0,256", false, 0},
        {"-1,0,0", false, 0},
        {"1.0,2,3", false, 0},
        {"1,2,3 4", false, 0},
        {"\t7\t,\v8\f,\r9\n", true, 0x070809},
    };
    for (const auto& c : cases) {
        for (const uint8_t fill : {uint8_t{0}, uint8_t{','}, uint8_t{'5'}, uint8_t{0xFF}}) {
            guarded_bytes bytes(c.text, fill);
            const quarn::colour_result r = quarn::parse_colour(bytes.begin(), bytes.size());
            EXPECT_EQ(r.ok, c.ok) << c.text;
            if (r.ok && c.ok) {
                EXPECT_EQ(r.value, c.value) << c.text;
            }
        }
    }
}

}  // namespace
