// Evaluating storyboards: each property's command in force, overlapping
// commands, loops, flips and blending, limits, animation frames, frames over
// several storyboards, and the index's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "storyboard_run.h"

namespace {

using quarn::fuzz::frame_of;
using quarn::fuzz::read_storyboard;
using quarn::fuzz::read_text;
using quarn::fuzz::state_of;

// Every test builds its storyboard here: the text gets an [Events] header, and the read must end
// with no failure, index status 0 and no diagnostics.
read_storyboard events(const std::string& lines) {
    read_storyboard r = read_text("[Events]\n" + lines);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.index_status, 0);
    // The streamed message is built only when the check fails, so diagnostics[0] is read only when
    // at least one diagnostic exists.
    EXPECT_TRUE(r.diagnostics.empty()) << quarn_storyboard_diagnostic_name(r.diagnostics[0].code);
    return r;
}

double opacity(const read_storyboard& r, double t, uint32_t object = 0) { return state_of(r, object, t).opacity; }

TEST(StoryboardState, DefaultsAndOneCommandBeforeDuringAndAfter) {
    const read_storyboard r = events("Sprite,Foreground,Centre,a.png,320,240\n F,0,1000,2000,0.2,1\n F,3,3000,4000,0,1\n");
    // At 500 no command has started, so position comes from the sprite line, scale, rotation and
    // colour from defaults, and opacity from the first fade's start value.
    const quarn_sb_state s = state_of(r, 0, 500);
    EXPECT_EQ(s.x, 320);
    EXPECT_EQ(s.y, 240);
    EXPECT_EQ(s.scale_x, 1);
    EXPECT_EQ(s.scale_y, 1);
    EXPECT_EQ(s.rotation, 0);
    EXPECT_EQ(s.red, 255);
    EXPECT_EQ(s.green, 255);
    EXPECT_EQ(s.blue, 255);
    EXPECT_EQ(s.opacity, 0.2) << "before the first command: its start value";
    EXPECT_EQ(s.flags, 0u) << "not yet alive";
    // Linear fade halfway from 0.2 to 1: 0.2 + 0.8 × 0.5 = 0.6.
    EXPECT_DOUBLE_EQ(opacity(r, 1500), 0.6);
    EXPECT_EQ(opacity(r, 2000), 1);
    EXPECT_EQ(opacity(r, 2500), 1) << "between commands the last end value holds";
    EXPECT_DOUBLE_EQ(opacity(r, 3500), 0.25) << "quad in at one half";
    EXPECT_EQ(opacity(r, 9000), 1) << "after the last: its end value";
    EXPECT_EQ(state_of(r, 0, 1500).flags, QUARN_SB_STATE_ACTIVE | QUARN_SB_STATE_VISIBLE);
    EXPECT_EQ(state_of(r, 0, 4000).flags & QUARN_SB_STATE_ACTIVE, QUARN_SB_STATE_ACTIVE) << "the end is inside";
    EXPECT_EQ(state_of(r, 0, 4000.5).flags, 0u);
    EXPECT_EQ(state_of(r, 0, 3000).flags, QUARN_SB_STATE_ACTIVE) << "opacity 0: active but not visible";
}

TEST(StoryboardState, TheLaterStartingCommandWinsAlsoAfterItEnded) {
    const read_storyboard r = events("Sprite,Foreground,Centre,a.png,0,0\n F,0,0,3000,0,1\n F,0,500,700,0.5,0.2\n");
    // At 300 only the long fade has started: 300 / 3000 from 0 to 1 gives 0.1. At 600 the short
    // one started later and wins: halfway from 0.5 to 0.2 gives 0.35.
    EXPECT_DOUBLE_EQ(opacity(r, 300), 0.1);
    EXPECT_DOUBLE_EQ(opacity(r, 600), 0.35);
    // The short fade ended at 700, yet it still outranks the long one running until 3000, because
    // ranking goes by start time.
    EXPECT_EQ(opacity(r, 800), 0.2);
    EXPECT_EQ(opacity(r, 5000), 0.2);
}

