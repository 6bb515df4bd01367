// Reading storyboards: objects, commands and their steps, loops, triggers,
// variables, the time shift of old versions, the sizes a first call learns,
// and the diagnostics of lines that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "storyboard_run.h"

namespace {

using quarn::fuzz::read_storyboard;
using quarn::fuzz::read_text;

// Wraps a text_ref's bytes and length as a string_view without copying, so names and values can be
// compared with literals; the view is valid only while the storage the text_ref points into lives.
std::string_view view(text_ref t) { return {reinterpret_cast<const char*>(t.data), static_cast<size_t>(t.length)}; }

// A map file's head and an [Events] section holding `events`.
std::string map_with(std::string_view events, std::string_view version = "14") {
    return "osu file format v" + std::string(version) + "\n\n[General]\nAudioFilename: a.mp3\n\n[Events]\n" +
           std::string(events) + "\n[TimingPoints]\n0,500,4,2,0,100,1,0\n";
}

// A clean read means the helper recorded no failure text and both the read and the index step
// returned 0; diagnostics are checked apart, since a read with status 0 can still carry them.
void expect_ok(const read_storyboard& r) {
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.index_status, 0);
}

// Each object kind appears once by name and once by number, with paths quoted and unquoted, and
// the number forms must give the same fields as the names.
TEST(StoryboardRead, ObjectsWithNamesOrNumbersQuotedOrNot) {
    const read_storyboard r = read_text(map_with(
        "//Storyboard Layer 0 (Background)\n"
        "Sprite,Background,Centre,\"sb/bg.jpg\",320,240\n"
        " F,0,0,1000,0,1\n"
        "4,3,9,sb/star.png,-10.5,7\n"
        " M,0,0,,1,2\n"
        "Animation,Foreground,TopLeft,\"sb/fire.png\",1,2,8,50.5,LoopOnce\n"
        " S,0,0,100,1\n"
        "6,4,Custom, sb/smoke.png ,3,4,0,-1\n"
        " R,0,0,100,1\n"
        "Sample,500,Pass,\"sfx/hit.wav\",60\n"
        "5,600,1,sfx/miss.wav\n"
        "0,0,\"bg.jpg\",0,0\n"
        "2,100,200\n"));
    expect_ok(r);
    // Six objects come from eight lines: the background line and the break line that close the
    // section are not storyboard objects.
    ASSERT_EQ(r.objects.size(), 6u);
    EXPECT_EQ(r.object(0).kind, QUARN_SB_SPRITE);
    EXPECT_EQ(r.object(0).layer, QUARN_SB_LAYER_BACKGROUND);
    EXPECT_EQ(r.object(0).origin, QUARN_SB_ORIGIN_CENTRE);
    EXPECT_EQ(r.path(0), "sb/bg.jpg");
    EXPECT_EQ(r.object(0).x, 320);
    EXPECT_EQ(r.object(0).y, 240);
    // The sprite sits after the [Events] header and one comment line, so 7 + 1 = 8.
    EXPECT_EQ(r.object(0).line, 8u);
    EXPECT_EQ(r.object(1).kind, QUARN_SB_SPRITE);
    EXPECT_EQ(r.object(1).layer, QUARN_SB_LAYER_FOREGROUND);
    EXPECT_EQ(r.object(1).origin, QUARN_SB_ORIGIN_BOTTOM_RIGHT);
    EXPECT_EQ(r.path(1), "sb/star.png");
    // Positions keep a sign and a fraction: the numeric line's -10.5 comes through unrounded.
    EXPECT_EQ(r.object(1).x, -10.5);
    EXPECT_EQ(r.object(2).kind, QUARN_SB_ANIMATION);
    EXPECT_EQ(r.object(2).frame_count, 8u);
    EXPECT_EQ(r.object(2).frame_delay, 50.5);
    EXPECT_EQ(r.object(2).loop_type, QUARN_SB_LOOP_ONCE);
    EXPECT_EQ(r.object(3).origin, QUARN_SB_ORIGIN_CUSTOM);
    EXPECT_EQ(r.path(3), "sb/smoke.png");  // blanks cut, as parse() cuts a background's
    EXPECT_EQ(r.object(3).frame_count, 1u) << "a frame count below 1 counts as 1";
    EXPECT_EQ(r.object(3).loop_type, QUARN_SB_LOOP_FOREVER);
    EXPECT_EQ(r.object(4).kind, QUARN_SB_SAMPLE);
    EXPECT_EQ(r.object(4).layer, QUARN_SB_LAYER_PASS);
    // A sample has only one time, so its lifetime starts and ends at 500.
    EXPECT_EQ(r.object(4).start_time, 500);
    EXPECT_EQ(r.object(4).end_time, 500);
    EXPECT_EQ(r.object(4).volume, 60);
    EXPECT_EQ(r.path(4), "sfx/hit.wav");
    EXPECT_EQ(r.object(5).volume, 100) << "the default volume";
    EXPECT_EQ(r.object(5).layer, QUARN_SB_LAYER_FAIL);
    // The background and break lines are parse()'s, and nothing is reported.
    EXPECT_TRUE(r.diagnostics.empty());
    // Only events and a version line were seen; without a [Variables] section, the variables bit
    // stays clear.
    EXPECT_EQ(r.sb.flags, QUARN_SB_HAS_EVENTS | QUARN_SB_HAS_VERSION);
    // Paths without variables point into the input.
    EXPECT_GE(r.object(0).path.data, r.input.data());
    EXPECT_LT(r.object(0).path.data, r.input.data() + r.input.size());
}

