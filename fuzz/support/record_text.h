// A canonical text form of one parse outcome, the same on every machine and
// backend for the same record: integers in decimal, floating-point values as
// the hex bit patterns of their storage (so NaN payloads and -0.0 count),
// text_refs as offset and length into the input, array pointers left out.
// Two outcomes are identical exactly when their texts are.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "parse_run.h"

namespace quarn::fuzz {

// Builds one string of "name=value " tokens, with lines grouping related fields. It keeps a
// reference to the outcome only to place text_refs relative to its input, so the outcome must
// outlive the writer.
class record_writer {
public:
    explicit record_writer(const parse_outcome& o) : o_(o) {}

    // Signed values print in plain decimal. Callers widen narrower integer fields with braces, so
    // one overload covers them all, and a field type that cannot fit into int64_t fails to compile
    // instead of changing its value.
    void field(const char* name, int64_t v) { put(name, "%" PRId64, v); }
    void field_u(const char* name, uint64_t v) { put(name, "%" PRIu64, v); }
    // The four stored bytes are copied out as an integer, so 0.0 prints f00000000 and -0.0 prints
    // f80000000. The leading f keeps a float apart from a double with the same digits.
    void field(const char* name, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(name, "f%08" PRIx32, bits);
    }
    // The same bit-pattern form for doubles, with 16 hex digits and a d prefix, so NaN payloads
    // and signed zeros stay visible.
    void field(const char* name, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(name, "d%016" PRIx64, bits);
    }
    // Copying the byte avoids reading it as a bool, so a stored value other than 0 or 1 shows as
    // its own number instead of being folded into true.
    void raw_byte(const char* name, const void* p) {  // bools: the byte as stored
        uint8_t b;
        std::memcpy(&b, p, 1);
        put(name, "%u", static_cast<unsigned>(b));
    }
    // The cases are tried in order: the caller sentinel, then null, then inside the input (the end
    // bound is inclusive, so an empty ref just past the last byte counts as inside), then outside.
    // Printing an offset instead of an address keeps the text the same between runs. For example,
    // data at input+12 with length 5 prints @12+5.
    void text(const char* name, const text_ref& t) {
        if (t.data == caller_text() && t.length == caller_text_length)
            put(name, "%s", "caller");
        else if (t.data == nullptr)
            put(name, "null+%" PRIu64, t.length);
        else if (t.data >= o_.input && t.data <= o_.input + o_.length)
            put(name, "@%" PRIu64 "+%" PRIu64, static_cast<uint64_t>(t.data - o_.input), t.length);
        else
            put(name, "outside+%" PRIu64, t.length);
    }
    // line("") just ends the current line, so each group or array element sits on its own line and
    // a diff points at it.
    void line(const char* text) { out_ += text; out_ += '\n'; }
    // Moves the buffer out, so call it once, after the last field.
    std::string take() { return std::move(out_); }

private:
    template <typename... A>
    void put(const char* name, const char* format, A... values) {
        // 96 bytes holds the longest value written here: two 20-digit numbers plus a separator, as
        // in "@offset+length". snprintf truncates anything longer rather than overrunning.
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, format, values...);
        out_ += name;
        out_ += '=';
        out_ += buffer;
        out_ += ' ';
    }

    const parse_outcome& o_;
    std::string out_;
};