TEST(StoryboardState, OfCommandsStartingTogetherTheLaterWrittenWins) {
    const read_storyboard r =
        events("Sprite,Foreground,Centre,a.png,0,0\n F,0,1000,2000,0,1\n F,0,1000,1500,0.5,0.5\n");
    // Both start at 1000, so the second written fade, constant at 0.5, wins everywhere, even at
    // 1800 after its own end at 1500.
    EXPECT_EQ(opacity(r, 1200), 0.5);
    EXPECT_EQ(opacity(r, 500), 0.5) << "before: the value the property takes at the first start";
    EXPECT_EQ(opacity(r, 1800), 0.5);
}

TEST(StoryboardState, CommandsWrittenOutOfTimeOrderGoByTheirTimes) {
    const read_storyboard r = events("Sprite,Foreground,Centre,a.png,0,0\n F,0,2000,3000,1,0\n F,0,0,1000,0,1\n");
    // The fade written second runs first. At 500 it is halfway up, at 1500 its end value holds,
    // and at 2500 the first written fade is halfway down.
    EXPECT_EQ(opacity(r, 500), 0.5);
    EXPECT_EQ(opacity(r, 1500), 1);
    EXPECT_EQ(opacity(r, 2500), 0.5);
    // The object's span is the earliest start and latest end over its commands, whatever their
    // written order.
    EXPECT_EQ(r.object(0).start_time, 0);
    EXPECT_EQ(r.object(0).end_time, 3000);
}

TEST(StoryboardState, MoveAndItsAxesScaleAndVectorScale) {
    const read_storyboard r = events(
        "Sprite,Foreground,Centre,a.png,5,6\n M,0,0,1000,0,0,100,100\n MX,0,500,600,50,60\n"
        " S,0,0,,2\n V,0,100,,3,4\n R,0,0,1000,0,3.14\n C,0,0,1000,0,100,200,100,200,0\n");
    // At 700, M is 0.7 through, giving y 70. MX ended at 600 on 60 and, starting later, owns x. V
    // from 100 replaces S. Colour at 0.7 gives red 0→100 = 70, green 100→200 = 170, blue 200→0 =
    // 60.
    const quarn_sb_state s = state_of(r, 0, 700);
    EXPECT_EQ(s.x, 60) << "MX started later than M";
    EXPECT_DOUBLE_EQ(s.y, 70) << "M still drives y";
    EXPECT_EQ(s.scale_x, 3);
    EXPECT_EQ(s.scale_y, 4);
    EXPECT_DOUBLE_EQ(s.rotation, 0.7 * 3.14);
    EXPECT_DOUBLE_EQ(s.red, 70);
    EXPECT_DOUBLE_EQ(s.green, 170);
    EXPECT_DOUBLE_EQ(s.blue, 60);
    // At 50, V has not started, so the instant S sets both axes, and M at 0.05 of the way gives x
    // 5.
    const quarn_sb_state early = state_of(r, 0, 50);
    EXPECT_EQ(early.scale_x, 2) << "S sets both axes";
    EXPECT_EQ(early.scale_y, 2);
    EXPECT_DOUBLE_EQ(early.x, 5);
}

TEST(StoryboardState, LoopIterationsFollowOneAnother) {
    // The body spans 0 to 200, so iterations begin at 1000, 1200 and 1400, ending the object at
    // 1600.
    const read_storyboard r =
        events("Sprite,Foreground,Centre,a.png,0,0\n L,1000,3\n  F,0,0,100,0,1\n  F,0,100,200,1,0\n");
    EXPECT_EQ(r.object(0).start_time, 1000);
    EXPECT_EQ(r.object(0).end_time, 1600);
    EXPECT_EQ(opacity(r, 500), 0) << "before the loop: the first command's start value";
    EXPECT_EQ(opacity(r, 1050), 0.5);
    EXPECT_EQ(opacity(r, 1100), 1);
    EXPECT_EQ(opacity(r, 1150), 0.5);
    // 1225 is 25 into the second iteration, a quarter up the first fade; 1575 is 175 into the
    // third, three quarters down the second fade.
    EXPECT_EQ(opacity(r, 1225), 0.25) << "second iteration";
    EXPECT_EQ(opacity(r, 1575), 0.25) << "third iteration";
    EXPECT_EQ(opacity(r, 1700), 0) << "after the last iteration";
}

