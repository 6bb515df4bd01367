// The contender a user would write without the library: split the text into
// lines and fields, convert numbers with std::from_chars, push the results
// into std::vectors. It reads the same fields as the library (settings of the
// four key/value sections, background, video, breaks, timing points, combo
// colours, hit objects with their sliders, control points and segments), with
// the same time offset and combo rules, but none of the library's validation
// subtleties: it is the yardstick, not a reference.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quarn::bench::plain {

// Default values for a point come from detail::timing, which starts at meter 4, volume 100 and
// uninherited, and overwrites only the columns present on the line.
struct timing_point {
    double time, beat_length;
    int meter, sample_set, sample_index, volume;
    bool uninherited;
    int effects;
};
// When the format version is below 128, coordinates are cut to whole numbers before they are
// stored.
struct control_point {
    float x, y;
};
// first_point is counted from the owning slider's first_point, not from the start of
// beatmap::control_points. point_count includes the point shared with the next segment.
struct segment {
    char curve_type;
    int degree;
    uint32_t first_point, point_count;
};
// Both ranges index the shared beatmap vectors. segment_count stays 0 for a single-curve path with
// no degree, and for any path read before version 128.
struct slider {
    uint32_t first_point, point_count, first_segment, segment_count;
    int repeat_count;
    char curve_type;
    double length;
    std::string_view edge_sounds, edge_sets;
};
// slider_index is -1 unless bit 2 of type made this a slider. In that case it indexes
// beatmap::sliders.
struct hit_object {
    float x, y;
    uint32_t type, hit_sound;
    double time, end_time;
    int slider_index;
    bool new_combo;
    int combo_offset;
    std::string_view hit_sample;
};
struct break_period {
    double start, end;
};

// Every string_view points into the text given to parse, so that text must outlive the beatmap.
// Initialisers are the values kept when a key is absent or fails to parse.
struct beatmap {
    int format_version = 14;
    // [General]
    std::string_view audio_filename, sample_set_name, overlay_position, skin_preference;
    int audio_lead_in = 0, preview_time = -1, countdown = 1, mode = 0, countdown_offset = 0, sample_volume = 100;
    double stack_leniency = 0.7;
    bool letterbox_in_breaks = false, widescreen_storyboard = false, epilepsy_warning = false,
         special_style = false, use_skin_sprites = false, samples_match_playback_rate = false;
    // [Editor]
    std::vector<int> bookmarks;
    std::vector<double> velocity_presets;
    double distance_spacing = 1, timeline_zoom = 1;
    int beat_divisor = 4, grid_size = 4;
    // [Metadata]
    std::string_view title, title_unicode, artist, artist_unicode, creator, version, source, tags;
    int64_t beatmap_id = 0, beatmap_set_id = -1;
    // [Difficulty]
    double hp_drain_rate = 5, circle_size = 5, overall_difficulty = 5, approach_rate = -1, slider_multiplier = 1.4,
           slider_tick_rate = 1;
    // [Events]
    std::string_view background_file, video_file;
    std::vector<break_period> breaks;
    // [Colours]
    std::vector<uint32_t> combo_colours;
    // [TimingPoints]
    std::vector<timing_point> timing_points;
    // [HitObjects]
    std::vector<hit_object> hit_objects;
    std::vector<slider> sliders;
    std::vector<segment> segments;
    std::vector<control_point> control_points;
    // Counts lines that were rejected as malformed; they are skipped, not partly stored, and
    // parsing carries on.
    int invalid_lines = 0;
};

namespace detail {

// Only spaces and tabs are stripped. A stray '\r' inside a line is left in place.
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// from_chars does not accept a leading '+', so one is dropped first. True is returned only if the
// whole trimmed text is consumed. For "12abc" the 12 has already been written to out even though
// false comes back.
template <typename T>
bool number(std::string_view s, T& out) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && ptr == s.data() + s.size();
}

// Always yields at least one field. "" gives one empty field, and "a,,b" gives "a", "", "b". out
// is cleared first so callers can reuse one buffer.
inline void split(std::string_view s, char sep, std::vector<std::string_view>& out) {
    out.clear();
    for (;;) {
        const size_t at = s.find(sep);
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return;
        s.remove_prefix(at + 1);
    }
}