TEST(StoryboardRead, CommandsTheirShorthandsAndSteps) {
    const read_storyboard r = read_text(map_with(
        "Sprite,Foreground,Centre,a.png,0,0\n"
        " F,0,1000,2000,0,1,0.5\n"           // two steps
        " M,1,0,,100,200\n"                  // empty end time, one set: a constant
        " MX,2,0,500,1,2\n"
        " MY,3,0,500,3,4\n"
        " S,4,0,500,0.5,2\n"
        " V,5,0,500,1,2,3,4,5,6\n"           // two steps of two values
        " R,6,10,20,-1.5,1.5\n"
        " C,7,10,20,255,0,0,0,255,0\n"
        " P,8,10,20,A\n"
        " P,0,10,,H\n"));
    expect_ok(r);
    // Twelve records come from ten lines: the fade with three values and the vector scale with six
    // each make two steps, and every other line makes one.
    ASSERT_EQ(r.commands.size(), 12u);
    const auto& f1 = r.command(0);
    const auto& f2 = r.command(1);
    EXPECT_EQ(f1.type, QUARN_SB_FADE);
    EXPECT_EQ(f1.start_time, 1000);
    EXPECT_EQ(f1.end_time, 2000);
    EXPECT_EQ(f1.start_values[0], 0);
    EXPECT_EQ(f1.end_values[0], 1);
    EXPECT_EQ(f2.start_time, 2000) << "the next step starts where the first ended";
    EXPECT_EQ(f2.end_time, 3000) << "and lasts as long";
    EXPECT_EQ(f2.start_values[0], 1);
    EXPECT_EQ(f2.end_values[0], 0.5);
    EXPECT_EQ(f1.line, f2.line);
    const auto& m = r.command(2);
    EXPECT_EQ(m.type, QUARN_SB_MOVE);
    EXPECT_EQ(m.easing, 1);
    // The empty end time takes the start time, 0. The single value pair is expected in end_values.
    EXPECT_EQ(m.end_time, 0);
    EXPECT_EQ(m.end_values[0], 100);
    EXPECT_EQ(m.end_values[1], 200);
    EXPECT_EQ(r.command(3).type, QUARN_SB_MOVE_X);
    EXPECT_EQ(r.command(4).type, QUARN_SB_MOVE_Y);
    EXPECT_EQ(r.command(4).end_values[0], 4);
    EXPECT_EQ(r.command(5).type, QUARN_SB_SCALE);
    // The second V step: V,5,0,500,1,2,3,4,5,6 runs (1,2)→(3,4) over 0–500, then (3,4)→(5,6) over
    // 500–1000. The end pair of one step is the next step's start pair.
    const auto& v2 = r.command(7);
    EXPECT_EQ(v2.type, QUARN_SB_VECTOR_SCALE);
    EXPECT_EQ(v2.start_values[0], 3);
    EXPECT_EQ(v2.start_values[1], 4);
    EXPECT_EQ(v2.end_values[0], 5);
    EXPECT_EQ(v2.end_values[1], 6);
    EXPECT_EQ(v2.start_time, 500);
    EXPECT_EQ(v2.end_time, 1000);
    EXPECT_EQ(r.command(8).type, QUARN_SB_ROTATE);
    EXPECT_EQ(r.command(8).start_values[0], -1.5);
    const auto& c = r.command(9);
    EXPECT_EQ(c.type, QUARN_SB_COLOUR);
    EXPECT_EQ(c.start_values[0], 255);
    EXPECT_EQ(c.end_values[1], 255);
    EXPECT_EQ(r.command(10).type, QUARN_SB_PARAMETER);
    EXPECT_EQ(r.command(10).parameter, 'A');
    EXPECT_EQ(r.command(11).parameter, 'H');
    // As with the move, the empty end time of the last P line takes its start time, 10.
    EXPECT_EQ(r.command(11).end_time, 10);
    // Every command belongs to the one sprite and to no loop or trigger, since all lines are at
    // depth 1.
    for (const auto& cmd : r.commands) {
        EXPECT_EQ(cmd.object, 0u);
        EXPECT_EQ(cmd.group, QUARN_SB_NONE);
        EXPECT_EQ(cmd.group_kind, QUARN_SB_IN_OBJECT);
    }
    // The lifetime starts at the earliest command start, 0, not at the first line's 1000.
    EXPECT_EQ(r.object(0).start_time, 0);
    EXPECT_EQ(r.object(0).end_time, 3000) << "the lifetime runs to the last step's end";
}

