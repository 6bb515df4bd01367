// quarn-dump: parses one beatmap file through the library's descriptor and
// prints the whole record as JSON.
//
//   quarn-dump FILE [--sections general,metadata,...] [--version-default N]
//
// The file is read into a buffer followed by 64 zero bytes (the parser's
// padding contract). Every output array is sized from an upper bound computed
// from the input, so no line is ever rejected for lack of room.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quarn_engine.h"

namespace {

using json = nlohmann::ordered_json;

struct options {
    std::string path;
    uint32_t flags = QUARN_PARSE_ALL;
    int32_t version_default = 14;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "quarn-dump: " << message << "\n";
    std::exit(1);
}

uint32_t section_flag(std::string_view name) {
    static const std::map<std::string_view, uint32_t> names = {
        {"general", QUARN_PARSE_GENERAL},
        {"editor", QUARN_PARSE_EDITOR},
        {"metadata", QUARN_PARSE_METADATA},
        {"difficulty", QUARN_PARSE_DIFFICULTY},
        {"events", QUARN_PARSE_EVENTS},
        {"timing_points", QUARN_PARSE_TIMING_POINTS},
        {"colours", QUARN_PARSE_COLOURS},
        {"hit_objects", QUARN_PARSE_HIT_OBJECTS},
        {"unknown_sections", QUARN_PARSE_UNKNOWN_SECTIONS},
        {"all", QUARN_PARSE_ALL},
    };
    const auto it = names.find(name);
    if (it == names.end())
        fail("unknown section name '" + std::string(name) +
             "' (known: general, editor, metadata, difficulty, events, timing_points, colours, hit_objects, "
             "unknown_sections, all)");
    return it->second;
}

options parse_arguments(int argc, char** argv) {
    options opt;
    const char* usage = "usage: quarn-dump FILE [--sections general,metadata,...] [--version-default N]";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage << "\n";
            std::exit(0);
        } else if (arg == "--sections" || arg == "--version-default") {
            if (i + 1 >= argc) fail(std::string(arg) + " needs a value; " + usage);
            const std::string value = argv[++i];
            if (arg == "--sections") {
                opt.flags = 0;
                std::stringstream list(value);
                for (std::string name; std::getline(list, name, ',');) opt.flags |= section_flag(name);
            } else {
                char* end = nullptr;
                errno = 0;
                const long v = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
                    fail("--version-default needs an integer, not '" + value + "'");
                opt.version_default = static_cast<int32_t>(v);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            fail("unknown option '" + std::string(arg) + "'; " + usage);
        } else if (opt.path.empty()) {
            opt.path = arg;
        } else {
            fail(std::string("only one FILE may be given; ") + usage);
        }
    }
    if (opt.path.empty()) fail(usage);
    return opt;
}

// The file's bytes followed by QUARN_PADDING zero bytes.
std::vector<uint8_t> read_padded(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) fail(path + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) fail(path + ": is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path + ": cannot be read: " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail(path + ": read error");
    bytes.resize(bytes.size() + QUARN_PADDING, 0);
    return bytes;
}

// Upper bounds on what any input can yield: every element needs its own line,
// every control point a '|', every velocity preset a ','.
struct storage {
    std::vector<break_period> breaks;
    std::vector<uint32_t> combo_colours;
    std::vector<timing_point> timing_points;
    std::vector<hit_object> hit_objects;
    std::vector<slider> sliders;
    std::vector<slider_segment> slider_segments;
    std::vector<control_point> control_points;
    std::vector<double> velocity_presets;

    explicit storage(std::string_view text) {
        size_t lines = 1, pipes = 0, commas = 0;
        for (char c : text) {
            lines += (c == '\n' || c == '\r');
            pipes += c == '|';
            commas += c == ',';
        }
        breaks.resize(lines);
        combo_colours.resize(lines);
        timing_points.resize(lines);
        hit_objects.resize(lines);
        sliders.resize(lines);
        slider_segments.resize(pipes + lines);
        control_points.resize(pipes);
        velocity_presets.resize(commas + 3);
    }

    template <typename T>
    static out_array bind(std::vector<T>& v) {
        return {v.data(), v.size()};
    }
};

// The host's own defaults; the parser only overwrites what the file sets.
beatmap default_beatmap(int32_t version) {
    beatmap m;
    std::memset(&m, 0, sizeof m);
    m.format_version = version;
    m.preview_time = -1;
    m.countdown = 1;
    m.sample_set = 1;
    m.sample_volume = 100;
    m.stack_leniency = 0.7;
    m.distance_spacing = 1.0;
    m.beat_divisor = 4;
    m.grid_size = 4;
    m.timeline_zoom = 1.0;
    m.beatmap_id = -1;
    m.beatmap_set_id = -1;
    m.hp_drain_rate = 5.0;
    m.circle_size = 5.0;
    m.overall_difficulty = 5.0;
    m.approach_rate = 5.0;
    m.slider_multiplier = 1.4;
    m.slider_tick_rate = 1.0;
    return m;
}