TEST(StoryboardState, LoopBodiesThatStartLateAndTracksThatStartLaterStill) {
    // The first body starts at 500 and lasts 100, so iterations run 1500–1600 and 1600–1700, each
    // as long as the body's span; at 1650 the second move is halfway to 10.
    const read_storyboard r = events(
        "Sprite,Foreground,Centre,a.png,0,0\n L,1000,2\n  M,0,500,600,0,0,10,10\n"
        "Sprite,Foreground,Centre,b.png,0,0\n L,0,2\n  F,0,0,100,0,1\n  MX,0,50,100,0,10\n");
    EXPECT_EQ(r.loops[0].body_start, 500);
    EXPECT_EQ(r.object(0).start_time, 1500);
    EXPECT_EQ(r.object(0).end_time, 1700);
    EXPECT_EQ(state_of(r, 0, 1650).x, 5);
    // At 120 the second iteration's fade is 20 of 100 in, while its MX (150–200) has not begun, so
    // the first MX's end keeps x at 10; at 175 it is halfway.
    const quarn_sb_state s = state_of(r, 1, 120);
    EXPECT_DOUBLE_EQ(s.opacity, 0.2);
    EXPECT_EQ(s.x, 10) << "the second iteration's MX has not started: the first one's end holds";
    EXPECT_EQ(state_of(r, 1, 175).x, 5);
}

TEST(StoryboardState, LoopsAndOwnCommandsByTheSameRule) {
    const read_storyboard r =
        events("Sprite,Foreground,Centre,a.png,0,0\n F,0,0,5000,0,1\n L,1000,2\n  F,0,0,100,0.5,0.5\n");
    // At 500 only the long fade runs, giving 0.1. The loop's commands start later, and its last
    // iteration, starting at 1100, keeps 0.5 to the end.
    EXPECT_DOUBLE_EQ(opacity(r, 500), 0.1);
    EXPECT_EQ(opacity(r, 1050), 0.5);
    EXPECT_EQ(opacity(r, 4000), 0.5) << "the loop's last iteration started after the long fade";
}

TEST(StoryboardState, FlipsAndBlendingHoldWhileTheirCommandsRun) {
    // The single-value F holds opacity 1 so the object stays active. H runs 100–200, A holds from
    // 300, and the loop body spans 0 to 100, so V runs 1000–1050 and 1100–1150.
    const read_storyboard r = events(
        "Sprite,Foreground,Centre,a.png,0,0\n F,0,0,3000,1\n P,0,100,200,H\n P,0,300,,A\n L,1000,2\n  P,0,0,50,V\n"
        "  F,0,0,100,1\n");
    EXPECT_EQ(state_of(r, 0, 50).flags & 0x1Cu, 0u);
    EXPECT_EQ(state_of(r, 0, 150).flags & 0x1Cu, QUARN_SB_STATE_FLIP_H);
    EXPECT_EQ(state_of(r, 0, 250).flags & 0x1Cu, 0u);
    EXPECT_EQ(state_of(r, 0, 2900).flags & 0x1Cu, QUARN_SB_STATE_ADDITIVE) << "an instant P holds from then on";
    // Only FLIP_V is masked here, since the additive flag is already on from 300.
    EXPECT_EQ(state_of(r, 0, 1020).flags & QUARN_SB_STATE_FLIP_V, QUARN_SB_STATE_FLIP_V);
    EXPECT_EQ(state_of(r, 0, 1080).flags & QUARN_SB_STATE_FLIP_V, 0u);
    EXPECT_EQ(state_of(r, 0, 1130).flags & QUARN_SB_STATE_FLIP_V, QUARN_SB_STATE_FLIP_V) << "second iteration";
    EXPECT_EQ(state_of(r, 0, 1180).flags & QUARN_SB_STATE_FLIP_V, 0u);
}