TEST(StoryboardRead, LoopsAndTriggersWithTheirDepth) {
    const read_storyboard r = read_text(map_with(
        "Sprite,Foreground,Centre,a.png,0,0\n"
        " F,0,100,200,1\n"
        " L,1000,3\n"
        "  F,0,100,300,0,1\n"
        "__M,0,200,500,0,0,10,10\n"
        " T,HitSoundClap,5000,6000,2\n"
        "  S,0,0,100,1,2\n"
        " _R,0,0,100,1\n"  // depth 2 as well: one space, one underscore
        " MX,0,7000,8000,5\n"
        "Sprite,Foreground,Centre,b.png,0,0\n"
        " L,0,0\n"
        "  F,0,0,0,1\n"));
    expect_ok(r);
    // One loop per sprite. The second sprite's loop has count 0 and is kept, not dropped.
    ASSERT_EQ(r.loops.size(), 2u);
    const quarn_sb_loop& l = r.loops[0];
    EXPECT_EQ(l.start_time, 1000);
    EXPECT_EQ(l.loop_count, 3u);
    EXPECT_EQ(l.body_start, 100);
    EXPECT_EQ(l.body_length, 400) << "from the earliest start to the latest end";
    // The absolute end is loop start + body start + count × body length: 1000 + 100 + 3 × 400 =
    // 2300.
    EXPECT_EQ(l.end_time, 1000 + 100 + 3 * 400);
    // Command 0 is the fade before the loop, so the loop's two commands are indices 1 and 2.
    EXPECT_EQ(l.first_command, 1u);
    EXPECT_EQ(l.command_count, 2u);
    EXPECT_EQ(r.loops[1].loop_count, 1u) << "a count below 1 counts as 1";
    ASSERT_EQ(r.triggers.size(), 1u);
    const quarn_sb_trigger& t = r.triggers[0];
    EXPECT_EQ(view(t.name), "HitSoundClap");
    EXPECT_EQ(t.start_time, 5000);
    EXPECT_EQ(t.end_time, 6000);
    EXPECT_EQ(t.group_number, 2);
    EXPECT_EQ(t.command_count, 2u);
    // Seven commands: the top fade, two in the loop, two in the trigger, the MX, and the second
    // sprite's loop fade.
    ASSERT_EQ(r.commands.size(), 7u);
    EXPECT_EQ(r.command(1).group_kind, QUARN_SB_IN_LOOP);
    EXPECT_EQ(r.command(1).group, 0u);
    EXPECT_EQ(r.command(1).start_time, 100) << "times in a loop stay relative";
    EXPECT_EQ(r.command(2).group_kind, QUARN_SB_IN_LOOP);
    EXPECT_EQ(r.command(3).group_kind, QUARN_SB_IN_TRIGGER);
    EXPECT_EQ(r.command(4).group_kind, QUARN_SB_IN_TRIGGER);
    EXPECT_EQ(r.command(5).group_kind, QUARN_SB_IN_OBJECT) << "a depth-1 line closes the trigger";
    // The second sprite's loop command names loop 1, so group indices count across the whole
    // storyboard, not per object.
    EXPECT_EQ(r.command(6).group, 1u);
    const quarn_sb_object& a = r.object(0);
    // The object's count includes the commands inside its loop and trigger, 1 + 2 + 2 + 1 = 6.
    EXPECT_EQ(a.command_count, 6u);
    EXPECT_EQ(a.loop_count, 1u);
    EXPECT_EQ(a.trigger_count, 1u);
    EXPECT_EQ(a.flags, QUARN_SB_OBJECT_TRIGGERS);
    // The lifetime runs from the first fade's 100 to the MX's 8000. The loop, at 1100–2300 in
    // absolute time, lies inside it.
    EXPECT_EQ(a.start_time, 100);
    EXPECT_EQ(a.end_time, 8000) << "triggers are not part of the lifetime";
    EXPECT_EQ(r.object(1).first_loop, 1u);
    EXPECT_TRUE(r.diagnostics.empty());
}

TEST(StoryboardRead, AnObjectWithOnlyTriggersHasNoLifetime) {
    const read_storyboard r = read_text(map_with("Sprite,Foreground,Centre,a.png,0,0\n T,Passing,0,1000\n  F,0,0,1,1\n"
                                                 "Sprite,Foreground,Centre,b.png,0,0\n"));
    expect_ok(r);
    // The first object has commands only inside a trigger, and the second has none at all; neither
    // gets a lifetime.
    EXPECT_EQ(r.object(0).flags, QUARN_SB_OBJECT_NO_LIFETIME | QUARN_SB_OBJECT_TRIGGERS);
    EXPECT_EQ(r.object(1).flags, QUARN_SB_OBJECT_NO_LIFETIME);
    // With no lifetime, neither object is expected in the frame at 500, although the trigger
    // covers that time.
    EXPECT_TRUE(quarn::fuzz::frame_of({&r}, 500).empty());
}