// A missing text is null; anything else a string (invalid UTF-8 is replaced
// when the JSON is written).
json text(const text_ref& t) {
    if (t.data == nullptr) return nullptr;
    return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

template <typename T, typename F>
json array(const std::vector<T>& storage, const out_array& a, F&& element) {
    json out = json::array();
    for (uint64_t i = 0; i < a.count; ++i) out.push_back(element(storage[i]));
    return out;
}

json to_json(const beatmap& m, const storage& s) {
    json j;
    j["format_version"] = m.format_version;
    j["audio_filename"] = text(m.audio_filename);
    j["audio_lead_in"] = m.audio_lead_in;
    j["preview_time"] = m.preview_time;
    j["countdown"] = m.countdown;
    j["sample_set"] = m.sample_set;
    j["sample_volume"] = m.sample_volume;
    j["stack_leniency"] = m.stack_leniency;
    j["mode"] = m.mode;
    j["letterbox_in_breaks"] = m.letterbox_in_breaks;
    j["widescreen_storyboard"] = m.widescreen_storyboard;
    j["epilepsy_warning"] = m.epilepsy_warning;
    j["special_style"] = m.special_style;
    j["use_skin_sprites"] = m.use_skin_sprites;
    j["samples_match_playback_rate"] = m.samples_match_playback_rate;
    j["countdown_offset"] = m.countdown_offset;
    j["overlay_position"] = text(m.overlay_position);
    j["skin_preference"] = text(m.skin_preference);
    j["bookmarks"] = text(m.bookmarks);
    j["distance_spacing"] = m.distance_spacing;
    j["beat_divisor"] = m.beat_divisor;
    j["grid_size"] = m.grid_size;
    j["timeline_zoom"] = m.timeline_zoom;
    j["title"] = text(m.title);
    j["title_unicode"] = text(m.title_unicode);
    j["artist"] = text(m.artist);
    j["artist_unicode"] = text(m.artist_unicode);
    j["creator"] = text(m.creator);
    j["version"] = text(m.version);
    j["source"] = text(m.source);
    j["tags"] = text(m.tags);
    j["beatmap_id"] = m.beatmap_id;
    j["beatmap_set_id"] = m.beatmap_set_id;
    j["hp_drain_rate"] = m.hp_drain_rate;
    j["circle_size"] = m.circle_size;
    j["overall_difficulty"] = m.overall_difficulty;
    j["approach_rate"] = m.approach_rate;
    j["slider_multiplier"] = m.slider_multiplier;
    j["slider_tick_rate"] = m.slider_tick_rate;
    j["background_file"] = text(m.background_file);
    j["video_file"] = text(m.video_file);
    j["breaks"] = array(s.breaks, m.breaks, [](const break_period& b) {
        return json{{"start", b.start}, {"end", b.end}};
    });
    j["combo_colours"] = array(s.combo_colours, m.combo_colours, [](uint32_t c) { return json(c); });
    j["timing_points"] = array(s.timing_points, m.timing_points, [](const timing_point& t) {
        return json{{"time", t.time},          {"beat_length", t.beat_length}, {"meter", t.meter},
                    {"sample_set", t.sample_set}, {"sample_index", t.sample_index}, {"volume", t.volume},
                    {"uninherited", t.uninherited}, {"effects", t.effects}};
    });
    j["hit_objects"] = array(s.hit_objects, m.hit_objects, [](const hit_object& h) {
        return json{{"x", h.x},
                    {"y", h.y},
                    {"type", h.type},
                    {"hit_sound", h.hit_sound},
                    {"time", h.time},
                    {"end_time", h.end_time},
                    {"slider_index", h.slider_index},
                    {"new_combo", h.new_combo},
                    {"combo_offset", h.combo_offset},
                    {"hit_sample", text(h.hit_sample)}};
    });
    j["sliders"] = array(s.sliders, m.sliders, [](const slider& sl) {
        return json{{"first_point", sl.first_point},
                    {"point_count", sl.point_count},
                    {"first_segment", sl.first_segment},
                    {"segment_count", sl.segment_count},
                    {"repeat_count", sl.repeat_count},
                    {"curve_type", std::string(1, static_cast<char>(sl.curve_type))},
                    {"length", sl.length},
                    {"edge_sounds", text(sl.edge_sounds)},
                    {"edge_sets", text(sl.edge_sets)}};
    });
    j["slider_segments"] = array(s.slider_segments, m.slider_segments, [](const slider_segment& g) {
        return json{{"curve_type", std::string(1, static_cast<char>(g.curve_type))},
                    {"degree", g.degree},
                    {"has_degree", g.has_degree},
                    {"first_point", g.first_point},
                    {"point_count", g.point_count}};
    });
    j["control_points"] = array(s.control_points, m.control_points, [](const control_point& p) {
        return json{{"x", p.x}, {"y", p.y}};
    });
    j["velocity_presets"] = array(s.velocity_presets, m.velocity_presets, [](double v) { return json(v); });
    j["fast_path_count"] = m.fast_path_count;
    j["general_path_count"] = m.general_path_count;
    j["invalid_line_count"] = m.invalid_line_count;
    j["ignored_event_line_count"] = m.ignored_event_line_count;
    return j;
}

}  // namespace

int main(int argc, char** argv) {
    const options opt = parse_arguments(argc, argv);
    const std::vector<uint8_t> buffer = read_padded(opt.path);
    const uint64_t length = buffer.size() - QUARN_PADDING;
    const std::string_view text(reinterpret_cast<const char*>(buffer.data()), length);

    const engine_descriptor* engine = quarn_engine_v2();
    if (engine->interface_version != QUARN_INTERFACE_VERSION) fail("the library speaks another interface version");

    storage arrays(text);
    beatmap map = default_beatmap(opt.version_default);
    map.breaks = storage::bind(arrays.breaks);
    map.combo_colours = storage::bind(arrays.combo_colours);
    map.timing_points = storage::bind(arrays.timing_points);
    map.hit_objects = storage::bind(arrays.hit_objects);
    map.sliders = storage::bind(arrays.sliders);
    map.slider_segments = storage::bind(arrays.slider_segments);
    map.control_points = storage::bind(arrays.control_points);
    map.velocity_presets = storage::bind(arrays.velocity_presets);

    engine->parse(buffer.data(), length, &map, opt.flags);

    // NaN and infinities have no JSON form and print as null; text that is not
    // valid UTF-8 has its bad bytes replaced by U+FFFD.
    std::cout << to_json(map, arrays).dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}
