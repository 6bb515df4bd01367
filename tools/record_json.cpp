/*
 * Turns a parsed beatmap record into JSON members and summary counts, using lookup tables instead
 * of one long function. record_fields holds one named writer per record member and derived_members
 * holds writers for precomputed derived values. Their positions share one index space: the 53
 * record members take indices 0–52, and object_timings, slider_ends and statistics take 53–55. A
 * field_set bitset uses those indices to choose what write_record_fields emits, and field_names
 * and record_field_index map names to the same indices. The counts table drives both write_counts
 * (JSON) and count_words (text); format_version is written apart from the table because it is
 * signed.
 */
#include "record_json.h"

#include <array>
#include <charconv>

namespace quarn_dump {

namespace {

// The data pointer and the explicit length are handed to json_text together, so the value is
// bounded by length rather than by any terminator.
void text(json_text& out, const text_ref& ref) { out.text(ref.data, ref.length); }

// The stored byte is written as a one-character JSON string, not a number, so a letter 'B' prints
// as "B" rather than 66.
void curve_type(json_text& out, uint8_t letter) {
    const char c = static_cast<char>(letter);
    out.string(std::string_view(&c, 1));
}

// Writes an array of the record with one element written by `element` per
// element.
template <typename T, typename F>
void array(json_text& out, const out_array& a, F element) {
    // out_array holds untyped data plus a count, so the caller's T decides how the bytes are read
    // and must match the type the record stored there. A count of 0 writes just "[]".
    const T* const elements = static_cast<const T*>(a.data);
    out.begin_array();
    for (uint64_t i = 0; i < a.count; ++i) element(out, elements[i]);
    out.end_array();
}

// Each element writer opens and closes its own object, so array() and vector_array() only handle
// the brackets.
void break_element(json_text& out, const break_period& b) {
    out.begin_object();
    out.key("start");
    out.number(b.start);
    out.key("end");
    out.number(b.end);
    out.end_object();
}

// time and beat_length go out as doubles, the rest as signed integers, and uninherited as a JSON
// boolean.
void timing_point_element(json_text& out, const timing_point& t) {
    out.begin_object();
    out.key("time");
    out.number(t.time);
    out.key("beat_length");
    out.number(t.beat_length);
    out.key("meter");
    out.integer(t.meter);
    out.key("sample_set");
    out.integer(t.sample_set);
    out.key("sample_index");
    out.integer(t.sample_index);
    out.key("volume");
    out.integer(t.volume);
    out.key("uninherited");
    out.boolean(t.uninherited);
    out.key("effects");
    out.integer(t.effects);
    out.end_object();
}

// x and y print at float precision; slider_index is written signed, unlike the unsigned type,
// hit_sound, new_combo and combo_offset around it.
void hit_object_element(json_text& out, const hit_object& h) {
    out.begin_object();
    out.key("x");
    out.number(h.x);
    out.key("y");
    out.number(h.y);
    out.key("type");
    out.unsigned_integer(h.type);
    out.key("hit_sound");
    out.unsigned_integer(h.hit_sound);
    out.key("time");
    out.number(h.time);
    out.key("end_time");
    out.number(h.end_time);
    out.key("slider_index");
    out.integer(h.slider_index);
    out.key("new_combo");
    out.unsigned_integer(h.new_combo);
    out.key("combo_offset");
    out.unsigned_integer(h.combo_offset);
    out.key("hit_sample");
    text(out, h.hit_sample);
    out.end_object();
}

// first_point, point_count, first_segment and segment_count are written as plain unsigned numbers;
// nothing here looks them up in the control_points or slider_segments arrays.
void slider_element(json_text& out, const slider& s) {
    out.begin_object();
    out.key("first_point");
    out.unsigned_integer(s.first_point);
    out.key("point_count");
    out.unsigned_integer(s.point_count);
    out.key("first_segment");
    out.unsigned_integer(s.first_segment);
    out.key("segment_count");
    out.unsigned_integer(s.segment_count);
    out.key("repeat_count");
    out.integer(s.repeat_count);
    out.key("curve_type");
    curve_type(out, s.curve_type);
    out.key("length");
    out.number(s.length);
    out.key("edge_sounds");
    text(out, s.edge_sounds);
    out.key("edge_sets");
    text(out, s.edge_sets);
    out.end_object();
}

// has_degree is written with unsigned_integer, not boolean, so it prints as a number beside
// degree.
void segment_element(json_text& out, const slider_segment& g) {
    out.begin_object();
    out.key("curve_type");
    curve_type(out, g.curve_type);
    out.key("degree");
    out.unsigned_integer(g.degree);
    out.key("has_degree");
    out.unsigned_integer(g.has_degree);
    out.key("first_point");
    out.unsigned_integer(g.first_point);
    out.key("point_count");
    out.unsigned_integer(g.point_count);
    out.end_object();
}

// Coordinates print at the float precision they are stored with.
void control_point_element(json_text& out, const control_point& p) {
    out.begin_object();
    out.key("x");
    out.number(p.x);
    out.key("y");
    out.number(p.y);
    out.end_object();
}

// The derived members' elements: every field of the library's structures but
// the reserved ones.
void object_timing_element(json_text& out, const quarn_object_timing& t) {
    // flags and tick_count are unsigned; every other integer in this object is written signed.
    out.begin_object();
    out.key("beat_length");
    out.number(t.beat_length);
    out.key("velocity");
    out.number(t.velocity);
    out.key("meter");
    out.integer(t.meter);
    out.key("sample_set");
    out.integer(t.sample_set);
    out.key("sample_index");
    out.integer(t.sample_index);
    out.key("volume");
    out.integer(t.volume);
    out.key("effects");
    out.integer(t.effects);
    out.key("uninherited_point");
    out.integer(t.uninherited_point);
    out.key("inherited_point");
    out.integer(t.inherited_point);
    out.key("flags");
    out.unsigned_integer(t.flags);
    out.key("end_time");
    out.number(t.end_time);
    out.key("slide_duration");
    out.number(t.slide_duration);
    out.key("slide_length");
    out.number(t.slide_length);
    out.key("slides");
    out.integer(t.slides);
    out.key("tick_count");
    out.unsigned_integer(t.tick_count);
    out.end_object();
}

// object_index is written as a plain number and is not checked against hit_objects here.
void slider_end_element(json_text& out, const slider_end& e) {
    out.begin_object();
    out.key("object_index");
    out.unsigned_integer(e.object_index);
    out.key("end_time");
    out.number(e.end_time);
    out.key("x");
    out.number(e.x);
    out.key("y");
    out.number(e.y);
    out.end_object();
}

// statistics is a single object per record, so it is written directly rather than through
// vector_array.
void statistics_object(json_text& out, const quarn_map_statistics& s) {
    out.begin_object();
    out.key("bpm_min");
    out.number(s.bpm_min);
    out.key("bpm_max");
    out.number(s.bpm_max);
    out.key("bpm_main");
    out.number(s.bpm_main);
    out.key("first_object_time");
    out.number(s.first_object_time);
    out.key("last_object_end");
    out.number(s.last_object_end);
    out.key("drain_time");
    out.number(s.drain_time);
    out.key("break_time");
    out.number(s.break_time);
    out.key("object_count");
    out.unsigned_integer(s.object_count);
    out.key("circle_count");
    out.unsigned_integer(s.circle_count);
    out.key("slider_count");
    out.unsigned_integer(s.slider_count);
    out.key("spinner_count");
    out.unsigned_integer(s.spinner_count);
    out.key("hold_count");
    out.unsigned_integer(s.hold_count);
    out.key("other_count");
    out.unsigned_integer(s.other_count);
    out.key("flags");
    out.unsigned_integer(s.flags);
    out.end_object();
}

// This matches array() but walks a std::vector owned by derived_values, so no cast from untyped
// data is needed.
template <typename T, typename F>
void vector_array(json_text& out, const std::vector<T>& elements, F element) {
    out.begin_array();
    for (const T& e : elements) element(out, e);
    out.end_array();
}

// name is both the JSON key and the name record_field_index matches; write is a captureless lambda
// turned into a function pointer, which lets the table stay constexpr.
struct record_field {
    std::string_view name;
    void (*write)(json_text&, const beatmap&);
};

// The same shape as record_field, but it reads from derived_values instead of the beatmap.
struct derived_field {
    std::string_view name;
    void (*write)(json_text&, const derived_values&);
};

// One entry per member, in record order; `m` is the record.
//
// Numbers print at the precision the format reads them with: hit object and
// control point coordinates are floats; stack_leniency and the four
// difficulty values read at float precision are stored widened to double and
// print as the float they came from (4.2, not 4.199999809265137) unless the
// value is a caller's default that is no float; every other number is a
// double.
// clang-format off
#define QUARN_FIELD(name, ...) \
    record_field { #name, [](json_text& out, const beatmap& m) { __VA_ARGS__; } }
// clang-format on

constexpr std::array record_fields = {
    QUARN_FIELD(format_version, out.integer(m.format_version)),
    QUARN_FIELD(audio_filename, text(out, m.audio_filename)),
    QUARN_FIELD(audio_lead_in, out.integer(m.audio_lead_in)),
    QUARN_FIELD(preview_time, out.integer(m.preview_time)),
    QUARN_FIELD(countdown, out.integer(m.countdown)),
    QUARN_FIELD(sample_set, out.integer(m.sample_set)),
    QUARN_FIELD(sample_volume, out.integer(m.sample_volume)),
    QUARN_FIELD(stack_leniency, out.widened_float(m.stack_leniency)),
    QUARN_FIELD(mode, out.integer(m.mode)),
    QUARN_FIELD(letterbox_in_breaks, out.boolean(m.letterbox_in_breaks)),
    QUARN_FIELD(widescreen_storyboard, out.boolean(m.widescreen_storyboard)),
    QUARN_FIELD(epilepsy_warning, out.boolean(m.epilepsy_warning)),
    QUARN_FIELD(special_style, out.boolean(m.special_style)),
    QUARN_FIELD(use_skin_sprites, out.boolean(m.use_skin_sprites)),
    QUARN_FIELD(samples_match_playback_rate, out.boolean(m.samples_match_playback_rate)),
    QUARN_FIELD(countdown_offset, out.integer(m.countdown_offset)),
    QUARN_FIELD(overlay_position, text(out, m.overlay_position)),
    QUARN_FIELD(skin_preference, text(out, m.skin_preference)),
    QUARN_FIELD(bookmarks, text(out, m.bookmarks)),
    QUARN_FIELD(distance_spacing, out.number(m.distance_spacing)),
    QUARN_FIELD(beat_divisor, out.integer(m.beat_divisor)),
    QUARN_FIELD(grid_size, out.integer(m.grid_size)),
    QUARN_FIELD(timeline_zoom, out.number(m.timeline_zoom)),
    QUARN_FIELD(title, text(out, m.title)),
    QUARN_FIELD(title_unicode, text(out, m.title_unicode)),
    QUARN_FIELD(artist, text(out, m.artist)),
    QUARN_FIELD(artist_unicode, text(out, m.artist_unicode)),
    QUARN_FIELD(creator, text(out, m.creator)),
    QUARN_FIELD(version, text(out, m.version)),
    QUARN_FIELD(source, text(out, m.source)),
    QUARN_FIELD(tags, text(out, m.tags)),
    QUARN_FIELD(beatmap_id, out.integer(m.beatmap_id)),
    QUARN_FIELD(beatmap_set_id, out.integer(m.beatmap_set_id)),
    QUARN_FIELD(hp_drain_rate, out.widened_float(m.hp_drain_rate)),
    QUARN_FIELD(circle_size, out.widened_float(m.circle_size)),
    QUARN_FIELD(overall_difficulty, out.widened_float(m.overall_difficulty)),
    QUARN_FIELD(approach_rate, out.widened_float(m.approach_rate)),
    QUARN_FIELD(slider_multiplier, out.number(m.slider_multiplier)),
    QUARN_FIELD(slider_tick_rate, out.number(m.slider_tick_rate)),
    QUARN_FIELD(background_file, text(out, m.background_file)),
    QUARN_FIELD(video_file, text(out, m.video_file)),
    QUARN_FIELD(breaks, array<break_period>(out, m.breaks, break_element)),
    QUARN_FIELD(combo_colours,
                array<uint32_t>(out, m.combo_colours, [](json_text& o, uint32_t c) { o.unsigned_integer(c); })),
    QUARN_FIELD(timing_points, array<timing_point>(out, m.timing_points, timing_point_element)),
    QUARN_FIELD(hit_objects, array<hit_object>(out, m.hit_objects, hit_object_element)),
    QUARN_FIELD(sliders, array<slider>(out, m.sliders, slider_element)),
    QUARN_FIELD(slider_segments, array<slider_segment>(out, m.slider_segments, segment_element)),
    QUARN_FIELD(control_points, array<control_point>(out, m.control_points, control_point_element)),
    QUARN_FIELD(velocity_presets, array<double>(out, m.velocity_presets, [](json_text& o, double v) { o.number(v); })),
    QUARN_FIELD(fast_path_count, out.unsigned_integer(m.fast_path_count)),
    QUARN_FIELD(general_path_count, out.unsigned_integer(m.general_path_count)),
    QUARN_FIELD(invalid_line_count, out.unsigned_integer(m.invalid_line_count)),
    QUARN_FIELD(ignored_event_line_count, out.unsigned_integer(m.ignored_event_line_count)),
};
#undef QUARN_FIELD

// Entry order here sets the indices after the record fields, so object_timings is 53, slider_ends
// 54 and statistics 55.
constexpr std::array derived_members = {
    derived_field{"object_timings",
                  [](json_text& out, const derived_values& d) {
                      vector_array(out, d.object_timings, object_timing_element);
                  }},
    derived_field{"slider_ends",
                  [](json_text& out, const derived_values& d) { vector_array(out, d.slider_ends, slider_end_element); }},
    derived_field{"statistics", [](json_text& out, const derived_values& d) { statistics_object(out, d.statistics); }},
};

// With 53 record fields and 3 derived members this is 56.
constexpr std::size_t member_count = record_fields.size() + derived_members.size();
// Every member index must fit in the 128 bits of field_set; adding members past that stops the
// build here instead of dropping them when a bit is set.
static_assert(member_count <= field_set().size());

// Built at compile time by appending derived names after record names, so position i here is the
// same bit i in a field_set.
constexpr std::array<std::string_view, member_count> field_names = [] {
    std::array<std::string_view, member_count> names{};
    for (std::size_t i = 0; i < record_fields.size(); ++i) names[i] = record_fields[i].name;
    for (std::size_t i = 0; i < derived_members.size(); ++i) names[record_fields.size() + i] = derived_members[i].name;
    return names;
}();

// The summary counts, in the order the summary prints them.
struct count {
    std::string_view name;
    // The value is left null for format_version because that member is signed; both readers of
    // this table write entry 0 themselves and start their loops at 1, so the null pointer is never
    // called.
    uint64_t (*value)(const beatmap&);
};
// Array counts come from each out_array's count; the two line counters are widened to uint64_t so
// one function-pointer type fits every entry.
constexpr std::array counts = {
    count{"format_version", nullptr},  // signed: written apart
    count{"breaks", [](const beatmap& m) { return m.breaks.count; }},
    count{"combo_colours", [](const beatmap& m) { return m.combo_colours.count; }},
    count{"timing_points", [](const beatmap& m) { return m.timing_points.count; }},
    count{"hit_objects", [](const beatmap& m) { return m.hit_objects.count; }},
    count{"sliders", [](const beatmap& m) { return m.sliders.count; }},
    count{"slider_segments", [](const beatmap& m) { return m.slider_segments.count; }},
    count{"control_points", [](const beatmap& m) { return m.control_points.count; }},
    count{"velocity_presets", [](const beatmap& m) { return m.velocity_presets.count; }},
    count{"invalid_line_count", [](const beatmap& m) { return uint64_t{m.invalid_line_count}; }},
    count{"ignored_event_line_count", [](const beatmap& m) { return uint64_t{m.ignored_event_line_count}; }},
};

}  // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole program.
std::span<const std::string_view> record_field_names() { return field_names; }

// Only the record's own bits are set (0–52); derived members need derived_fields() added
// explicitly.
field_set all_fields() {
    field_set all;
    for (std::size_t i = 0; i < record_fields.size(); ++i) all.set(i);
    return all;
}

// Sets bits from record_fields.size() up to member_count, which is 53 to 55 with the current
// tables.
field_set derived_fields() {
    field_set derived;
    for (std::size_t i = record_fields.size(); i < member_count; ++i) derived.set(i);
    return derived;
}

// A linear, exact, case-sensitive search that also finds derived names, for example "statistics"
// gives 55; an unknown name gives nullopt.
std::optional<std::size_t> record_field_index(std::string_view name) {
    for (std::size_t i = 0; i < field_names.size(); ++i)
        if (field_names[i] == name) return i;
    return std::nullopt;
}

// Members come out in table order whatever order the bits were set in, and bits at or past
// member_count are never tested.
void write_record_fields(json_text& out, const beatmap& m, const field_set& fields, const derived_values* derived) {
    for (std::size_t i = 0; i < record_fields.size(); ++i) {
        if (!fields.test(i)) continue;
        out.key(record_fields[i].name);
        record_fields[i].write(out, m);
    }
    // Without derived values, any derived bits in `fields` are skipped silently and produce no
    // key.
    if (derived == nullptr) return;
    for (std::size_t i = 0; i < derived_members.size(); ++i) {
        // The derived offset is added back here, so bit 54 selects derived_members[1],
        // slider_ends.
        if (!fields.test(record_fields.size() + i)) continue;
        out.key(derived_members[i].name);
        derived_members[i].write(out, *derived);
    }
}

void write_counts(json_text& out, const beatmap& m) {
    // Entry 0 is written with integer() because format_version is signed and has no unsigned value
    // function.
    out.key(counts[0].name);
    out.integer(m.format_version);
    // The loop starts at 1 so the null value pointer of entry 0 is never called.
    for (std::size_t i = 1; i < counts.size(); ++i) {
        out.key(counts[i].name);
        out.unsigned_integer(counts[i].value(m));
    }
}

// Produces one line such as "format_version=14 breaks=2 combo_colours=0 ...", in the same order as
// write_counts and with no trailing space.
std::string count_words(const beatmap& m) {
    std::string line;
    // The largest uint64_t has 20 digits, so 24 chars hold every value here, including a minus
    // sign for format_version.
    char number[24];
    line.append(counts[0].name).push_back('=');
    // to_chars writes no terminator; the returned ptr marks the end of the digits, so exactly
    // those characters are appended.
    line.append(number, std::to_chars(number, number + sizeof number, m.format_version).ptr);
    for (std::size_t i = 1; i < counts.size(); ++i) {
        // The space is added before each later word, which leaves none before the first word or
        // after the last.
        line.push_back(' ');
        line.append(counts[i].name).push_back('=');
        line.append(number, std::to_chars(number, number + sizeof number, counts[i].value(m)).ptr);
    }
    return line;
}

}  // namespace quarn_dump