TEST(StoryboardState, OpacityAndColourAreLimitedWhereEasingsOvershoot) {
    const read_storyboard r =
        events("Sprite,Foreground,Centre,a.png,0,0\n F,29,0,1000,0,1\n C,30,0,1000,0,0,0,255,255,255\n"
               " M,30,0,1000,0,0,100,100\n");
    // Easings 29 and 30 overshoot: opacity is limited to 0, leaving the object active but not
    // visible, red is limited to 255, and x passes 100 unchecked.
    const quarn_sb_state s = state_of(r, 0, 300);
    EXPECT_EQ(s.opacity, 0) << "back in dips below 0";
    EXPECT_EQ(s.flags, QUARN_SB_STATE_ACTIVE);
    const quarn_sb_state t = state_of(r, 0, 500);
    EXPECT_EQ(t.red, 255) << "back out overshoots 255";
    EXPECT_GT(t.x, 100) << "positions are not limited";
}

TEST(StoryboardState, AnimationFrames) {
    // Each animation has four frames. The first two wait 100 per frame and the third waits 0. The
    // second plays once. Each object starts with its fade at 1000.
    const read_storyboard r = events(
        "Animation,Foreground,Centre,f.png,0,0,4,100\n F,0,1000,3000,1\n"
        "Animation,Foreground,Centre,g.png,0,0,4,100,LoopOnce\n F,0,1000,3000,1\n"
        "Animation,Foreground,Centre,h.png,0,0,4,0\n F,0,1000,3000,1\n");
    const struct {
        double t;
        uint32_t forever, once;
    } cases[] = {{500, 0, 0}, {1000, 0, 0}, {1099, 0, 0}, {1150, 1, 1}, {1399, 3, 3}, {1450, 0, 3}, {2950, 3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(state_of(r, 0, c.t).frame, c.forever) << c.t;
        EXPECT_EQ(state_of(r, 1, c.t).frame, c.once) << c.t;
        EXPECT_EQ(state_of(r, 2, c.t).frame, 0u) << "a delay of 0 shows the first frame";
    }
    uint8_t name[32];
    // The frame number goes before the extension, and the return is the length written: f.png with
    // 12 gives f12.png, 7 bytes.
    EXPECT_EQ(quarn_storyboard_frame_path(&r.object(0), 12, name, sizeof name), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 7), "f12.png");
    quarn_sb_object o{};
    const auto frame_name = [&](const char* path, uint32_t frame) {
        o.path = {reinterpret_cast<const uint8_t*>(path), std::strlen(path)};
        const int64_t n = quarn_storyboard_frame_path(&o, frame, name, sizeof name);
        return std::string(reinterpret_cast<char*>(name), static_cast<size_t>(n));
    };
    // Only a dot in the last path part, after either slash kind, counts as an extension; without
    // one the number is appended.
    EXPECT_EQ(frame_name("sb/a.b/fire", 3), "sb/a.b/fire3");
    EXPECT_EQ(frame_name("sb\\x.y.png", 0), "sb\\x.y0.png");
    EXPECT_EQ(frame_name("abc", 7), "abc7");
    // A null buffer of size 0 returns the length needed: 3 for abc plus 10 digits.
    EXPECT_EQ(quarn_storyboard_frame_path(&o, 4000000000u, nullptr, 0), 13) << "sizing: 3 + 10 digits";
}