// Unknown keys are ignored. A numeric field keeps its default when its value is not a number,
// because the result of number is not checked.
inline void general(beatmap& m, std::string_view key, std::string_view value) {
    if (key == "AudioFilename") m.audio_filename = value;
    else if (key == "AudioLeadIn") number(value, m.audio_lead_in);
    else if (key == "PreviewTime") number(value, m.preview_time);
    else if (key == "Countdown") number(value, m.countdown);
    else if (key == "SampleSet") m.sample_set_name = value;
    else if (key == "SampleVolume") number(value, m.sample_volume);
    else if (key == "StackLeniency") number(value, m.stack_leniency);
    else if (key == "Mode") number(value, m.mode);
    else if (key == "CountdownOffset") number(value, m.countdown_offset);
    else if (key == "OverlayPosition") m.overlay_position = value;
    else if (key == "SkinPreference") m.skin_preference = value;
    else {
        // Starting at 0 makes an unreadable flag false. Only exactly 1 sets a flag, so "2" also
        // gives false.
        int flag = 0;
        number(value, flag);
        if (key == "LetterboxInBreaks") m.letterbox_in_breaks = flag == 1;
        else if (key == "WidescreenStoryboard") m.widescreen_storyboard = flag == 1;
        else if (key == "EpilepsyWarning") m.epilepsy_warning = flag == 1;
        else if (key == "SpecialStyle") m.special_style = flag == 1;
        else if (key == "UseSkinSprites") m.use_skin_sprites = flag == 1;
        else if (key == "SamplesMatchPlaybackRate") m.samples_match_playback_rate = flag == 1;
    }
}

// List items that fail to parse are skipped one by one rather than rejecting the line. Values add
// to any earlier Bookmarks or VelocityPresets line.
inline void editor(beatmap& m, std::string_view key, std::string_view value, std::vector<std::string_view>& f) {
    if (key == "Bookmarks") {
        split(value, ',', f);
        for (auto item : f) {
            int v;
            if (number(item, v)) m.bookmarks.push_back(v);
        }
    } else if (key == "VelocityPresets") {
        split(value, ',', f);
        for (auto item : f) {
            double v;
            if (number(item, v)) m.velocity_presets.push_back(v);
        }
    } else if (key == "DistanceSpacing") number(value, m.distance_spacing);
    else if (key == "BeatDivisor") number(value, m.beat_divisor);
    else if (key == "GridSize") number(value, m.grid_size);
    else if (key == "TimelineZoom") number(value, m.timeline_zoom);
}

inline void metadata(beatmap& m, std::string_view key, std::string_view value) {
    if (key == "Title") m.title = value;
    else if (key == "TitleUnicode") m.title_unicode = value;
    else if (key == "Artist") m.artist = value;
    else if (key == "ArtistUnicode") m.artist_unicode = value;
    else if (key == "Creator") m.creator = value;
    else if (key == "Version") m.version = value;
    else if (key == "Source") m.source = value;
    else if (key == "Tags") m.tags = value;
    else if (key == "BeatmapID") number(value, m.beatmap_id);
    else if (key == "BeatmapSetID") number(value, m.beatmap_set_id);
}

inline void difficulty(beatmap& m, std::string_view key, std::string_view value) {
    if (key == "HPDrainRate") number(value, m.hp_drain_rate);
    else if (key == "CircleSize") number(value, m.circle_size);
    else if (key == "OverallDifficulty") number(value, m.overall_difficulty);
    else if (key == "ApproachRate") number(value, m.approach_rate);
    else if (key == "SliderMultiplier") number(value, m.slider_multiplier);
    else if (key == "SliderTickRate") number(value, m.slider_tick_rate);
}