TEST(StoryboardRead, VariablesLongestNameFirstAndTheirTextsKept) {
    const std::string file =
        "[Variables]\n"
        "$a=10\n"
        "$ab = 20 \n"
        "$path=\"sb/x.png\"\n"
        "$fade=0,1,0\n"
        "$a=11\n"
        "\n"
        "[Events]\n"
        "Sprite,Foreground,Centre,$path,$a,$ab\n"
        " F,0,0,100,$fade\n"
        " T,Hit$ab,0,1\n"
        "  MX,0,0,1,$abc\n";
    const read_storyboard r = read_text(file);
    EXPECT_EQ(r.status, 0);
    // Five entries, one per definition line. The repeated $a is still listed, and the later one
    // wins when substituting.
    ASSERT_EQ(r.variables.size(), 5u);
    EXPECT_EQ(view(r.variables[1].name), "$ab");
    EXPECT_EQ(view(r.variables[1].value), "20");
    EXPECT_EQ(r.variables[1].line, 3u);
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.path(0), "sb/x.png");
    EXPECT_EQ(r.object(0).x, 11) << "the last definition counts";
    EXPECT_EQ(r.object(0).y, 20) << "$ab, not $a followed by b";
    // Texts of rewritten lines are copies in the caller's text storage.
    EXPECT_EQ(r.object(0).path.data, r.text.data());
    EXPECT_EQ(view(r.triggers.at(0).name), "Hit20");
    // Quotes are removed, so "sb/x.png" is 8 bytes, and the rewritten trigger name "Hit20" adds 5.
    EXPECT_EQ(r.sb.text_size, 8u + 5u);
    // A value with commas makes a command of two steps.
    ASSERT_GE(r.commands.size(), 2u);
    // "$fade" expands to 0,1,0, giving steps 0→1 over 0–100 and 1→0 over 100–200.
    EXPECT_EQ(r.command(1).start_time, 100);
    EXPECT_EQ(r.command(1).end_values[0], 0);
    // "$abc": $ab then "c", a number no longer; and "$a=11" defined $a again.
    ASSERT_EQ(r.diagnostics.size(), 2u);
    EXPECT_EQ(r.diagnostics[0].code, QUARN_SB_DUPLICATE_VARIABLE);
    EXPECT_EQ(r.diagnostics[0].line, 6u);
    EXPECT_EQ(r.diagnostics[0].section, QUARN_SB_SECTION_VARIABLES);
    EXPECT_EQ(r.diagnostics[0].dropped, 0u);
    EXPECT_EQ(r.diagnostics[1].code, QUARN_SB_BAD_NUMBER);
    EXPECT_EQ(r.diagnostics[1].line, 12u);
    EXPECT_EQ(r.diagnostics[1].field, 4u);
    // No version line was seen here, so only the events and variables bits are set.
    EXPECT_EQ(r.sb.flags, QUARN_SB_HAS_EVENTS | QUARN_SB_HAS_VARIABLES);
}