// Writes every header field in a fixed order and in groups, then the array counts, then one line
// per array element in array order. A note on overwritten capacity comes last.
inline std::string record_text(const parse_outcome& o) {
    record_writer w(o);
    const beatmap& m = o.after;
    w.field("format_version", int64_t{m.format_version});
    w.text("audio_filename", m.audio_filename);
    w.field("audio_lead_in", int64_t{m.audio_lead_in});
    w.field("preview_time", int64_t{m.preview_time});
    w.field("countdown", int64_t{m.countdown});
    w.field("sample_set", int64_t{m.sample_set});
    w.field("sample_volume", int64_t{m.sample_volume});
    // Goes to the float or double overload according to the field's type, and the f or d prefix
    // records which one was used.
    w.field("stack_leniency", m.stack_leniency);
    w.field("mode", int64_t{m.mode});
    w.raw_byte("letterbox_in_breaks", &m.letterbox_in_breaks);
    w.raw_byte("widescreen_storyboard", &m.widescreen_storyboard);
    w.raw_byte("epilepsy_warning", &m.epilepsy_warning);
    w.raw_byte("special_style", &m.special_style);
    w.raw_byte("use_skin_sprites", &m.use_skin_sprites);
    w.raw_byte("samples_match_playback_rate", &m.samples_match_playback_rate);
    w.field("countdown_offset", int64_t{m.countdown_offset});
    w.text("overlay_position", m.overlay_position);
    w.text("skin_preference", m.skin_preference);
    w.line("");
    w.text("bookmarks", m.bookmarks);
    w.field("distance_spacing", m.distance_spacing);
    w.field("beat_divisor", int64_t{m.beat_divisor});
    w.field("grid_size", int64_t{m.grid_size});
    w.field("timeline_zoom", m.timeline_zoom);
    w.line("");
    w.text("title", m.title);
    w.text("title_unicode", m.title_unicode);
    w.text("artist", m.artist);
    w.text("artist_unicode", m.artist_unicode);
    w.text("creator", m.creator);
    w.text("version", m.version);
    w.text("source", m.source);
    w.text("tags", m.tags);
    w.field("beatmap_id", int64_t{m.beatmap_id});
    w.field("beatmap_set_id", int64_t{m.beatmap_set_id});
    w.line("");
    w.field("hp_drain_rate", m.hp_drain_rate);
    w.field("circle_size", m.circle_size);
    w.field("overall_difficulty", m.overall_difficulty);
    w.field("approach_rate", m.approach_rate);
    w.field("slider_multiplier", m.slider_multiplier);
    w.field("slider_tick_rate", m.slider_tick_rate);
    w.line("");
    w.text("background_file", m.background_file);
    w.text("video_file", m.video_file);
    w.field_u("fast_path_count", m.fast_path_count);
    w.field_u("general_path_count", m.general_path_count);
    w.field_u("invalid_line_count", m.invalid_line_count);
    w.field_u("ignored_event_line_count", m.ignored_event_line_count);
    w.line("");
    // The counts of all arrays come before any element, so a size difference shows up even where
    // the element lines would only shift.
    for (size_t i = 0; i < array_count; ++i) w.field_u(array_name[i], array_of(m, i)->count);
    w.line("");

    // Each loop reads the array at a fixed index as the element type written there. The first
    // field of each element has its own name ("break", "colour", "timing", ...), which marks where
    // the element starts.
    for (size_t i = 0; i < o.count(0); ++i) {
        const break_period& b = o.array<break_period>(0)[i];
        w.field("break", b.start);
        w.field("end", b.end);
        w.line("");
    }
    for (size_t i = 0; i < o.count(1); ++i) {
        w.field_u("colour", o.array<uint32_t>(1)[i]);
        w.line("");
    }
    for (size_t i = 0; i < o.count(2); ++i) {
        const timing_point& t = o.array<timing_point>(2)[i];
        w.field("timing", t.time);
        w.field("beat_length", t.beat_length);
        w.field("meter", int64_t{t.meter});
        w.field("sample_set", int64_t{t.sample_set});
        w.field("sample_index", int64_t{t.sample_index});
        w.field("volume", int64_t{t.volume});
        w.raw_byte("uninherited", &t.uninherited);
        w.field("effects", int64_t{t.effects});
        w.line("");
    }
    for (size_t i = 0; i < o.count(3); ++i) {
        const hit_object& h = o.array<hit_object>(3)[i];
        w.field("object_x", h.x);
        w.field("y", h.y);
        w.field_u("type", h.type);
        w.field_u("hit_sound", h.hit_sound);
        w.field("time", h.time);
        w.field("end_time", h.end_time);
        w.field("slider_index", int64_t{h.slider_index});
        w.field_u("new_combo", h.new_combo);
        w.field_u("combo_offset", h.combo_offset);
        w.text("hit_sample", h.hit_sample);
        w.line("");
    }
    for (size_t i = 0; i < o.count(4); ++i) {
        const slider& s = o.array<slider>(4)[i];
        // Links to segments and points print as plain indexes, so they compare the same on every
        // machine, unlike addresses.
        w.field_u("slider_first_point", s.first_point);
        w.field_u("point_count", s.point_count);
        w.field_u("first_segment", s.first_segment);
        w.field_u("segment_count", s.segment_count);
        w.field("repeat_count", int64_t{s.repeat_count});
        w.field_u("curve_type", s.curve_type);
        w.field("length", s.length);
        w.text("edge_sounds", s.edge_sounds);
        w.text("edge_sets", s.edge_sets);
        w.line("");
    }
    for (size_t i = 0; i < o.count(5); ++i) {
        const slider_segment& s = o.array<slider_segment>(5)[i];
        w.field_u("segment_curve_type", s.curve_type);
        w.field_u("degree", s.degree);
        w.field_u("has_degree", s.has_degree);
        w.field_u("first_point", s.first_point);
        w.field_u("point_count", s.point_count);
        w.line("");
    }
    for (size_t i = 0; i < o.count(6); ++i) {
        const control_point& p = o.array<control_point>(6)[i];
        w.field("point_x", p.x);
        w.field("y", p.y);
        w.line("");
    }
    for (size_t i = 0; i < o.count(7); ++i) {
        w.field("preset", o.array<double>(7)[i]);
        w.line("");
    }
    // Added only when some canary was overwritten, so two otherwise equal records still differ if
    // one of them wrote past its storage.
    if (!o.damaged_canaries.empty()) {
        std::string note = "written past capacity: " + o.damaged_canaries;
        w.line(note.c_str());
    }
    return w.take();
}

}  // namespace quarn::fuzz
