// quarn-dump: parses beatmap files through the library's descriptor and prints
// what it found.
//
//   quarn-dump FILE                       the whole record as indented JSON
//   quarn-dump --summary PATH...          one line of counts per file
//   quarn-dump --jsonl PATH...            one JSON record per line and file
//   quarn-dump --summary --jsonl PATH...  the counts as one JSON object per line
//   quarn-dump --check PATH...            why each file reads the way it does:
//                                         "file:line: severity: message [code]"
//   quarn-dump --check --jsonl PATH...    one JSON object per finding
//
// Directories are searched recursively for files ending in --suffix
// (".beatmap"); files named on the command line are taken whatever their name.
// -j N parses on N threads (the library keeps no state, so calls run side by
// side); the output keeps the order of the inputs. A file that cannot be read
// is reported on stderr and skipped; the exit status is 1 when any was (or,
// with --check, when any file has a finding of severity error), 2 for a bad
// command line.
//
// Reading, padding and array sizes come from quarn_engine.hpp: every array is
// sized from an upper bound computed from the input, so no line is ever
// rejected for lack of room.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "quarn_engine.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* usage =
    "usage: quarn-dump [--sections general,metadata,...] [--version-default N]\n"
    "                  [--summary | --check] [--jsonl] [-j N] [--suffix .beatmap] PATH...\n"
    "  one FILE without --summary or --jsonl prints its whole record as JSON;\n"
    "  --check prints why each file reads the way it does, as file:line: severity: message [code];\n"
    "  directories are searched recursively for files ending in the suffix";

// Batches at least this long show a progress line when stderr is a terminal.
constexpr size_t progress_threshold = 100;

struct options {
    std::vector<std::string> paths;
    uint32_t flags = QUARN_PARSE_ALL;
    int32_t version_default = 14;
    bool summary = false;
    bool check = false;
    bool jsonl = false;
    unsigned jobs = 1;
    std::string suffix = ".beatmap";
};

[[noreturn]] void usage_error(const std::string& message) {
    std::cerr << "quarn-dump: " << message << "\n";
    std::exit(2);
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
        usage_error("unknown section name '" + std::string(name) +
                    "' (known: general, editor, metadata, difficulty, events, timing_points, colours, hit_objects, "
                    "unknown_sections, all)");
    return it->second;
}

long integer_argument(std::string_view option, const std::string& value, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        usage_error(std::string(option) + " needs an integer from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + value + "'");
    return v;
}

options parse_arguments(int argc, char** argv) {
    options opt;
    bool only_paths = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (only_paths || arg.empty() || arg[0] != '-' || arg == "-") {
            opt.paths.emplace_back(arg);
        } else if (arg == "--") {
            only_paths = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage << "\n";
            std::exit(0);
        } else if (arg == "--summary") {
            opt.summary = true;
        } else if (arg == "--check") {
            opt.check = true;
        } else if (arg == "--jsonl") {
            opt.jsonl = true;
        } else if (arg == "--sections" || arg == "--version-default" || arg == "-j" || arg == "--jobs" ||
                   arg == "--suffix") {
            if (i + 1 >= argc) usage_error(std::string(arg) + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--sections") {
                opt.flags = 0;
                std::stringstream list(value);
                for (std::string name; std::getline(list, name, ',');) opt.flags |= section_flag(name);
            } else if (arg == "--version-default") {
                opt.version_default = static_cast<int32_t>(integer_argument(arg, value, INT32_MIN, INT32_MAX));
            } else if (arg == "--suffix") {
                opt.suffix = value;
            } else {
                opt.jobs = static_cast<unsigned>(integer_argument(arg, value, 1, 256));
            }
        } else {
            usage_error("unknown option '" + std::string(arg) + "' (see quarn-dump --help)");
        }
    }
    if (opt.paths.empty()) usage_error("no input (see quarn-dump --help)");
    if (opt.check && opt.summary) usage_error("--check and --summary do not go together");
    return opt;
}

// ---- the record as JSON ---------------------------------------------------------

// A missing text is null; anything else a string (invalid UTF-8 is replaced
// when the JSON is written).
json text(const text_ref& ref) {
    const std::string_view t = quarn_engine::text(ref);
    if (t.data() == nullptr) return nullptr;
    return std::string(t);
}

template <typename T, typename F>
json array(std::span<const T> elements, F&& element) {
    json out = json::array();
    for (const T& e : elements) out.push_back(element(e));
    return out;
}