TEST(StoryboardState, FramesListActiveDrawablesByLayerThenStoryboardThenFile) {
    const read_storyboard set = events(
        "Sprite,Foreground,Centre,a1.png,0,0\n F,0,0,1000,1\n"
        "Sprite,Background,Centre,a2.png,0,0\n F,0,0,1000,1\n"
        "Sprite,Background,Centre,a3.png,0,0\n F,0,2000,3000,1\n"
        "Sample,100,Background,s.wav\n");
    const read_storyboard map = events(
        "Sprite,Overlay,Centre,b0.png,0,0\n F,0,0,1000,1\n"
        "Sprite,Background,Centre,b1.png,0,0\n F,0,0,1000,1\n"
        "Sprite,Foreground,Centre,b2.png,0,0\n F,0,500,1000,1\n");
    // Active at 600 are a1, a2, b0, b1 and b2; a3 waits until 2000 and the sample is not drawn.
    const std::vector<quarn_sb_state> frame = frame_of({&set, &map}, 600);
    ASSERT_EQ(frame.size(), 5u);
    // Background first (a2, then b1, by storyboard), then Foreground (a1, b2), then Overlay (b0).
    const uint32_t expected[][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 2}, {1, 0}};  // {board, object}
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(frame[i].board, expected[i][0]) << i;
        EXPECT_EQ(frame[i].object, expected[i][1]) << i;
        // Entries 0 and 2 belong to the first storyboard; each entry must match its single-object
        // state byte for byte once board is filled in.
        quarn_sb_state single = state_of(i == 0 || i == 2 ? set : map, frame[i].object, 600);
        single.board = frame[i].board;
        EXPECT_EQ(std::memcmp(&single, &frame[i], sizeof single), 0) << i;
    }
    EXPECT_EQ(frame_of({&set, &map}, 100).size(), 4u) << "b2 starts at 500, a3 at 2000; samples are not drawn";

    // A small capacity gets the first states and the full count.
    const quarn_storyboard* boards[] = {&set.sb, &map.sb};
    const void* indexes[] = {set.index.data(), map.index.data()};
    quarn_sb_state two[3] = {};
    // The sentinel shows the call writes no further than the capacity of 2, yet still returns all
    // 5.
    two[2].object = 77;
    EXPECT_EQ(quarn_storyboard_frame(boards, indexes, 2, 600, two, 2), 5);
    EXPECT_EQ(two[1].object, 1u);
    EXPECT_EQ(two[2].object, 77u);
}

TEST(StoryboardState, TheIndexBelongsToItsStoryboard) {
    const read_storyboard a = events("Sprite,Foreground,Centre,a.png,0,0\n F,0,0,1000,1\n");
    const read_storyboard b = events("Sprite,Foreground,Centre,b.png,0,0\n F,0,0,1000,1\n");
    quarn_sb_state s{};
    // An index built for b is refused for a, object 1 is past a's only object, and a null index or
    // output is refused.
    EXPECT_EQ(quarn_storyboard_state_at(&a.sb, b.index.data(), 0, 0, &s), QUARN_ANALYSIS_ERROR_MISMATCH);
    EXPECT_EQ(quarn_storyboard_state_at(&a.sb, a.index.data(), 1, 0, &s), QUARN_ANALYSIS_ERROR_INDEX);
    EXPECT_EQ(quarn_storyboard_state_at(&a.sb, nullptr, 0, 0, &s), QUARN_ANALYSIS_ERROR_NULL);
    EXPECT_EQ(quarn_storyboard_state_at(&a.sb, a.index.data(), 0, 0, nullptr), QUARN_ANALYSIS_ERROR_NULL);
    const quarn_storyboard* boards[] = {&a.sb};
    const void* wrong[] = {b.index.data()};
    EXPECT_EQ(quarn_storyboard_frame(boards, wrong, 1, 0, &s, 1), QUARN_ANALYSIS_ERROR_MISMATCH);
    // Zero storyboards give an empty frame, count 0, even with null arrays.
    EXPECT_EQ(quarn_storyboard_frame(nullptr, nullptr, 0, 0, nullptr, 0), 0);
    const quarn_sb_state at_nan = state_of(a, 0, std::nan(""));
    const quarn_sb_state at_zero = state_of(a, 0, 0);
    EXPECT_EQ(std::memcmp(&at_nan, &at_zero, sizeof at_nan), 0) << "NaN counts as 0";

    // An element pointing outside the counts is refused by the index.
    read_storyboard c = events("Sprite,Foreground,Centre,a.png,0,0\n L,0,2\n  F,0,0,1000,1\n");
    // Five commands where the object has one, and then a group number of 9, are each refused as a
    // record error.
    c.objects[0].command_count = 5;
    EXPECT_EQ(quarn_storyboard_index_size(&c.sb), QUARN_ANALYSIS_ERROR_RECORD);
    c.objects[0].command_count = 1;
    c.commands[0].group = 9;
    EXPECT_EQ(quarn_storyboard_index_size(&c.sb), QUARN_ANALYSIS_ERROR_RECORD);
    // Four 64-bit words, 32 bytes, are too little room to build a's index.
    std::vector<uint64_t> small(4);
    EXPECT_EQ(quarn_storyboard_index(&a.sb, small.data(), small.size() * 8), QUARN_ANALYSIS_ERROR_WORK);
}

}  // namespace