TEST(StoryboardRead, VariablesDefinedAfterTheEventsStillApply) {
    // $x is defined after the line that uses it, so every variable has to be known before any
    // event line is rewritten.
    const read_storyboard r = read_text("[Events]\nSprite,Foreground,Centre,a.png,$x,0\n\n[Variables]\n$x=42\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.object(0).x, 42);
}

// In version 4 every absolute time gains 24 ms: top commands, loop and trigger starts, and
// samples. Times inside a loop, relative to it, stay as written.
TEST(StoryboardRead, OldVersionsShiftAbsoluteTimesOnly) {
    const std::string events =
        "Sprite,Foreground,Centre,a.png,0,0\n"
        " F,0,100,200,1\n"
        " L,1000,2\n"
        "  F,0,0,50,1\n"
        " T,Passing,300,400\n"
        "  F,0,0,50,1\n"
        "Sample,500,0,s.wav\n";
    const read_storyboard old = read_text(map_with(events, "4"));
    expect_ok(old);
    EXPECT_EQ(old.sb.format_version, 4);
    EXPECT_EQ(old.command(0).start_time, 124);
    EXPECT_EQ(old.command(1).start_time, 0) << "relative to the loop";
    EXPECT_EQ(old.loops.at(0).start_time, 1024);
    EXPECT_EQ(old.triggers.at(0).start_time, 324);
    EXPECT_EQ(old.object(1).start_time, 524);
    // Without a version line the caller's default decides.
    const read_storyboard defaulted = read_text("[Events]\n" + events, 3);
    EXPECT_EQ(defaulted.command(0).start_time, 124);
    EXPECT_EQ(defaulted.sb.flags & QUARN_SB_HAS_VERSION, 0u);
    const read_storyboard current = read_text(map_with(events, "5"));
    // From version 5 on, no shift applies.
    EXPECT_EQ(current.command(0).start_time, 100);
}

// One malformed line each: its code, the field concerned, whether it was
// dropped, and how many lines it stands for.
struct bad_line {
    const char* name;
    const char* events;     // the [Events] body (its first line is line 2 of the file)
    uint32_t code;
    uint64_t line;
    // Field indices start at 0 with the line's first field, such as the command letter. Line-level
    // faults use QUARN_SB_NO_FIELD.
    uint32_t field;
    // 1 when the line, with any lines that belong to it, was left out. 0 when it was read anyway.
    uint32_t dropped;
    // The number of lines one diagnostic covers: a dropped object or group counts its command
    // lines too.
    uint64_t count;
    size_t objects;         // objects read all the same
    size_t commands;
};

class StoryboardDiagnostics : public testing::TestWithParam<bad_line> {};

TEST_P(StoryboardDiagnostics, AreReportedAndTheRestIsRead) {
    const bad_line& c = GetParam();
    const read_storyboard r = read_text(std::string("[Events]\n") + c.events);
    EXPECT_EQ(r.failure, "");
    ASSERT_GE(r.diagnostics.size(), 1u);
    const quarn_sb_diagnostic& d = r.diagnostics[0];
    // Comparing names rather than raw codes makes a failure print readable codes.
    EXPECT_STREQ(quarn_storyboard_diagnostic_name(d.code), quarn_storyboard_diagnostic_name(c.code));
    EXPECT_EQ(d.line, c.line);
    EXPECT_EQ(d.field, c.field);
    EXPECT_EQ(d.dropped, c.dropped);
    EXPECT_EQ(d.count, c.count);
    EXPECT_EQ(d.section, QUARN_SB_SECTION_EVENTS);
    // The offset is that of the line's first byte.
    uint64_t line = 1, offset = 0;
    for (; line < d.line; ++offset) line += r.input[offset] == '\n';
    EXPECT_EQ(d.offset, offset);
    EXPECT_EQ(r.objects.size(), c.objects);
    EXPECT_EQ(r.commands.size(), c.commands);
}

// A valid sprite with one fade, appended after bad lines to show that reading carries on.
constexpr const char* good = "Sprite,Foreground,Centre,ok.png,0,0\n F,0,0,1,1\n";

// Examples: an unknown type drops the object and its two commands (count 3), and the later sprite
// is still read. A blank line inside a run of orphan commands neither ends the run nor counts. A
// nested loop drops only itself, so its fade is kept. Faults with dropped 0, such as
// end-before-start, unknown easing or an undefined variable, keep the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, StoryboardDiagnostics,
    testing::Values(
        bad_line{"unknown_type", "Sprit,Foreground,Centre,a.png,0,0\n F,0,0,1,1\n F,0,0,1,1\nSprite,Foreground,Centre,b.png,0,0\n F,0,0,1,1\n",
                 QUARN_SB_UNKNOWN_EVENT_TYPE, 2, 0, 1, 3, 1, 1},
        bad_line{"commands_before_any_object", " F,0,0,1,1\n M,0,0,1,1,1\n\n_S,0,0,1,1\nSprite,Foreground,Centre,a.png,0,0\n F,0,0,1,1\n",
                 QUARN_SB_COMMAND_OUTSIDE_OBJECT, 2, QUARN_SB_NO_FIELD, 1, 3, 1, 1},
        bad_line{"commands_after_a_background", "0,0,bg.jpg\n F,0,0,1,1\n", QUARN_SB_COMMAND_OUTSIDE_OBJECT, 3,
                 QUARN_SB_NO_FIELD, 1, 1, 0, 0},
        bad_line{"unknown_letter", "Sprite,Foreground,Centre,a.png,0,0\n Q,0,0,1,1\n F,0,0,1,1\n",
                 QUARN_SB_UNKNOWN_COMMAND, 3, 0, 1, 1, 1, 1},
        bad_line{"lower_case_letter", "Sprite,Foreground,Centre,a.png,0,0\n f,0,0,1,1\n", QUARN_SB_UNKNOWN_COMMAND, 3,
                 0, 1, 1, 1, 0},
        bad_line{"move_with_three_values", "Sprite,Foreground,Centre,a.png,0,0\n M,0,0,1,1,2,3\n F,0,0,1,1\n",
                 QUARN_SB_WRONG_VALUE_COUNT, 3, 7, 1, 1, 1, 1},
        bad_line{"colour_with_two_values", "Sprite,Foreground,Centre,a.png,0,0\n C,0,0,1,1,2\n",
                 QUARN_SB_WRONG_VALUE_COUNT, 3, 6, 1, 1, 1, 0},
        bad_line{"no_values", "Sprite,Foreground,Centre,a.png,0,0\n F,0,0,1\n", QUARN_SB_WRONG_VALUE_COUNT, 3, 4, 1,
                 1, 1, 0},
        bad_line{"no_end_time_field", "Sprite,Foreground,Centre,a.png,0,0\n F,0,0\n", QUARN_SB_WRONG_VALUE_COUNT, 3,
                 3, 1, 1, 1, 0},
        bad_line{"a_third_step_cut_short", "Sprite,Foreground,Centre,a.png,0,0\n M,0,0,1,1,2,3,4,5\n",
                 QUARN_SB_WRONG_VALUE_COUNT, 3, 9, 1, 1, 1, 0},
        bad_line{"trailing_comma", "Sprite,Foreground,Centre,a.png,0,0\n F,0,0,1,1,\n", QUARN_SB_WRONG_VALUE_COUNT,
                 3, 5, 1, 1, 1, 0},
        bad_line{"value_not_a_number", "Sprite,Foreground,Centre,a.png,0,0\n F,0,0,1,x\n", QUARN_SB_BAD_NUMBER, 3, 4,
                 1, 1, 1, 0},
        bad_line{"time_out_of_range", "Sprite,Foreground,Centre,a.png,0,0\n F,0,0,3000000000,1\n",
                 QUARN_SB_BAD_NUMBER, 3, 3, 1, 1, 1, 0},
        bad_line{"empty_start_time", "Sprite,Foreground,Centre,a.png,0,0\n F,0,,1,1\n", QUARN_SB_BAD_NUMBER, 3, 2, 1,
                 1, 1, 0},
        bad_line{"decimal_easing", "Sprite,Foreground,Centre,a.png,0,0\n F,1.5,0,1,1\n", QUARN_SB_BAD_NUMBER, 3, 1,
                 1, 1, 1, 0},
        bad_line{"nan_position", "Sprite,Foreground,Centre,a.png,nan,0\n F,0,0,1,1\n", QUARN_SB_BAD_NUMBER, 2, 4, 1,
                 2, 0, 0},
        bad_line{"unknown_layer", "Sprite,Front,Centre,a.png,0,0\n F,0,0,1,1\n", QUARN_SB_UNKNOWN_LAYER, 2, 1, 1, 2,
                 0, 0},
        bad_line{"layer_number_out_of_range", "Sprite,5,Centre,a.png,0,0\n", QUARN_SB_UNKNOWN_LAYER, 2, 1, 1, 1, 0,
                 0},
        bad_line{"unknown_origin", "Sprite,Foreground,Center,a.png,0,0\n", QUARN_SB_UNKNOWN_ORIGIN, 2, 2, 1, 1, 0,
                 0},
        bad_line{"sprite_without_position", "Sprite,Foreground,Centre,a.png\n", QUARN_SB_WRONG_VALUE_COUNT, 2, 4, 1,
                 1, 0, 0},
        bad_line{"sprite_with_a_field_more", "Sprite,Foreground,Centre,a.png,0,0,0\n", QUARN_SB_WRONG_VALUE_COUNT, 2,
                 6, 1, 1, 0, 0},
        bad_line{"undefined_variable", "Sprite,Foreground,Centre,$money.png,0,0\n", QUARN_SB_UNDEFINED_VARIABLE, 2,
                 3, 0, 1, 1, 0},
        bad_line{"unknown_easing", "Sprite,Foreground,Centre,a.png,0,0\n F,35,0,1,1\n", QUARN_SB_UNKNOWN_EASING, 3, 1,
                 0, 1, 1, 1},
        bad_line{"unknown_parameter", "Sprite,Foreground,Centre,a.png,0,0\n P,0,0,1,X\n", QUARN_SB_UNKNOWN_PARAMETER,
                 3, 4, 1, 1, 1, 0},
        bad_line{"two_parameters", "Sprite,Foreground,Centre,a.png,0,0\n P,0,0,1,H,V\n", QUARN_SB_WRONG_VALUE_COUNT,
                 3, 5, 1, 1, 1, 0},
        bad_line{"end_before_start", "Sprite,Foreground,Centre,a.png,0,0\n F,0,100,50,1\n",
                 QUARN_SB_END_BEFORE_START, 3, 3, 0, 1, 1, 1},
        bad_line{"nested_loop", "Sprite,Foreground,Centre,a.png,0,0\n L,0,2\n  L,0,2\n  F,0,0,1,1\n",
                 QUARN_SB_NESTED_GROUP, 4, 0, 1, 1, 1, 1},
        bad_line{"depth_two_without_group", "Sprite,Foreground,Centre,a.png,0,0\n  F,0,0,1,1\n",
                 QUARN_SB_COMMAND_OUTSIDE_GROUP, 3, QUARN_SB_NO_FIELD, 0, 1, 1, 1},
        bad_line{"bad_loop_takes_its_commands", "Sprite,Foreground,Centre,a.png,0,0\n L,0\n  F,0,0,1,1\n  F,0,0,1,1\n F,0,0,1,1\n",
                 QUARN_SB_WRONG_VALUE_COUNT, 3, 2, 1, 3, 1, 1},
        bad_line{"bad_trigger_takes_its_commands", "Sprite,Foreground,Centre,a.png,0,0\n T,Passing,x,1\n  F,0,0,1,1\n",
                 QUARN_SB_BAD_NUMBER, 3, 2, 1, 2, 1, 0},
        bad_line{"unknown_loop_type", "Animation,Foreground,Centre,a.png,0,0,2,10,LoopTwice\n",
                 QUARN_SB_UNKNOWN_LOOP_TYPE, 2, 8, 0, 1, 1, 0}),
    [](const testing::TestParamInfo<bad_line>& info) { return std::string(info.param.name); });