// Quotes are removed only when both ends carry one, so "\"bg.jpg" stays as it is.
inline std::string_view unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The line arrives untrimmed and non-empty, because parse already skipped blank lines. That makes
// an indent or '_' visible here.
inline void event(beatmap& m, std::string_view line, double offset, std::vector<std::string_view>& f) {
    if (line.front() == ' ' || line.front() == '_') return;  // storyboard commands
    split(line, ',', f);
    if (f.size() < 2) return;
    // The file name is taken from the third field when there is one, else the second. For example,
    // 0,0,"bg.jpg" gives bg.jpg.
    if (f[0] == "0" || f[0] == "Background") m.background_file = unquote(f[2 < f.size() ? 2 : 1]);
    else if (f[0] == "1" || f[0] == "Video") m.video_file = unquote(f[2 < f.size() ? 2 : 1]);
    else if ((f[0] == "2" || f[0] == "Break") && f.size() == 3) {
        break_period b;
        if (number(f[1], b.start) && number(f[2], b.end)) {
            b.start += offset;
            b.end += offset;
            // An end before its start is clamped so the break has zero length and is never
            // negative.
            if (b.end < b.start) b.end = b.start;
            m.breaks.push_back(b);
        } else {
            ++m.invalid_lines;
        }
    }
}

// Columns after the second are optional, and each one is parsed only while every earlier one
// succeeded.
inline void timing(beatmap& m, std::string_view line, double offset, std::vector<std::string_view>& f) {
    split(line, ',', f);
    timing_point tp{0, 0, 4, 0, 0, 100, true, 0};
    bool ok = f.size() >= 2 && number(f[0], tp.time) && number(f[1], tp.beat_length);
    if (ok && f.size() > 2) ok = number(f[2], tp.meter);
    if (ok && f.size() > 3) ok = number(f[3], tp.sample_set);
    if (ok && f.size() > 4) ok = number(f[4], tp.sample_index);
    if (ok && f.size() > 5) ok = number(f[5], tp.volume);
    // Any text starting with '1' counts as uninherited, so this column can never make the line
    // invalid.
    if (ok && f.size() > 6) tp.uninherited = !f[6].empty() && f[6].front() == '1';
    if (ok && f.size() > 7) ok = number(f[7], tp.effects);
    if (!ok) {
        ++m.invalid_lines;
        return;
    }
    // Only the time is shifted; beat_length is a duration and stays unchanged.
    tp.time += offset;
    m.timing_points.push_back(tp);
}

// Keys not starting with "Combo" are ignored without counting as invalid. Extra fields after the
// third are ignored.
inline void colour(beatmap& m, std::string_view key, std::string_view value, std::vector<std::string_view>& f) {
    if (key.substr(0, 5) != "Combo") return;
    split(value, ',', f);
    int r, g, b;
    // The channels are packed as 0xRRGGBB, so 255,128,0 becomes 0xFF8000.
    if (f.size() >= 3 && number(f[0], r) && number(f[1], g) && number(f[2], b))
        m.combo_colours.push_back(static_cast<uint32_t>(r << 16 | g << 8 | b));
    else
        ++m.invalid_lines;
}

// The first item is the curve letter, optionally followed by a degree: "B3" gives curve 'B' with
// degree 3.
inline bool slider_path(beatmap& m, std::string_view path, slider& s, std::vector<std::string_view>& items) {
    split(path, '|', items);
    if (items[0].empty()) return false;
    s.curve_type = items[0][0];
    s.first_point = static_cast<uint32_t>(m.control_points.size());
    s.first_segment = static_cast<uint32_t>(m.segments.size());
    char curve = s.curve_type;
    int degree = 0;
    if (items[0].size() > 1) number(items[0].substr(1), degree);
    size_t segment_start = m.control_points.size();
    bool multi = false;
    for (size_t i = 1; i < items.size(); ++i) {
        const std::string_view item = items[i];
        const size_t colon = item.find(':');
        // From version 128 a bare letter opens a new segment. Example "B|1:1|2:2|L|3:3|4:4": the
        // letter L reads 3:3 ahead and closes the first segment as {B, 0, start 0, 3 points},
        // which then shares 3:3 with the L segment.
        if (colon == std::string_view::npos) {  // a curve letter opens the next segment
            // Before version 128 a bare letter makes the whole path invalid.
            if (m.format_version < 128 || item.empty()) return false;
            // A letter that is the last item has no point after it, so it is passed over without
            // opening a segment.
            if (i + 1 < items.size()) {
                control_point p;
                const std::string_view next = items[i + 1];
                const size_t c = next.find(':');
                if (c == std::string_view::npos || !number(next.substr(0, c), p.x) || !number(next.substr(c + 1), p.y))
                    return false;
                m.control_points.push_back(p);
                m.segments.push_back({curve, degree, static_cast<uint32_t>(segment_start - s.first_point),
                                      static_cast<uint32_t>(m.control_points.size() - segment_start)});
                // The new segment starts at the point just pushed, which is the shared boundary
                // point.
                segment_start = m.control_points.size() - 1;
                curve = item[0];
                degree = 0;
                if (item.size() > 1) number(item.substr(1), degree);
                multi = true;
                // Skips the point already consumed as the boundary.
                ++i;
            }
            continue;
        }
        control_point p;
        if (!number(item.substr(0, colon), p.x) || !number(item.substr(colon + 1), p.y)) return false;
        // The cast truncates toward zero: 12.7 becomes 12, and -3.5 becomes -3.
        if (m.format_version < 128) {  // whole coordinates before version 128
            p.x = static_cast<float>(static_cast<int>(p.x));
            p.y = static_cast<float>(static_cast<int>(p.y));
        }
        m.control_points.push_back(p);
    }
    // In the example above, the final L segment becomes {L, 0, start 2, 2 points}. A single-curve
    // path gets a segment only when it has a degree.
    if (m.format_version >= 128 && (multi || degree != 0))
        m.segments.push_back({curve, degree, static_cast<uint32_t>(segment_start - s.first_point),
                              static_cast<uint32_t>(m.control_points.size() - segment_start)});
    s.point_count = static_cast<uint32_t>(m.control_points.size() - s.first_point);
    s.segment_count = static_cast<uint32_t>(m.segments.size() - s.first_segment);
    return true;
}

