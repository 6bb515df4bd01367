// "[Difficulty]": drain rate, circle size, overall difficulty, approach rate
// and the two slider settings.
//
// Drain rate, circle size, overall difficulty and approach rate are read at
// float precision and widened (4.2 is stored as 4.199999809265137); the slider
// values are read as doubles. Out-of-range numbers are accepted and stored at
// the nearer limit. "ApproachRate" goes to a slot that parse() owns: at the end
// approach_rate takes it, or overall_difficulty when no line set it, and
// circle_size is clamped by mode there (parse.cpp), not here.
#include "engine/section_parsers.h"
#include "sections/key_value.h"
#include "text/decimals.h"

namespace quarn {

namespace {

// The 0-to-10 clamp of the float-precision values. Only a float below zero is
// replaced, so negative zero stays negative zero.
double clamp_0_to_10(float value) {
    if (value < 0.0f) return 0.0;
    const double widened = static_cast<double>(value);
    return widened > 10.0 ? 10.0 : widened;
}

bool store_clamped_float(double& field, text_ref value) {
    const float_field_result r = float_field(value, key_float_bound);
    if (r.ok) field = clamp_0_to_10(r.value);
    return r.ok;
}

// NaN never gets here: double_field rejects it.
bool store_clamped_double(double& field, text_ref value, double low, double high) {
    const double_field_result r = double_field(value);
    if (r.ok) field = r.value > high ? high : r.value < low ? low : r.value;
    return r.ok;
}

bool hp_drain_rate(beatmap& map, text_ref value) { return store_clamped_float(map.hp_drain_rate, value); }

bool circle_size(beatmap& map, text_ref value) {
    const float_field_result r = float_field(value, key_float_bound);
    if (r.ok) map.circle_size = static_cast<double>(r.value);
    return r.ok;
}

bool overall_difficulty(beatmap& map, text_ref value) { return store_clamped_float(map.overall_difficulty, value); }

bool slider_multiplier(beatmap& map, text_ref value) {
    return store_clamped_double(map.slider_multiplier, value, 0.4, 3.6);
}

bool slider_tick_rate(beatmap& map, text_ref value) {
    return store_clamped_double(map.slider_tick_rate, value, 0.5, 8.0);
}

constexpr keyed_word<key_handler> difficulty_keys[] = {
    {"HPDrainRate", hp_drain_rate},
    {"CircleSize", circle_size},
    {"OverallDifficulty", overall_difficulty},
    {"SliderMultiplier", slider_multiplier},
    {"SliderTickRate", slider_tick_rate},
};
constexpr auto difficulty_key_table = make_keyed_table(difficulty_keys);
static_assert(sizeof(difficulty_key_table.buckets) / sizeof(uint64_t) == 16 &&
              difficulty_key_table.max_key_length == 17);

// A rejected line (an empty value included) is counted and leaves the slot as
// it was, so an earlier accepted line still counts.
void approach_rate(beatmap& map, approach_rate_slot& slot, text_ref value) {
    const float_field_result r = value.length != 0 ? float_field(value, key_float_bound) : float_field_result{0.0f, false};
    if (!r.ok) {
        ++map.invalid_line_count;
        return;
    }
    slot.value = clamp_0_to_10(r.value);
    slot.present = true;
}

}  // namespace

const uint8_t* parse_difficulty(const uint8_t* start, const uint8_t* end, beatmap& map, approach_rate_slot& slot) {
    return key_value_loop(start, end, map, difficulty_key_table,
                          inline_key{"ApproachRate", [&map, &slot](text_ref value) { approach_rate(map, slot, value); }});
}

}  // namespace quarn