TEST(StoryboardRead, BadVariableLinesAndOverlongRewrittenLines) {
    // The 40000-digit value makes "$big$big" expand to a line past the reader's length limit,
    // while $big alone is a valid definition.
    std::string big(40000, '9');
    const read_storyboard r = read_text("[Variables]\nnodollar=1\n$=2\n$big=" + big +
                                        "\n[Events]\nSprite,Foreground,Centre,a.png,$big$big,0\n F,0,0,1,1\n" + good);
    EXPECT_EQ(r.failure, "");
    ASSERT_EQ(r.diagnostics.size(), 3u);
    EXPECT_EQ(r.diagnostics[0].code, QUARN_SB_BAD_VARIABLE);
    EXPECT_EQ(r.diagnostics[0].line, 2u);
    EXPECT_EQ(r.diagnostics[1].code, QUARN_SB_BAD_VARIABLE);
    EXPECT_EQ(r.diagnostics[2].code, QUARN_SB_LINE_TOO_LONG);
    EXPECT_EQ(r.diagnostics[2].line, 6u);
    EXPECT_EQ(r.diagnostics[2].count, 2u) << "the dropped object's command goes with it";
    ASSERT_EQ(r.objects.size(), 1u);
    // Only the good sprite survives. The overlong sprite and its fade were dropped together.
    EXPECT_EQ(r.path(0), "ok.png");
}

