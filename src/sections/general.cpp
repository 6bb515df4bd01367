// "[General]": the audio file, timings, sample settings, play mode and display
// switches. Every key writes one field of the record; none has a default here.
#include <cstring>

#include "engine/section_parsers.h"
#include "sections/key_value.h"
#include "text/decimals.h"
#include "text/integers.h"
#include "text/tables.h"

namespace quarn {

namespace {

// The display switches take any integer that parse_int32 accepts; only 1 is
// true. Text that is not an integer, such as a word, is rejected.
template <bool beatmap::*Field>
bool store_switch(beatmap& map, text_ref value) {
    const int_result r = parse_int32(value);
    if (r.ok) map.*Field = r.value == 1;
    return r.ok;
}

// Files before version 5 were timed 24 ms early; -1 means "no preview" and is
// kept. The sum wraps in 32-bit two's complement, computed unsigned so that it
// never overflows a signed type.
bool preview_time(beatmap& map, text_ref value) {
    const int_result r = parse_int32(value);
    if (!r.ok) return false;
    int32_t time = r.value;
    if (map.format_version < 5 && time != -1) time = static_cast<int32_t>(static_cast<uint32_t>(time) + 24u);
    map.preview_time = time;
    return true;
}

// An integer is stored as it is, also one outside the named values; a list of
// words stores the OR of their values.
bool countdown(beatmap& map, text_ref value) {
    const int_result r = parse_enum(value, countdown_table);
    if (r.ok) map.countdown = r.value;
    return r.ok;
}

// One word or one integer from 0 to 3: a list is rejected before any parsing.
bool sample_set(beatmap& map, text_ref value) {
    if (value.length != 0 && std::memchr(value.data, ',', value.length) != nullptr) return false;
    const int_result r = parse_enum(value, sample_set_table);
    if (!r.ok || r.value < 0 || r.value > 3) return false;
    map.sample_set = r.value;
    return true;
}

// Read at float precision and widened, so 0.7 is stored as 0.699999988079071;
// no clamp, so negative zero stays negative zero.
bool stack_leniency(beatmap& map, text_ref value) {
    const float_field_result r = float_field(value, key_float_bound);
    if (r.ok) map.stack_leniency = static_cast<double>(r.value);
    return r.ok;
}

bool mode(beatmap& map, text_ref value) {
    const int_result r = parse_int32(value);
    if (!r.ok || r.value < 0 || r.value > 3) return false;
    map.mode = r.value;
    return true;
}

// Only the first byte is looked at and nothing is rejected: 1, 10 and 1x are
// true; 0, a word and an empty value are false.
bool use_skin_sprites(beatmap& map, text_ref value) {
    map.use_skin_sprites = value.length != 0 && value.data[0] == '1';
    return true;
}

constexpr keyed_word<key_handler> general_keys[] = {
    {"AudioFilename", store_text<&beatmap::audio_filename>},
    {"AudioLeadIn", store_int32<&beatmap::audio_lead_in>},
    {"PreviewTime", preview_time},
    {"CountdownOffset", store_int32<&beatmap::countdown_offset>},
    {"Countdown", countdown},
    {"SampleSet", sample_set},
    {"SampleVolume", store_int32<&beatmap::sample_volume>},
    {"SamplesMatchPlaybackRate", store_switch<&beatmap::samples_match_playback_rate>},
    {"StackLeniency", stack_leniency},
    {"Mode", mode},
    {"LetterboxInBreaks", store_switch<&beatmap::letterbox_in_breaks>},
    {"WidescreenStoryboard", store_switch<&beatmap::widescreen_storyboard>},
    {"EpilepsyWarning", store_switch<&beatmap::epilepsy_warning>},
    {"SpecialStyle", store_switch<&beatmap::special_style>},
    {"UseSkinSprites", use_skin_sprites},
    {"OverlayPosition", store_text<&beatmap::overlay_position>},
    {"SkinPreference", store_text<&beatmap::skin_preference>},
};
constexpr auto general_key_table = make_keyed_table(general_keys);
static_assert(sizeof(general_key_table.buckets) / sizeof(uint64_t) == 64 && general_key_table.max_key_length == 24);

}  // namespace

const uint8_t* parse_general(const uint8_t* start, const uint8_t* end, beatmap& map) {
    return key_value_loop(start, end, map, general_key_table);
}

}  // namespace quarn