json to_json(const quarn_engine::parsed_beatmap& parsed) {
    const beatmap& m = parsed.record();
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
    j["breaks"] = array(parsed.breaks(), [](const break_period& b) { return json{{"start", b.start}, {"end", b.end}}; });
    j["combo_colours"] = array(parsed.combo_colours(), [](uint32_t c) { return json(c); });
    j["timing_points"] = array(parsed.timing_points(), [](const timing_point& t) {
        return json{{"time", t.time},          {"beat_length", t.beat_length}, {"meter", t.meter},
                    {"sample_set", t.sample_set}, {"sample_index", t.sample_index}, {"volume", t.volume},
                    {"uninherited", t.uninherited}, {"effects", t.effects}};
    });
    j["hit_objects"] = array(parsed.hit_objects(), [](const hit_object& h) {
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
    j["sliders"] = array(parsed.sliders(), [](const slider& s) {
        return json{{"first_point", s.first_point},
                    {"point_count", s.point_count},
                    {"first_segment", s.first_segment},
                    {"segment_count", s.segment_count},
                    {"repeat_count", s.repeat_count},
                    {"curve_type", std::string(1, static_cast<char>(s.curve_type))},
                    {"length", s.length},
                    {"edge_sounds", text(s.edge_sounds)},
                    {"edge_sets", text(s.edge_sets)}};
    });
    j["slider_segments"] = array(parsed.slider_segments(), [](const slider_segment& g) {
        return json{{"curve_type", std::string(1, static_cast<char>(g.curve_type))},
                    {"degree", g.degree},
                    {"has_degree", g.has_degree},
                    {"first_point", g.first_point},
                    {"point_count", g.point_count}};
    });
    j["control_points"] =
        array(parsed.control_points(), [](const control_point& p) { return json{{"x", p.x}, {"y", p.y}}; });
    j["velocity_presets"] = array(parsed.velocity_presets(), [](double v) { return json(v); });
    j["fast_path_count"] = m.fast_path_count;
    j["general_path_count"] = m.general_path_count;
    j["invalid_line_count"] = m.invalid_line_count;
    j["ignored_event_line_count"] = m.ignored_event_line_count;
    return j;
}

// The counts of one record, in the order the summary prints them.
json counts(const beatmap& m) {
    return json{{"format_version", m.format_version},
                {"breaks", m.breaks.count},
                {"combo_colours", m.combo_colours.count},
                {"timing_points", m.timing_points.count},
                {"hit_objects", m.hit_objects.count},
                {"sliders", m.sliders.count},
                {"slider_segments", m.slider_segments.count},
                {"control_points", m.control_points.count},
                {"velocity_presets", m.velocity_presets.count},
                {"invalid_line_count", m.invalid_line_count},
                {"ignored_event_line_count", m.ignored_event_line_count}};
}

// NaN and infinities have no JSON form and print as null; text that is not
// valid UTF-8 has its bad bytes replaced by U+FFFD.
std::string dump(const json& j, int indent = -1) { return j.dump(indent, ' ', false, json::error_handler_t::replace); }

// ---- one file -----------------------------------------------------------------

struct outcome {
    std::string output;  // what goes to stdout, newline included
    std::string error;   // what goes to stderr when the file could not be read
    bool has_error_finding = false;  // --check found an error in the file
};

// ---- --check ---------------------------------------------------------------------

// A line's text for a terminal: control bytes and DEL as \xNN, the rest as is.
std::string printable(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// "file:line: severity: message [code]", the line's text indented below it;
// a finding about the whole file has no line number. With --jsonl, one JSON
// object per finding.
outcome check_outcome(const std::string& path, const quarn_engine::padded_input& input, const options& opt) {
    const std::vector<quarn_engine::finding> findings = quarn_engine::check(input, opt.flags, opt.version_default);
    outcome out;
    for (const quarn_engine::finding& f : findings) {
        out.has_error_finding |= f.severity == QUARN_CHECK_ERROR;
        if (opt.jsonl) {
            const json j{{"path", path},          {"line", f.line},
                         {"severity", f.severity_name}, {"code", f.code_name},
                         {"message", f.message},  {"section", f.section},
                         {"offset", f.offset},    {"count", f.count},
                         {"text", f.text},        {"text_cut", f.text_cut}};
            out.output += dump(j) + "\n";
            continue;
        }
        std::string& o = out.output;
        o += path;
        o += ':';
        if (f.line != 0) (o += std::to_string(f.line)) += ':';
        o += ' ';
        (((o += f.severity_name) += ": ") += f.message) += " [";
        (o += f.code_name) += "]\n";
        if (!f.text.empty()) (((o += "    | ") += printable(f.text)) += f.text_cut ? " ..." : "") += '\n';
    }
    return out;
}

outcome inspect_or_throw(const std::string& path, const options& opt) {
    std::error_code error;
    quarn_engine::padded_input input = quarn_engine::padded_input::read_file(path, error);
    if (error) return {"", path + ": " + error.message()};
    if (opt.check) return check_outcome(path, input, opt);
    const quarn_engine::parsed_beatmap parsed =
        quarn_engine::parse(std::move(input), opt.flags, quarn_engine::default_beatmap(opt.version_default));

    if (opt.summary && opt.jsonl) {
        json j{{"path", path}};
        j.update(counts(parsed.record()));
        return {dump(j) + "\n", ""};
    }
    if (opt.jsonl) {
        json j{{"path", path}};
        j.update(to_json(parsed));
        return {dump(j) + "\n", ""};
    }
    const json summary = counts(parsed.record());
    std::string line = path + "\t";
    for (auto it = summary.begin(); it != summary.end(); ++it)
        line += (it == summary.begin() ? "" : " ") + it.key() + "=" + it.value().dump();
    return {line + "\n", ""};
}

// A file too large to hold in memory is one more file that failed.
outcome inspect(const std::string& path, const options& opt) {
    try {
        return inspect_or_throw(path, opt);
    } catch (const std::exception& e) {
        return {"", path + ": " + e.what()};
    }
}

// ---- the batch ----------------------------------------------------------------

// Expands directories into the files below them that end in the suffix, in
// name order. Directory errors are recorded as failed inputs.
std::vector<std::string> expand(const options& opt, std::vector<std::string>& walk_errors) {
    std::vector<std::string> files;
    for (const std::string& path : opt.paths) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            files.push_back(path);  // read errors are reported when it is read
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
        for (; !error && it != end; it.increment(error)) {
            const std::string name = it->path().string();
            std::error_code type_error;
            if (it->is_regular_file(type_error) && name.size() >= opt.suffix.size() &&
                name.compare(name.size() - opt.suffix.size(), opt.suffix.size(), opt.suffix) == 0)
                found.push_back(name);
        }
        if (error) walk_errors.push_back(path + ": " + error.message());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// One line on stderr, redrawn in place, at most ten times a second.
class progress_line {
public:
    progress_line(size_t total, bool enabled) : total_(total), enabled_(enabled) {}

    void update(size_t done, size_t failed) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::fprintf(stderr, "\rquarn-dump: %zu/%zu files, %zu failed\033[K", done, total_, failed);
        std::fflush(stderr);
        drawn_ = true;
    }
    // Clears the line so that other output starts on a clean line.
    void clear() {
        if (!drawn_) return;
        std::fflush(stdout);
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }

private:
    size_t total_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

int run_batch(const options& opt) {
    std::vector<std::string> walk_errors;
    const std::vector<std::string> files = expand(opt, walk_errors);
    for (const std::string& e : walk_errors) std::cerr << "quarn-dump: " << e << "\n";
    if (files.empty()) {
        std::cerr << "quarn-dump: no input files (directories are searched for *" << opt.suffix << ")\n";
        return 1;
    }

    std::vector<outcome> results(files.size());
    std::vector<char> ready(files.size(), 0);
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            outcome r = inspect(files[i], opt);
            std::lock_guard<std::mutex> hold(lock);
            results[i] = std::move(r);
            ready[i] = 1;
            finished.notify_one();
        }
    };
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(opt.jobs, files.size()));
    std::vector<std::thread> pool;
    if (threads > 1)
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

    progress_line progress(files.size(), files.size() >= progress_threshold && isatty(STDERR_FILENO));
    const bool shared_terminal = isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
    size_t failed = walk_errors.size();
    bool error_findings = false;
    for (size_t i = 0; i < files.size(); ++i) {
        outcome r;
        if (threads > 1) {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return ready[i] != 0; });
            r = std::move(results[i]);
        } else {
            r = inspect(files[i], opt);
        }
        if (!r.error.empty() || (shared_terminal && !r.output.empty())) progress.clear();
        if (!r.error.empty()) {
            ++failed;
            std::cerr << "quarn-dump: " << r.error << "\n";
        }
        std::cout << r.output;
        error_findings |= r.has_error_finding;
        progress.update(i + 1, failed);
    }
    for (std::thread& t : pool) t.join();
    progress.clear();
    std::cout.flush();
    if (failed != 0) {
        std::cerr << "quarn-dump: " << failed << " of " << files.size() + walk_errors.size()
                  << " inputs could not be read\n";
        return 1;
    }
    return error_findings ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const options opt = parse_arguments(argc, argv);
    try {
        quarn_engine::engine();
    } catch (const std::exception& e) {
        std::cerr << "quarn-dump: " << e.what() << "\n";
        return 1;
    }

    std::error_code error;
    const bool single =
        opt.paths.size() == 1 && !opt.summary && !opt.check && !opt.jsonl && !fs::is_directory(opt.paths[0], error);
    if (!single) return run_batch(opt);

    const std::string& path = opt.paths[0];
    try {
        quarn_engine::padded_input input = quarn_engine::padded_input::read_file(path, error);
        if (error) {
            std::cerr << "quarn-dump: " << path << ": " << error.message() << "\n";
            return 1;
        }
        const quarn_engine::parsed_beatmap parsed =
            quarn_engine::parse(std::move(input), opt.flags, quarn_engine::default_beatmap(opt.version_default));
        std::cout << dump(to_json(parsed), 2) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "quarn-dump: " << path << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