// One instance lives for the whole parse. The vectors are reused scratch space, and after_spinner
// carries over from one hit object line to the next.
struct hit_object_state {
    std::vector<std::string_view> fields, items;
    bool after_spinner = false;
};

// The type bits are tested in order 1, 2, 8, 128, and the first one set decides how the remaining
// fields are read. A type with none of them is invalid.
inline void hit_object_line(beatmap& m, std::string_view line, double offset, hit_object_state& st) {
    auto& f = st.fields;
    split(line, ',', f);
    hit_object h{0, 0, 0, 0, 0, 0, -1, false, 0, {}};
    bool ok = f.size() >= 5 && number(f[0], h.x) && number(f[1], h.y) && number(f[2], h.time) &&
              number(f[3], h.type) && number(f[4], h.hit_sound);
    if (ok && m.format_version < 128) {
        h.x = static_cast<float>(static_cast<int>(h.x));
        h.y = static_cast<float>(static_cast<int>(h.y));
    }
    // slider_path may push points and segments before it fails, so these sizes are kept to roll
    // them back.
    const size_t points_before = m.control_points.size(), segments_before = m.segments.size();
    if (ok && (h.type & 1)) {
        if (f.size() > 5) h.hit_sample = f[5];
    } else if (ok && (h.type & 2)) {
        slider s{};
        ok = f.size() >= 7 && slider_path(m, f[5], s, st.items) && number(f[6], s.repeat_count);
        if (ok && f.size() > 7) ok = number(f[7], s.length);
        if (ok) {
            // A repeat count below 1 becomes 1, and a negative length becomes 0.
            if (s.repeat_count < 1) s.repeat_count = 1;
            if (s.length < 0) s.length = 0;
            if (f.size() > 8) s.edge_sounds = f[8];
            if (f.size() > 9) s.edge_sets = f[9];
            if (f.size() > 10) h.hit_sample = f[10];
            h.slider_index = static_cast<int>(m.sliders.size());
            m.sliders.push_back(s);
        }
    } else if (ok && (h.type & 8)) {
        ok = f.size() >= 6 && number(f[5], h.end_time);
        if (f.size() > 6) h.hit_sample = f[6];
    } else if (ok && (h.type & 128)) {
        h.end_time = h.time;
        if (f.size() > 5) {
            const size_t colon = f[5].find(':');
            ok = number(f[5].substr(0, colon), h.end_time);
            if (colon != std::string_view::npos) h.hit_sample = f[5].substr(colon + 1);
        }
    } else {
        ok = false;
    }
    // Rollback keeps the shared vectors matching only the sliders that were actually stored.
    if (!ok) {
        m.control_points.resize(points_before);
        m.segments.resize(segments_before);
        ++m.invalid_lines;
        return;
    }
    h.time += offset;
    // Bit 4 marks a new combo. Bits 4 to 6 give the colour skip, so type 38 (32+4+2) is a slider
    // with combo_offset 2.
    const bool combo = (h.type & 4) != 0;
    if (h.type & 3) {
        // For types with bit 1 or bit 2, a combo also starts at the first object and after a
        // spinner-only object, even without bit 4.
        h.new_combo = combo || m.hit_objects.empty() || st.after_spinner;
        if (combo) h.combo_offset = static_cast<int>((h.type >> 4) & 7);
        // For a slider, end_time is left at 0 here.
        h.end_time = (h.type & 1) ? h.time : 0.0;
    } else {
        h.new_combo = (h.type & 8) && combo;
        if (h.type & 8) {
            // Objects with bit 8 are placed at 256,192 whatever their coordinates said.
            h.x = 256;
            h.y = 192;
        }
        // The end time gets the same offset as the start and is never earlier than it. With offset
        // 24, start 1000 and end 990, end_time becomes 1024.
        h.end_time = h.end_time + offset < h.time ? h.time : h.end_time + offset;
    }
    // 0x0B is bits 1, 2 and 8, so this is true only when bit 8 is set without bit 1 or bit 2.
    st.after_spinner = (h.type & 0x0B) == 8;
    m.hit_objects.push_back(h);
}

}  // namespace detail

