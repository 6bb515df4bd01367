// "[General]": each key's conversion, bounds and rejection.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "harness/guarded_input.h"
#include "key_value_cases.h"

namespace quarn::test {
namespace {

// Every case text is appended after one of these headers. v14 gives current rules and v4 gives the
// rules of versions before 5.
constexpr std::string_view v14 = "osu file format v14\n[General]\n";
constexpr std::string_view v4 = "osu file format v4\n[General]\n";
// Only the [General] section is requested, so the cases exercise its keys alone.
constexpr uint32_t general = QUARN_PARSE_GENERAL;

// In each row, the third column is the expected field value and the fourth the expected
// invalid-line count. A rejected line leaves the field at the value sentinel_beatmap set, such as
// 101 for audio_lead_in or 2 for mode, and counts as one invalid line. AudioLeadIn rejects
// -2147483648, and Mode only takes 0 to 3.
TEST(General, IntegerKeys) {
    const field_case<int32_t> cases[] = {
        {"AudioLeadIn: 1500", &beatmap::audio_lead_in, 1500, 0},
        {"AudioLeadIn:-2147483647", &beatmap::audio_lead_in, -2147483647, 0},
        {"AudioLeadIn:2147483647", &beatmap::audio_lead_in, 2147483647, 0},
        {"AudioLeadIn:-2147483648", &beatmap::audio_lead_in, 101, 1},
        {"AudioLeadIn:2147483648", &beatmap::audio_lead_in, 101, 1},
        {"AudioLeadIn:12abc", &beatmap::audio_lead_in, 101, 1},
        {"AudioLeadIn:1.5", &beatmap::audio_lead_in, 101, 1},
        {"AudioLeadIn:", &beatmap::audio_lead_in, 101, 1},
        {"CountdownOffset:+3", &beatmap::countdown_offset, 3, 0},
        {"CountdownOffset:three", &beatmap::countdown_offset, 106, 1},
        {"SampleVolume:250", &beatmap::sample_volume, 250, 0},  // no clamp to a volume range
        {"SampleVolume:-5", &beatmap::sample_volume, -5, 0},
        {"SampleVolume:5 5", &beatmap::sample_volume, 105, 1},
        {"Mode:0", &beatmap::mode, 0, 0},
        {"Mode:3", &beatmap::mode, 3, 0},
        {"Mode:4", &beatmap::mode, 2, 1},
        {"Mode:-1", &beatmap::mode, 2, 1},
        {"Mode:1.0", &beatmap::mode, 2, 1},
        {"Mode:", &beatmap::mode, 2, 1},
    };
    check_cases(v14, general, cases);
}

TEST(General, Countdown) {
    // Names are case-sensitive. 'Normal, HalfSpeed' gives 3, the same as DoubleSpeed. Unlike
    // AudioLeadIn, a plain integer of any size is kept, INT32_MIN included.
    const field_case<int32_t> cases[] = {
        {"Countdown:None", &beatmap::countdown, 0, 0},
        {"Countdown:DoubleSpeed", &beatmap::countdown, 3, 0},
        {"Countdown:Normal, HalfSpeed", &beatmap::countdown, 3, 0},
        {"Countdown:7", &beatmap::countdown, 7, 0},
        {"Countdown:-2147483648", &beatmap::countdown, INT32_MIN, 0},
        {"Countdown:Fast", &beatmap::countdown, 103, 1},
        {"Countdown:normal", &beatmap::countdown, 103, 1},
        {"Countdown:Normal,", &beatmap::countdown, 103, 1},
        {"Countdown:", &beatmap::countdown, 103, 1},
    };
    check_cases(v14, general, cases);
}

TEST(General, SampleSetTakesOneValueFromZeroToThree) {
    // SampleSet takes a name or a digit 0 to 3, trimmed of blanks. A ',' rejects the line even
    // when the names are valid.
    const field_case<int32_t> cases[] = {
        {"SampleSet:None", &beatmap::sample_set, 0, 0},
        {"SampleSet:Normal", &beatmap::sample_set, 1, 0},
        {"SampleSet:Soft", &beatmap::sample_set, 2, 0},
        {"SampleSet:Drum", &beatmap::sample_set, 3, 0},
        {"SampleSet: 2 ", &beatmap::sample_set, 2, 0},
        {"SampleSet:0", &beatmap::sample_set, 0, 0},
        // A list would be a valid enumeration; any "," rejects it first.
        {"SampleSet:Normal,Soft", &beatmap::sample_set, 104, 1},
        {"SampleSet:Soft,", &beatmap::sample_set, 104, 1},
        {"SampleSet:4", &beatmap::sample_set, 104, 1},
        {"SampleSet:-1", &beatmap::sample_set, 104, 1},
        {"SampleSet:Hard", &beatmap::sample_set, 104, 1},
        {"SampleSet:", &beatmap::sample_set, 104, 1},
    };
    check_cases(v14, general, cases);
}

// Versions 5 and up store the time as written.
TEST(General, PreviewTimeOffsetBeforeVersionFive) {
    const field_case<int32_t> current[] = {
        {"PreviewTime:1000", &beatmap::preview_time, 1000, 0},
        {"PreviewTime:-1", &beatmap::preview_time, -1, 0},
        {"PreviewTime:2147483647", &beatmap::preview_time, 2147483647, 0},
        {"PreviewTime:x", &beatmap::preview_time, 102, 1},
    };
    check_cases(v14, general, current);
    check_cases("osu file format v5\n[General]\n", general, current);

    // Before version 5, 24 is added to every value except -1: 1000 gives 1024 and -2 gives 22. The
    // sum wraps at 32 bits, so 2147483647+24 gives -2147483625. v-3 counts as early.
    const field_case<int32_t> early[] = {
        {"PreviewTime:1000", &beatmap::preview_time, 1024, 0},
        {"PreviewTime:-1", &beatmap::preview_time, -1, 0},
        {"PreviewTime:-2", &beatmap::preview_time, 22, 0},
        {"PreviewTime:0", &beatmap::preview_time, 24, 0},
        // 32-bit two's complement: the sum wraps.
        {"PreviewTime:2147483640", &beatmap::preview_time, -2147483632, 0},
        {"PreviewTime:2147483647", &beatmap::preview_time, -2147483625, 0},
        {"PreviewTime:-2147483647", &beatmap::preview_time, -2147483623, 0},
        {"PreviewTime:x", &beatmap::preview_time, 102, 1},
    };
    check_cases(v4, general, early);
    check_cases("osu file format v-3\n[General]\n", general, early);
}

TEST(General, PreviewTimeUsesTheCallersVersionWithoutAVersionLine) {
    // With no version line, the version already in the passed beatmap decides the rule. Here that
    // is 3, so 1000 becomes 1024.
    beatmap initial = sentinel_beatmap();
    initial.format_version = 3;
    const parse_result r = parse_guarded("[General]\nPreviewTime:1000", general, initial);
    EXPECT_EQ(r.map.preview_time, 1024);
}

TEST(General, StackLeniencyIsReadAtFloatPrecision) {
    // The text is read as a float and widened, so 0.7 comes back as the float's value. 1e-50
    // underflows to 0. 2147483648 is still accepted but 3e9 is not, and inf, nan and trailing text
    // are all rejected.
    const field_case<double> cases[] = {
        {"StackLeniency:0.7", &beatmap::stack_leniency, static_cast<double>(0.7f), 0},
        {"StackLeniency: 0.5\t", &beatmap::stack_leniency, 0.5, 0},
        {"StackLeniency:-3", &beatmap::stack_leniency, -3.0, 0},  // no clamp
        {"StackLeniency:-0", &beatmap::stack_leniency, -0.0, 0},
        {"StackLeniency:1e-50", &beatmap::stack_leniency, 0.0, 0},
        {"StackLeniency:2147483648", &beatmap::stack_leniency, 2147483648.0, 0},
        {"StackLeniency:3e9", &beatmap::stack_leniency, 0.125, 1},
        {"StackLeniency:inf", &beatmap::stack_leniency, 0.125, 1},
        {"StackLeniency:nan", &beatmap::stack_leniency, 0.125, 1},
        {"StackLeniency:0.7x", &beatmap::stack_leniency, 0.125, 1},
        {"StackLeniency:", &beatmap::stack_leniency, 0.125, 1},
    };
    check_cases(v14, general, cases);
    EXPECT_EQ(static_cast<double>(0.7f), 0.699999988079071);
}

TEST(General, SwitchesTakeAnyIntegerAndOnlyOneIsTrue) {
    bool beatmap::*const switches[] = {&beatmap::samples_match_playback_rate, &beatmap::letterbox_in_breaks,
                                       &beatmap::widescreen_storyboard, &beatmap::epilepsy_warning,
                                       &beatmap::special_style};
    const char* keys[] = {"SamplesMatchPlaybackRate", "LetterboxInBreaks", "WidescreenStoryboard", "EpilepsyWarning",
                          "SpecialStyle"};
    // One row is run against each of the five switch keys in turn.
    struct row {
        // The '|' separates values that become separate key lines, read in order, so the last
        // accepted line decides the field.
        const char* values;  // one value per line, in order
        bool expected;
        uint32_t invalid;
    };
    // A switch is true only for the integer 1, and ' +1 ' and '01' also count as 1. Other integers
    // give false. '0|true' stays false, while a lone 'true' expects true despite being rejected:
    // the sentinel value is true, which is why most rows begin with a '0' line.
    const row rows[] = {
        {"0", false, 0},        {"2", false, 0},       {"-1", false, 0},     {"0|1", true, 0},
        {"0| +1 ", true, 0},    {"0|true", false, 1},  {"true", true, 1},    {"0|", false, 1},
        {"0|1.0", false, 1},    {"0|01", true, 0},
    };
    for (size_t k = 0; k < std::size(keys); ++k) {
        for (const row& r : rows) {
            std::string lines;
            // Splits on '|', writing each piece as its own "Key:value" line. Without a '|', the
            // whole string becomes one line.
            for (std::string_view rest = r.values;;) {
                const size_t bar = rest.find('|');
                lines += std::string(keys[k]) + ":" + std::string(rest.substr(0, bar)) + "\n";
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
            const parse_result p = parse_guarded(std::string(v14) + lines, general, sentinel_beatmap());
            EXPECT_EQ(p.map.*switches[k], r.expected) << lines;
            EXPECT_EQ(p.map.invalid_line_count, r.invalid) << lines;
        }
    }
}

TEST(General, UseSkinSpritesLooksAtTheFirstByteOnly) {
    // Any value is accepted and never counted as invalid. Only a '1' as the first byte after
    // trimming gives true, so '10' and '1x' give true while '01' and 'true' give false.
    const field_case<bool> cases[] = {
        {"UseSkinSprites:0", &beatmap::use_skin_sprites, false, 0},
        {"UseSkinSprites:true", &beatmap::use_skin_sprites, false, 0},
        {"UseSkinSprites:", &beatmap::use_skin_sprites, false, 0},
        {"UseSkinSprites:01", &beatmap::use_skin_sprites, false, 0},
        {"UseSkinSprites:0\nUseSkinSprites:1", &beatmap::use_skin_sprites, true, 0},
        {"UseSkinSprites:0\nUseSkinSprites:10", &beatmap::use_skin_sprites, true, 0},
        {"UseSkinSprites:0\nUseSkinSprites:1x", &beatmap::use_skin_sprites, true, 0},
        {"UseSkinSprites:0\nUseSkinSprites: 1 ", &beatmap::use_skin_sprites, true, 0},
    };
    check_cases(v14, general, cases);
}

TEST(General, TextKeysStoreTheTrimmedValue) {
    // The stored value is trimmed. The last row expects the UTF-8 ideographic space (E3 80 80) to
    // be trimmed like an ASCII blank, leaving an empty value.
    const text_case cases[] = {
        {"AudioFilename: audio.mp3 ", &beatmap::audio_filename, "audio.mp3", 0},
        {"AudioFilename:", &beatmap::audio_filename, "", 0},
        {"OverlayPosition:Above", &beatmap::overlay_position, "Above", 0},
        {"OverlayPosition:", &beatmap::overlay_position, "", 0},
        {"SkinPreference: my skin ", &beatmap::skin_preference, "my skin", 0},
        {"SkinPreference: \xE3\x80\x80", &beatmap::skin_preference, "", 0},
    };
    check_cases(v14, general, cases);
}

TEST(General, NotParsedWhenNotRequested) {
    // All sections except [General] are requested. Mode keeps its sentinel value 2, and the bad
    // AudioLeadIn line is not even counted as invalid.
    const parse_result r = parse_guarded("[General]\nMode:1\nAudioLeadIn:x", QUARN_PARSE_ALL & ~QUARN_PARSE_GENERAL,
                                         sentinel_beatmap());
    EXPECT_EQ(r.map.mode, 2);
    EXPECT_EQ(r.map.invalid_line_count, 0u);
}

}  // namespace
}  // namespace quarn::test
