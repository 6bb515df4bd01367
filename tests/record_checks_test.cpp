// The checks that the fuzzers, the record dumps and the concurrency test rely
// on must be able to fail. Each case here breaks one promise on purpose (a
// doctored record, or a stand-in parse that misbehaves) and expects the check
// to name it. The cases run on the real parse of a small map first, which
// must pass every check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "checked_parse.h"
#include "engine/parse.h"
#include "harness/guarded_input.h"

namespace {

using namespace quarn::fuzz;

// Two sliders (the first with two curve segments), a circle and a spinner at
// version 128, and a title.
const std::string sample_text =
    "osu file format v128\n"
    "[Metadata]\n"
    "Title:checks\n"
    "[HitObjects]\n"
    "0,0,100,2,0,B|1:1|P|2:2|3:3,1,100\n"
    "10,10,200,1,0,0:0:0:0:\n"
    "20,20,300,6,0,L|5:5,2,50\n"
    "256,192,400,12,0,900\n";

// The settings bytes go in front of the map text, and the result is decoded the way the fuzzers
// decode their input. The static string is built once and lives for the whole run.
fuzz_case sample_case() {
    static const std::string bytes = std::string(reinterpret_cast<const char*>(full_settings), settings_bytes) + sample_text;
    return decode_fuzz_case(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The members are constructed before the body runs. The body places the text at the end of guarded
// memory, so a read past the padding faults, and then runs the real parse. Each corruption case
// builds a fresh instance, so it always starts from an outcome that passes every check.
struct valid_outcome {
    guarded_placement placement;
    array_storage storage;
    parse_outcome outcome;
    valid_outcome() {
        const fuzz_case c = sample_case();
        const uint8_t* input = placement.place(c.text, c.text_length, guarded_placement::side::end, 0);
        outcome = run_parse(&quarn::parse, c, input, c.text_length, storage);
    }
};

// Reinterprets the raw storage of array number `array` as T. The cases below treat index 3 as
// hit_objects, 4 as sliders and 5 as slider_segments.
template <typename T>
T* elements(parse_outcome& o, size_t array) {
    return reinterpret_cast<T*>(o.elements[array].data());
}

// The counts follow from sample_text. There are four objects and two sliders. The first slider has
// three points and the second has one, giving four control points. The first slider's two curve
// letters give the only two segments, so the L slider adds none. The start position is not stored
// as a control point.
TEST(RecordChecks, TheRealParseOfTheSamplePassesAndFillsEveryHitObjectArray) {
    valid_outcome v;
    EXPECT_EQ(check_invariants(v.outcome), "");
    EXPECT_EQ(v.outcome.after.hit_objects.count, 4u);
    EXPECT_EQ(v.outcome.after.sliders.count, 2u);
    EXPECT_EQ(v.outcome.after.slider_segments.count, 2u);
    EXPECT_EQ(v.outcome.after.control_points.count, 4u);
    // The record_checks harness agrees with the shared guarded harness.
    const auto guarded = quarn::test::parse_guarded(sample_text);
    EXPECT_EQ(guarded.map.control_points.count, 4u);
}

// expected is matched with find, so a case names only a distinctive part of the message.
struct corruption {
    const char* name;
    std::function<void(parse_outcome&)> apply;
    const char* expected;  // part of the message
};

// The cases lean on the sample's layout: hit_objects[1] is the circle, [2] the second slider and
// [3] the spinner. Setting sliders[1].first_point to 2 overlaps the first slider's points 0 to 2.
// Setting sliders[1].point_count to 2 runs past the four control points. Giving hit_objects[2]
// slider_index 0 repeats the first slider's index instead of taking the next one.
TEST(RecordChecks, EveryBrokenInvariantIsReported) {
    const corruption cases[] = {
        {"canary", [](parse_outcome& o) { o.damaged_canaries = "sliders "; }, "past the capacity of: sliders"},
        {"count above capacity", [](parse_outcome& o) { o.after.breaks.count = o.before.breaks.count + 1; },
         "breaks: count"},
        {"storage pointer", [](parse_outcome& o) { o.after.timing_points.data = nullptr; }, "storage pointer"},
        {"text before the input", [](parse_outcome& o) { o.after.title = {o.input - 1, 3}; }, "title: text_ref outside"},
        {"text past the end", [](parse_outcome& o) { o.after.title = {o.input + o.length - 2, 3}; },
         "title: text_ref outside"},
        {"text null with a length", [](parse_outcome& o) { o.after.video_file = {nullptr, 4}; }, "video_file"},
        {"bool byte", [](parse_outcome& o) { std::memset(&o.after.special_style, 2, 1); }, "bool field"},
        {"counter shrank", [](parse_outcome& o) { o.after.invalid_line_count = o.before.invalid_line_count - 1; },
         "counter shrank"},
        {"objects without a decoding path",
         [](parse_outcome& o) { o.after.fast_path_count = o.before.fast_path_count; o.after.general_path_count = o.before.general_path_count; },
         "decoded by the two paths"},
        {"circle_size clamp", [](parse_outcome& o) { o.after.circle_size = 11.0; }, "circle_size"},
        {"slider index skips", [](parse_outcome& o) { elements<hit_object>(o, 3)[2].slider_index = 0; },
         "hit_objects[2]: slider_index is not the next"},
        {"slider index on a circle", [](parse_outcome& o) { elements<hit_object>(o, 3)[1].slider_index = 1; },
         "hit_objects[1]: slider_index set"},
        {"circle end time", [](parse_outcome& o) { elements<hit_object>(o, 3)[1].end_time += 1; },
         "circle end_time"},
        {"spinner position", [](parse_outcome& o) { elements<hit_object>(o, 3)[3].x = 0; }, "spinner"},
        {"combo offset", [](parse_outcome& o) { elements<hit_object>(o, 3)[0].combo_offset = 8; }, "combo_offset"},
        {"hit sample outside", [](parse_outcome& o) { elements<hit_object>(o, 3)[1].hit_sample = {o.input + o.length, 1}; },
         "hit_sample outside"},
        {"kind bits", [](parse_outcome& o) { elements<hit_object>(o, 3)[1].type = 4; }, "no kind bit"},
        {"slider points overlap", [](parse_outcome& o) { elements<slider>(o, 4)[1].first_point = 2; },
         "sliders[1]: points do not follow"},
        {"slider points past the count", [](parse_outcome& o) { elements<slider>(o, 4)[1].point_count = 2; },
         "sliders[1]: first_point + point_count past"},
        {"slider segments past the count", [](parse_outcome& o) { elements<slider>(o, 4)[0].segment_count = 3; },
         "past the slider_segments count"},
        {"segment junction", [](parse_outcome& o) { elements<slider_segment>(o, 5)[1].first_point = 2; },
         "slider_segments[1]: does not start"},
        {"segments short of the last point", [](parse_outcome& o) { elements<slider_segment>(o, 5)[1].point_count = 1; },
         "do not end at its last point"},
        {"segment curve letter", [](parse_outcome& o) { elements<slider_segment>(o, 5)[0].curve_type = 'X'; },
         "no curve letter"},
        {"repeat count", [](parse_outcome& o) { elements<slider>(o, 4)[0].repeat_count = 0; }, "repeat_count"},
        {"sliders without objects", [](parse_outcome& o) { o.after.sliders.count = 3; o.after.control_points.count = 5; },
         "sliders count differs"},
        {"stray control points", [](parse_outcome& o) { o.after.control_points.count = 5; },
         "control_points count differs"},
        {"unrequested field", [](parse_outcome& o) { o.flags &= ~QUARN_PARSE_METADATA; }, "not requested changed title"},
        {"unrequested array", [](parse_outcome& o) { o.flags &= ~QUARN_PARSE_HIT_OBJECTS; },
         "not requested changed fast_path_count"},
        {"unrequested approach rate",
         [](parse_outcome& o) { o.flags &= ~QUARN_PARSE_DIFFICULTY; o.after.approach_rate = 1.0; },
         "approach_rate"},
    };
    // SCOPED_TRACE adds the case's name to any failure inside the loop body.
    for (const corruption& c : cases) {
        SCOPED_TRACE(c.name);
        valid_outcome v;
        // Arrays whose counts a case raises need their elements copied out too.
        c.apply(v.outcome);
        // An empty string means every check passed, as the first test expects for the uncorrupted
        // parse.
        const std::string message = check_invariants(v.outcome);
        EXPECT_NE(message.find(c.expected), std::string::npos) << "got: '" << message << "'";
    }
}

// Stand-in parse functions that break the contract.
void reads_the_padding(const uint8_t* data, uint64_t length, beatmap* out, uint32_t) {
    // Reads a byte inside the padding, 17 bytes past the end, so the result depends on what the
    // padding holds. checked_parse reports this as depending on the padding.
    out->audio_lead_in = data[length + 17];
    out->velocity_presets.count = 0;
    // Zeroing every count keeps the array checks quiet, so the padding dependence is the only
    // failure reported.
    for (size_t i = 0; i < array_count; ++i) array_of(*out, i)->count = 0;
}
void writes_past_a_capacity(const uint8_t*, uint64_t, beatmap* out, uint32_t) {
    // The count on entry is read as the array's capacity, and one uint32_t is written just past
    // it. checked_parse names combo_colours as written past its capacity.
    const uint64_t capacity = out->combo_colours.count;
    static_cast<uint32_t*>(out->combo_colours.data)[capacity] = 7;
    for (size_t i = 0; i < array_count; ++i) array_of(*out, i)->count = 0;
}
void keeps_state_between_calls(const uint8_t*, uint64_t, beatmap* out, uint32_t) {
    // The static counter makes the second call write a different grid_size from the first, which
    // is reported as a "second call" difference.
    static int32_t calls = 0;
    out->grid_size = ++calls;
    for (size_t i = 0; i < array_count; ++i) array_of(*out, i)->count = 0;
}
void reads_past_the_padding(const uint8_t* data, uint64_t length, beatmap* out, uint32_t) {
    // Index length + QUARN_PADDING is the first byte after the padding. With side::end placement,
    // reading it faults. volatile keeps the read from being optimised away.
    out->audio_lead_in = static_cast<const volatile uint8_t*>(data)[length + QUARN_PADDING];
}
void reads_before_the_input(const uint8_t* data, uint64_t, beatmap* out, uint32_t) {
    // The byte just before the input. It faults only because this case places the text with
    // side::start.
    out->audio_lead_in = static_cast<const volatile uint8_t*>(data)[-1];
}

TEST(RecordChecks, APaddingDependenceIsReported) {
    checked_parse_workspace w;
    std::string failure;
    checked_parse(&reads_the_padding, sample_case(), w, failure);
    EXPECT_NE(failure.find("depends on the padding"), std::string::npos) << failure;
}

TEST(RecordChecks, AWritePastACapacityIsReported) {
    checked_parse_workspace w;
    std::string failure;
    checked_parse(&writes_past_a_capacity, sample_case(), w, failure);
    EXPECT_NE(failure.find("past the capacity of: combo_colours"), std::string::npos) << failure;
}

TEST(RecordChecks, StateKeptBetweenCallsIsReported) {
    checked_parse_workspace w;
    std::string failure;
    checked_parse(&keeps_state_between_calls, sample_case(), w, failure);
    EXPECT_NE(failure.find("second call"), std::string::npos) << failure;
}

TEST(RecordChecksDeathTest, ReadsOutsideTheInputAndItsPaddingFault) {
    // The threadsafe style runs each death statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fuzz_case c = sample_case();
    // The empty pattern matches any output, so only the crash itself is checked.
    EXPECT_DEATH(
        {
            guarded_placement p;
            array_storage s;
            const uint8_t* input = p.place(c.text, c.text_length, guarded_placement::side::end, 0);
            run_parse(&reads_past_the_padding, c, input, c.text_length, s);
        },
        "");
    EXPECT_DEATH(
        {
            guarded_placement p;
            array_storage s;
            const uint8_t* input = p.place(c.text, c.text_length, guarded_placement::side::start, 0);
            run_parse(&reads_before_the_input, c, input, c.text_length, s);
        },
        "");
}

}  // namespace