TEST(StoryboardRead, LineNumbersCountEveryBreakKind) {
    // CR LF, a lone CR, LF CR (two breaks), a byte-order mark, blank and
    // comment lines, a second [Events] section.
    const std::string file = "\xEF\xBB\xBFosu file format v14\r\n\r\n[Events]\r\n// c\r\n\rSprite,Foreground,Centre,a.png,0,0\n\r"
                             " X,0,0,1,1\r\n[Colours]\nCombo1: 1,2,3\n[Events]\n\n Y\n";
    const read_storyboard r = read_text(file);
    EXPECT_EQ(r.failure, "");
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.object(0).line, 6u);
    ASSERT_EQ(r.diagnostics.size(), 2u);
    EXPECT_EQ(r.diagnostics[0].line, 8u);
    EXPECT_EQ(r.diagnostics[0].code, QUARN_SB_UNKNOWN_COMMAND);
    EXPECT_EQ(r.diagnostics[1].line, 13u);
    EXPECT_EQ(r.diagnostics[1].code, QUARN_SB_UNKNOWN_COMMAND)
        << "the object stays open across sections, as parse() reads a repeated section";
}

TEST(StoryboardRead, ASizingCallLearnsEverySizeAndSmallArraysAreNeverOverrun) {
    const std::string file =
        "[Variables]\n$p=\"x.png\"\n[Events]\n" + std::string(good) + "Sprite,Foreground,Centre,$p,0,0\n L,0,2\n  F,0,0,1,1\n"
        " T,Passing,0,1\n  F,0,0,1,1\n F,0,0,1,1,0,1\n Q\n";
    const read_storyboard full = read_text(file);
    EXPECT_EQ(full.failure, "");
    // The helper's first, sizing read has no arrays, so it reports INCOMPLETE while still counting
    // everything the file holds.
    EXPECT_EQ(full.sizing_status, QUARN_STORYBOARD_INCOMPLETE);
    EXPECT_EQ(full.sizes.object_count, 2u);
    // Five commands: the good fade, one in the loop, one in the trigger, and two steps from the
    // seven-field fade. " Q" gives the one diagnostic.
    EXPECT_EQ(full.sizes.command_count, 5u);
    EXPECT_EQ(full.sizes.loop_count, 1u);
    EXPECT_EQ(full.sizes.trigger_count, 1u);
    EXPECT_EQ(full.sizes.variable_count, 1u);
    EXPECT_EQ(full.sizes.diagnostic_count, 1u);
    // Only the path from $p is rewritten: "x.png" is 5 bytes.
    EXPECT_EQ(full.sizes.text_size, 5u);

    // One element less of each kind, in storage with a canary after it.
    std::vector<uint8_t> input(file.begin(), file.end());
    // The input is passed with QUARN_PADDING zero bytes after its stated length, as the byte array
    // in the bad-arguments case also provides.
    input.resize(file.size() + QUARN_PADDING, 0);
    // The work size is rounded up to whole uint64_t words, giving 8-byte-aligned storage; a
    // misaligned pointer is refused in the bad-arguments case.
    std::vector<uint64_t> work((quarn_storyboard_work_size(input.data(), file.size()) + 7) / 8);
    std::vector<quarn_sb_object> objects(2);
    std::vector<quarn_sb_command> commands(5);
    std::vector<uint8_t> text(5, 0xAB);
    quarn_storyboard sb{};
    sb.objects = objects.data();
    // Each capacity is one below the true count, and the spare slot past it holds a 0xCD or 0xAB
    // canary that must survive.
    sb.object_capacity = 1;
    sb.commands = commands.data();
    sb.command_capacity = 4;
    sb.text = text.data();
    sb.text_capacity = 4;
    sb.format_version = 14;
    std::memset(&objects[1], 0xCD, sizeof objects[1]);
    std::memset(&commands[4], 0xCD, sizeof commands[4]);
    EXPECT_EQ(quarn_storyboard_read(input.data(), file.size(), work.data(), work.size() * 8, &sb),
              QUARN_STORYBOARD_INCOMPLETE);
    // Counts report the full totals, 2, 5 and 5, not what fit, so a caller can size its arrays
    // from one INCOMPLETE call.
    EXPECT_EQ(sb.object_count, 2u);
    EXPECT_EQ(sb.command_count, 5u);
    EXPECT_EQ(sb.text_size, 5u);
    EXPECT_EQ(objects[1].line, 0xCDCDCDCDu);
    EXPECT_EQ(commands[4].line, 0xCDCDCDCDu);
    EXPECT_EQ(text[4], 0xAB);
    // "x.png" needs 5 bytes but only 4 are offered, so none of it is written.
    EXPECT_EQ(text[0], 0xAB) << "a text that does not fit is not written in part";
    // The object that did fit matches the full read, including counts and lifetime, which depend
    // on commands not stored.
    EXPECT_EQ(objects[0].command_count, full.objects[0].command_count);
    EXPECT_EQ(objects[0].end_time, full.objects[0].end_time);
    // Indexing refuses a storyboard whose read was incomplete.
    EXPECT_EQ(quarn_storyboard_index_size(&sb), QUARN_ANALYSIS_ERROR_INCOMPLETE);
}