// Reads the text line by line, switching the section on each bracketed header and sending each
// line to its section's handler. Before any header, only the version line is read.
inline beatmap parse(std::string_view text) {
    beatmap m;
    enum class section { none, general, editor, metadata, difficulty, events, timing, colours, hit_objects, other };
    section current = section::none;
    double offset = 0;
    std::vector<std::string_view> fields;
    detail::hit_object_state hit_state;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Removing '\r' makes CRLF and LF files parse the same way.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comment detection looks at the untrimmed line, so an indented "//" is not treated as a
        // comment.
        if (detail::trim(line).empty() || line.substr(0, 2) == "//") continue;
        // Unknown headers switch to other, whose lines are then skipped by the default branch.
        if (line.front() == '[') {
            const std::string_view name = detail::trim(line);
            if (name == "[General]") current = section::general;
            else if (name == "[Editor]") current = section::editor;
            else if (name == "[Metadata]") current = section::metadata;
            else if (name == "[Difficulty]") current = section::difficulty;
            else if (name == "[Events]") current = section::events;
            else if (name == "[TimingPoints]") current = section::timing;
            else if (name == "[Colours]") current = section::colours;
            else if (name == "[HitObjects]") current = section::hit_objects;
            else current = section::other;
            continue;
        }
        if (current == section::none) {
            constexpr std::string_view magic = "osu file format v";
            const size_t at = line.find(magic);
            if (at != std::string_view::npos && detail::number(line.substr(at + magic.size()), m.format_version))
                offset = m.format_version < 5 ? 24 : 0;
            continue;
        }
        std::string_view key, value;
        // This relies on the enum order: none through difficulty come first, so these four
        // sections plus colours are split at the first colon.
        if (current <= section::difficulty || current == section::colours) {
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                ++m.invalid_lines;
                continue;
            }
            key = detail::trim(line.substr(0, colon));
            value = detail::trim(line.substr(colon + 1));
        }
        switch (current) {
            case section::general: detail::general(m, key, value); break;
            case section::editor: detail::editor(m, key, value, fields); break;
            case section::metadata: detail::metadata(m, key, value); break;
            case section::difficulty: detail::difficulty(m, key, value); break;
            case section::events: detail::event(m, line, offset, fields); break;
            case section::timing: detail::timing(m, line, offset, fields); break;
            case section::colours: detail::colour(m, key, value, fields); break;
            case section::hit_objects: detail::hit_object_line(m, line, offset, hit_state); break;
            default: break;
        }
    }
    // A missing or negative ApproachRate takes the OverallDifficulty value. That value is read
    // after the whole file, so key order does not matter.
    if (m.approach_rate < 0) m.approach_rate = m.overall_difficulty;
    return m;
}

}  // namespace quarn::bench::plain