TEST(StoryboardRead, BadArgumentsAreErrors) {
    quarn_storyboard sb{};
    // "[Variables]\n$a=1" is exactly 16 bytes, and the rest of the array is zero padding.
    const uint8_t bytes[QUARN_PADDING + 16] = "[Variables]\n$a=1";
    EXPECT_EQ(quarn_storyboard_read(bytes, 16, nullptr, 0, nullptr), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_storyboard_read(nullptr, 5, nullptr, 0, &sb), QUARN_ANALYSIS_ERROR_NULL);
    // This input defines a variable, so it needs work storage; none is an error.
    EXPECT_EQ(quarn_storyboard_read(bytes, 16, nullptr, 0, &sb), QUARN_ANALYSIS_ERROR_WORK);
    const uint64_t need = quarn_storyboard_work_size(bytes, 16);
    EXPECT_GT(need, 0u);
    std::vector<uint64_t> work(need / 8 + 1);
    // One byte short of the reported size fails, as does a pointer off by one byte from 8-byte
    // alignment.
    EXPECT_EQ(quarn_storyboard_read(bytes, 16, work.data(), need - 1, &sb), QUARN_ANALYSIS_ERROR_WORK);
    EXPECT_EQ(quarn_storyboard_read(bytes, 16, reinterpret_cast<uint8_t*>(work.data()) + 1, need, &sb),
              QUARN_ANALYSIS_ERROR_WORK);
    // A nonzero capacity with no objects array is a null error.
    sb.object_capacity = 3;
    EXPECT_EQ(quarn_storyboard_read(bytes, 16, work.data(), need, &sb), QUARN_ANALYSIS_ERROR_NULL);
    sb.object_capacity = 0;
    // With zero capacity and no arrays, the one variable cannot be stored, so the read is
    // incomplete but still counts it.
    EXPECT_EQ(quarn_storyboard_read(bytes, 16, work.data(), need, &sb), QUARN_STORYBOARD_INCOMPLETE)
        << "one variable and no room for it";
    EXPECT_EQ(sb.variable_count, 1u);
    // A null input of length 0 reads as an empty storyboard and succeeds.
    EXPECT_EQ(quarn_storyboard_read(nullptr, 0, nullptr, 0, &sb), 0) << "an empty input";
    EXPECT_EQ(sb.object_count, 0u);
    // The first 11 bytes are just "[Variables]", with no definition.
    EXPECT_EQ(quarn_storyboard_work_size(bytes, 11), 0u) << "a storyboard without variables needs no work storage";
    EXPECT_EQ(quarn_storyboard_diagnostic_name(0), nullptr);
    // 0 and 18 fall outside the named codes and give null.
    EXPECT_EQ(quarn_storyboard_diagnostic_name(18), nullptr);
    EXPECT_STREQ(quarn_storyboard_diagnostic_name(QUARN_SB_UNKNOWN_COMMAND), "unknown-command");
}

}  // namespace
