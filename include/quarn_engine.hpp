/*
 * quarn_engine.hpp: the C++20 companion to quarn_engine.h. Header-only and
 * outside the library's C interface: it only calls quarn_engine_v2() and the
 * parse() of its descriptor, so any build of the library serves.
 *
 * It takes care of the two things every host must otherwise get right:
 *
 *   - padded_input holds the input followed by QUARN_PADDING readable zero
 *     bytes. It reads files, copies caller bytes, or adopts a caller's
 *     std::vector without copying when its capacity already has the room.
 *   - parse() sizes every output array from upper bounds found in the input
 *     (safe_capacities), so no line is ever rejected for lack of room, and
 *     returns a parsed_beatmap that owns the input and the arrays and shows
 *     them as std::span and std::string_view.
 *
 *     auto map = quarn_engine::parse_file("song.beatmap");
 *     for (const hit_object& h : map.hit_objects()) ...
 *     std::string_view title = map.title();
 *
 * Errors: reading a file throws std::filesystem::filesystem_error (or reports
 * through a std::error_code overload); a library that speaks another
 * interface version makes engine() throw std::runtime_error. parse() itself
 * never fails: rejected lines are counted in the record.
 *
 * Timing, slider paths and statistics (quarn_analysis.h) are member functions
 * of parsed_beatmap, and free functions over any filled beatmap record:
 *
 *     for (const quarn_engine::object_timing& t : map.object_timings()) ...
 *     const quarn_engine::slider_polyline path = map.slider_path(object_index);
 *     const quarn_engine::map_statistics stats = map.statistics();
 *
 * They size and own every output and the library's work storage, and turn
 * its error codes into exceptions carrying its error text: std::out_of_range
 * for an object index past the hit objects, std::invalid_argument for an
 * object that is no slider, std::length_error for a result beyond INT32_MAX
 * elements, analysis_error (a std::runtime_error with the library's status)
 * for a record whose indices point outside its arrays.
 *
 * check() and check_file() explain how a file is read (quarn_analysis.h):
 * they return its findings as a std::vector.
 *
 * Only programs that call these functions need the companion library: link
 * libquarn_analysis too (CMake: quarn_engine::analysis next to
 * quarn_engine::cpp; by hand: -lquarn_analysis). Programs that only parse
 * link the parsing library alone, as the functions are inline and nothing of
 * them is compiled into a program that does not call them.
 *
 * With a C++ library that has no file system (WebAssembly's), everything but
 * reading files is there; without exceptions, engine(), check() and the
 * analysis members abort where they would throw.
 */
#ifndef QUARN_ENGINE_HPP
#define QUARN_ENGINE_HPP

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <version>
#if !defined(_LIBCPP_HAS_NO_FILESYSTEM_LIBRARY)
#define QUARN_ENGINE_HPP_FILES 1
#include <filesystem>
#endif
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "quarn_analysis.h"
#include "quarn_engine.h"

namespace quarn_engine {

inline constexpr std::size_t padding = QUARN_PADDING;

inline constexpr int version_major = QUARN_ENGINE_VERSION_MAJOR;
inline constexpr int version_minor = QUARN_ENGINE_VERSION_MINOR;
inline constexpr int version_patch = QUARN_ENGINE_VERSION_PATCH;
inline constexpr std::string_view version_string = QUARN_ENGINE_VERSION_STRING;

// The library's descriptor, checked once for the interface version this
// header was written against.
inline const engine_descriptor& engine() {
    static const engine_descriptor* const descriptor = quarn_engine_v2();
    if (descriptor == nullptr || descriptor->interface_version != QUARN_INTERFACE_VERSION) {
#if defined(__cpp_exceptions)
        throw std::runtime_error("quarn_engine: the loaded library speaks another interface version");
#else
        std::abort();
#endif
    }
    return *descriptor;
}

// The text a text_ref names. A missing value (null, 0) gives an empty view
// whose data() is null, so "absent" and "present but empty" stay apart.
inline std::string_view text(const text_ref& ref) noexcept {
    return {reinterpret_cast<const char*>(ref.data), static_cast<std::size_t>(ref.length)};
}

// ---- input ------------------------------------------------------------------

// An input followed by `padding` zero bytes, as parse() requires.
class padded_input {
public:
    // The empty input.
    padded_input() : bytes_(padding, 0) {}

    // Copies the bytes.
    explicit padded_input(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()), size_(bytes.size()) {
        bytes_.resize(size_ + padding, 0);
    }
    explicit padded_input(std::string_view text)
        : padded_input(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {}

    // Adopts the vector: all of its elements are the input. The padding is
    // appended in place when the capacity has room for it, so a caller that
    // reserves size() + padding never pays for a copy.
    explicit padded_input(std::vector<uint8_t>&& bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {
        bytes_.resize(size_ + padding, 0);
    }

#if defined(QUARN_ENGINE_HPP_FILES)
    // Reads a whole file (or pipe). Throws std::filesystem::filesystem_error.
    static padded_input read_file(const std::filesystem::path& path) {
        std::error_code error;
        padded_input input = read_file(path, error);
        if (error) throw std::filesystem::filesystem_error("quarn_engine: cannot read", path, error);
        return input;
    }

    // As above; on failure sets `error` and returns the empty input.
    static padded_input read_file(const std::filesystem::path& path, std::error_code& error) {
        error.clear();
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (error) return {};
        if (std::filesystem::is_directory(status)) {
            error = std::make_error_code(std::errc::is_a_directory);
            return {};
        }
        // A regular file's size is a good first guess; pipes and files that
        // grow while they are read take the growing path below.
        std::size_t guess = 64 * 1024;
        if (std::filesystem::is_regular_file(status)) {
            std::error_code size_error;
            const std::uintmax_t size = std::filesystem::file_size(path, size_error);
            if (!size_error) guess = static_cast<std::size_t>(size);
        }
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "rb"), &std::fclose);
        if (!file) {
            error = std::error_code(errno, std::generic_category());
            return {};
        }
        std::vector<uint8_t> bytes(guess + padding);
        std::size_t size = 0;
        for (;;) {
            const std::size_t room = bytes.size() - padding - size;
            const std::size_t got = std::fread(bytes.data() + size, 1, room, file.get());
            size += got;
            if (got < room) break;
            // The buffer is full: look for one more byte before growing, so
            // that a file of exactly the expected size is never reallocated.
            const int next = std::fgetc(file.get());
            if (next == EOF) break;
            bytes.resize(std::max<std::size_t>(2 * bytes.size(), 64 * 1024));
            bytes[size++] = static_cast<uint8_t>(next);
        }
        if (std::ferror(file.get())) {
            error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
            return {};
        }
        bytes.resize(size + padding);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(size), bytes.end(), uint8_t{0});
        padded_input input;
        input.bytes_ = std::move(bytes);
        input.size_ = size;
        return input;
    }
#endif

    // The input; data() is followed by `padding` readable zero bytes.
    const uint8_t* data() const noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return size_; }
    std::span<const uint8_t> bytes() const noexcept { return {bytes_.data(), size_}; }
    std::string_view text() const noexcept { return {reinterpret_cast<const char*>(bytes_.data()), size_}; }

private:
    std::vector<uint8_t> bytes_;  // size_ input bytes, then `padding` zeros
    std::size_t size_ = 0;
};

// ---- capacities ---------------------------------------------------------------

// Element counts for the eight output arrays.
struct capacities {
    uint64_t breaks = 0;
    uint64_t combo_colours = 0;
    uint64_t timing_points = 0;
    uint64_t hit_objects = 0;
    uint64_t sliders = 0;
    uint64_t slider_segments = 0;
    uint64_t control_points = 0;
    uint64_t velocity_presets = 0;
};

// Capacities that no input can exceed, so no line is ever rejected for lack
// of room. A break, colour, timing point, hit object or slider needs a line
// of its own; every control point is introduced by a '|'; a slider writes at
// most one segment per curve letter item (each after a '|') plus one for its
// last segment; a "VelocityPresets" line holds at most one value more than it
// has commas, and the defaults are three. Arrays of sections that `flags` does
// not ask for get 0.
inline capacities safe_capacities(std::span<const uint8_t> input, uint32_t flags = QUARN_PARSE_ALL) noexcept {
    // Sections without arrays alone ([General], [Metadata], [Difficulty]):
    // nothing to count, however large the file.
    constexpr uint32_t array_sections =
        QUARN_PARSE_EDITOR | QUARN_PARSE_EVENTS | QUARN_PARSE_TIMING_POINTS | QUARN_PARSE_COLOURS | QUARN_PARSE_HIT_OBJECTS;
    if ((flags & array_sections) == 0) return {};
    uint64_t lines = 1, pipes = 0, commas = 0;
    // Blocks of 255 bytes, counted in bytes that cannot overflow within a
    // block: compilers turn the inner loop into 16-byte compares and adds.
    for (std::size_t block = 0; block < input.size(); block += 255) {
        const std::size_t end = std::min(input.size(), block + 255);
        uint8_t block_lines = 0, block_pipes = 0, block_commas = 0;
        for (std::size_t i = block; i < end; ++i) {
            const uint8_t byte = input[i];
            block_lines += (byte == '\n') | (byte == '\r');
            block_pipes += byte == '|';
            block_commas += byte == ',';
        }
        lines += block_lines;
        pipes += block_pipes;
        commas += block_commas;
    }
    capacities c;
    if (flags & QUARN_PARSE_EVENTS) c.breaks = lines;
    if (flags & QUARN_PARSE_COLOURS) c.combo_colours = lines;
    if (flags & QUARN_PARSE_TIMING_POINTS) c.timing_points = lines;
    if (flags & QUARN_PARSE_HIT_OBJECTS) {
        c.hit_objects = lines;
        c.sliders = lines;
        c.slider_segments = pipes + lines;
        c.control_points = pipes;
    }
    if (flags & QUARN_PARSE_EDITOR) c.velocity_presets = commas + 3;
    return c;
}

// ---- defaults and the owning result ---------------------------------------------

// The values a field keeps when the file does not set it (the library sets
// no defaults of its own). `format_version` is the version assumed when the
// file has no version line.
inline beatmap default_beatmap(int32_t format_version = 14) noexcept {
    beatmap m{};
    m.format_version = format_version;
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

// ---- timing, slider paths and statistics (libquarn_analysis) --------------------
//
// Over any beatmap record that parse() filled; parsed_beatmap has the same as
// member functions. The rules behind every value (hostile numbers included)
// are documented in quarn_analysis.h.

// The companion library's results under C++ names.
using timing_state = quarn_timing_state;
using object_timing = quarn_object_timing;
using path_point = quarn_path_point;
using path_info = quarn_path_info;
using position = quarn_position;
using map_statistics = quarn_map_statistics;

inline constexpr double default_tolerance = QUARN_DEFAULT_TOLERANCE;

// A failure libquarn_analysis reported that has no standard exception of its
// own: a record whose indices point outside its arrays (never one that
// parse() filled) or, for a hand-made record, a missing array. status() is
// the QUARN_ANALYSIS_ERROR_* code, what() holds the library's text.
class analysis_error : public std::runtime_error {
public:
    analysis_error(int32_t status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int32_t status() const noexcept { return status_; }

private:
    int32_t status_;
};

namespace detail {

// Throws the exception for a QUARN_ANALYSIS_ERROR_* status: the library's
// text, after the function's name and before what the call was about.
[[noreturn]] inline void throw_analysis_error(int32_t status, const char* function, const std::string& about = {}) {
    std::string message = std::string("quarn_engine: ") + function + ": " + quarn_analysis_error_text(status);
    if (!about.empty()) message += " (" + about + ")";
#if defined(__cpp_exceptions)
    switch (status) {
        case QUARN_ANALYSIS_ERROR_INDEX: throw std::out_of_range(message);
        case QUARN_ANALYSIS_ERROR_NOT_SLIDER: throw std::invalid_argument(message);
        case QUARN_ANALYSIS_ERROR_TOO_LARGE: throw std::length_error(message);
        default: throw analysis_error(status, message);
    }
#else
    std::fputs((message + "\n").c_str(), stderr);
    std::abort();
#endif
}

inline int32_t checked(int32_t status, const char* function, const std::string& about = {}) {
    if (status < 0) throw_analysis_error(status, function, about);
    return status;
}

// Work storage that serves every call on one record: the bytes that
// quarn_analysis_work_size asks for, 8-byte aligned.
class analysis_work {
public:
    explicit analysis_work(const beatmap& map) {
        const int32_t bytes = checked(quarn_analysis_work_size(&map), "quarn_analysis_work_size");
        bytes_ = static_cast<uint32_t>(bytes);
        words_.resize(bytes_ / sizeof(uint64_t) + 1);
    }
    void* data() noexcept { return words_.data(); }
    uint32_t bytes() const noexcept { return bytes_; }

private:
    std::vector<uint64_t> words_;
    uint32_t bytes_ = 0;
};

inline std::string about_object(std::size_t index) { return "hit object " + std::to_string(index); }

// The index as the C interface takes it. An index past the hit objects is
// refused here, so that none is cut to 32 bits and names another object.
inline uint32_t object_index_argument(const beatmap& map, std::size_t index, const char* function) {
    if (index >= map.hit_objects.count)
        throw_analysis_error(QUARN_ANALYSIS_ERROR_INDEX, function,
                             about_object(index) + " of " + std::to_string(map.hit_objects.count));
    return static_cast<uint32_t>(index);
}

// quarn_slider_path into `points`, which ends up holding the whole path (an
// empty vector on entry asks for the info alone). Most sliders need no work
// storage; `work` is made on the first that does and kept for later calls.
inline path_info draw_slider_path(const beatmap& map, uint32_t object_index, double tolerance,
                                  std::vector<path_point>& points, bool want_points,
                                  std::optional<analysis_work>& work) {
    path_info info{};
    auto draw = [&] {
        return quarn_slider_path(&map, object_index, tolerance, points.data(), static_cast<uint32_t>(points.size()),
                                 work ? work->data() : nullptr, work ? work->bytes() : 0, &info);
    };
    int32_t n = draw();
    if (n == QUARN_ANALYSIS_ERROR_WORK && !work) {
        work.emplace(map);
        n = draw();
    }
    if (want_points && n > 0 && static_cast<std::size_t>(n) > points.size()) {
        points.resize(static_cast<std::size_t>(n));
        n = draw();
    }
    if (n < 0) throw_analysis_error(n, "quarn_slider_path", about_object(object_index));
    if (want_points) points.resize(static_cast<std::size_t>(n));
    return info;
}

template <typename T>
std::span<const T> elements(const out_array& a) noexcept {
    return {static_cast<const T*>(a.data), static_cast<std::size_t>(a.count)};
}

}  // namespace detail

// A slider's path as a polyline: the points from the head on, each with the
// distance along the path, and what quarn_slider_path found besides.
struct slider_polyline {
    std::vector<path_point> points;  // at least one, the head first; the last one's distance is the length
    path_info info{};

    double length() const noexcept { return info.length; }

    // The position at `progress` along the path: 0 the head, 1 the end
    // (clamped to 0 .. 1, NaN counts as 0), interpolated by distance.
    position position_at(double progress) const {
        position at{};
        detail::checked(quarn_path_position(points.data(), static_cast<uint32_t>(non_empty("position_at")), progress,
                                            &at),
                        "quarn_path_position");
        return at;
    }

    // Where the slider ends after all its slides: the path's end after an
    // odd number of slides, the head after an even one.
    position end_position() const noexcept { return {info.final_x, info.final_y}; }

    // Where slide number `slide` (1 for the first; below 1 counts as 1) ends.
    position end_position(int32_t slide) const {
        position at{};
        detail::checked(
            quarn_slide_end_position(points.data(), static_cast<uint32_t>(non_empty("end_position")), slide, &at),
            "quarn_slide_end_position");
        return at;
    }

private:
    std::size_t non_empty(const char* function) const {
        if (points.empty()) {
            const std::string message = std::string("quarn_engine: slider_polyline::") + function +
                                        ": the path has no points (made by slider_path(), it has at least one)";
#if defined(__cpp_exceptions)
            throw std::out_of_range(message);
#else
            std::fputs((message + "\n").c_str(), stderr);
            std::abort();
#endif
        }
        return points.size();
    }
};

// The timing in force at `time`.
inline timing_state timing_at(const beatmap& map, double time) {
    timing_state state{};
    detail::checked(quarn_timing_at(&map, time, &state), "quarn_timing_at");
    return state;
}

// The timing of every hit object, element i for hit object i.
inline std::vector<object_timing> object_timings(const beatmap& map) {
    detail::analysis_work work(map);  // first: it refuses a record too large or broken before anything is allocated
    std::vector<object_timing> out(static_cast<std::size_t>(map.hit_objects.count));
    detail::checked(
        quarn_object_timings(&map, out.data(), static_cast<uint32_t>(out.size()), work.data(), work.bytes()),
        "quarn_object_timings");
    return out;
}

// The path of the slider that hit object `object_index` is, at `tolerance`
// pixels (quarn_slider_path).
inline slider_polyline slider_path(const beatmap& map, std::size_t object_index,
                                   double tolerance = default_tolerance) {
    const uint32_t index = detail::object_index_argument(map, object_index, "quarn_slider_path");
    slider_polyline path;
    path.points.resize(64);  // room for most paths, so that one call usually does
    std::optional<detail::analysis_work> work;
    path.info = detail::draw_slider_path(map, index, tolerance, path.points, true, work);
    return path;
}

// When each slider ends (its object's end_time in object_timings()): element
// k for sliders()[k].
inline std::vector<double> slider_end_times(const beatmap& map) {
    const std::vector<object_timing> timings = object_timings(map);
    const std::span<const hit_object> objects = detail::elements<hit_object>(map.hit_objects);
    std::vector<double> out(static_cast<std::size_t>(map.sliders.count));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int32_t k = objects[i].slider_index;
        if (k >= 0 && static_cast<std::size_t>(k) < out.size()) out[static_cast<std::size_t>(k)] = timings[i].end_time;
    }
    return out;
}

// Where each slider ends after all its slides (slider_path's end_position()),
// element k for sliders()[k]; the paths are drawn at `tolerance` but not kept.
inline std::vector<position> slider_end_positions(const beatmap& map, double tolerance = default_tolerance) {
    const std::span<const hit_object> objects = detail::elements<hit_object>(map.hit_objects);
    std::vector<position> out(static_cast<std::size_t>(map.sliders.count));
    std::vector<path_point> no_points;
    std::optional<detail::analysis_work> work;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int32_t k = objects[i].slider_index;
        if (k < 0 || static_cast<std::size_t>(k) >= out.size()) continue;
        const path_info info =
            detail::draw_slider_path(map, static_cast<uint32_t>(i), tolerance, no_points, false, work);
        out[static_cast<std::size_t>(k)] = {info.final_x, info.final_y};
    }
    return out;
}

// BPM, drain time and object counts of the whole map.
inline map_statistics statistics(const beatmap& map) {
    detail::analysis_work work(map);
    map_statistics s{};
    detail::checked(quarn_map_statistics_of(&map, work.data(), work.bytes(), &s), "quarn_map_statistics_of");
    return s;
}

class parsed_beatmap;
inline parsed_beatmap parse(padded_input input, uint32_t flags, const beatmap& defaults, const capacities& room);

// The record of one parse together with everything it points into: the
// input and the array storage. Move-only; moving keeps every pointer valid.
class parsed_beatmap {
public:
    parsed_beatmap(parsed_beatmap&&) noexcept = default;
    parsed_beatmap& operator=(parsed_beatmap&&) noexcept = default;
    parsed_beatmap(const parsed_beatmap&) = delete;
    parsed_beatmap& operator=(const parsed_beatmap&) = delete;

    // The C record: scalar fields, counters and the raw text_refs.
    const beatmap& record() const noexcept { return map_; }
    const beatmap* operator->() const noexcept { return &map_; }
    const padded_input& input() const noexcept { return input_; }

    std::span<const break_period> breaks() const noexcept { return view<break_period>(map_.breaks); }
    std::span<const uint32_t> combo_colours() const noexcept { return view<uint32_t>(map_.combo_colours); }
    std::span<const timing_point> timing_points() const noexcept { return view<timing_point>(map_.timing_points); }
    std::span<const hit_object> hit_objects() const noexcept { return view<hit_object>(map_.hit_objects); }
    std::span<const slider> sliders() const noexcept { return view<slider>(map_.sliders); }
    std::span<const slider_segment> slider_segments() const noexcept {
        return view<slider_segment>(map_.slider_segments);
    }
    std::span<const control_point> control_points() const noexcept {
        return view<control_point>(map_.control_points);
    }
    std::span<const double> velocity_presets() const noexcept { return view<double>(map_.velocity_presets); }

    // A slider's own path points and curve segments.
    std::span<const control_point> points(const slider& s) const noexcept {
        return control_points().subspan(s.first_point, s.point_count);
    }
    std::span<const slider_segment> segments(const slider& s) const noexcept {
        return slider_segments().subspan(s.first_segment, s.segment_count);
    }

    std::string_view audio_filename() const noexcept { return text(map_.audio_filename); }
    std::string_view overlay_position() const noexcept { return text(map_.overlay_position); }
    std::string_view skin_preference() const noexcept { return text(map_.skin_preference); }
    std::string_view bookmarks() const noexcept { return text(map_.bookmarks); }
    std::string_view title() const noexcept { return text(map_.title); }
    std::string_view title_unicode() const noexcept { return text(map_.title_unicode); }
    std::string_view artist() const noexcept { return text(map_.artist); }
    std::string_view artist_unicode() const noexcept { return text(map_.artist_unicode); }
    std::string_view creator() const noexcept { return text(map_.creator); }
    std::string_view version() const noexcept { return text(map_.version); }
    std::string_view source() const noexcept { return text(map_.source); }
    std::string_view tags() const noexcept { return text(map_.tags); }
    std::string_view background_file() const noexcept { return text(map_.background_file); }
    std::string_view video_file() const noexcept { return text(map_.video_file); }

    // Timing, slider paths and statistics (libquarn_analysis; see the free
    // functions of the same names above).
    std::vector<object_timing> object_timings() const { return quarn_engine::object_timings(map_); }
    timing_state timing_at(double time) const { return quarn_engine::timing_at(map_, time); }
    // `object_index` indexes hit_objects(): the object must be a slider.
    slider_polyline slider_path(std::size_t object_index, double tolerance = default_tolerance) const {
        return quarn_engine::slider_path(map_, object_index, tolerance);
    }
    std::vector<double> slider_end_times() const { return quarn_engine::slider_end_times(map_); }
    std::vector<position> slider_end_positions(double tolerance = default_tolerance) const {
        return quarn_engine::slider_end_positions(map_, tolerance);
    }
    map_statistics statistics() const { return quarn_engine::statistics(map_); }

private:
    friend parsed_beatmap parse(padded_input input, uint32_t flags, const beatmap& defaults, const capacities& room);

    // Element storage that is never initialised: parse() writes the elements
    // it reports and nothing else is ever read.
    template <typename T>
    struct storage {
        std::unique_ptr<T[]> elements;
        uint64_t capacity = 0;

        out_array bind(uint64_t n) {
            capacity = n;
#if defined(__cpp_lib_smart_ptr_for_overwrite)
            elements = n != 0 ? std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(n)) : nullptr;
#else  // older C++ libraries: the same default-initialised array
            elements.reset(n != 0 ? new T[static_cast<std::size_t>(n)] : nullptr);
#endif
            return {elements.get(), n};
        }
    };

    template <typename T>
    static std::span<const T> view(const out_array& a) noexcept {
        return detail::elements<T>(a);
    }

    parsed_beatmap(padded_input&& input, const beatmap& defaults) : input_(std::move(input)), map_(defaults) {}

    padded_input input_;
    beatmap map_;
    storage<break_period> breaks_;
    storage<uint32_t> combo_colours_;
    storage<timing_point> timing_points_;
    storage<hit_object> hit_objects_;
    storage<slider> sliders_;
    storage<slider_segment> slider_segments_;
    storage<control_point> control_points_;
    storage<double> velocity_presets_;
};

// Parses `input` with arrays of the given capacities. Every field the file
// does not set keeps its value from `defaults` (its arrays are ignored; its
// counters are added to, as parse() always does).
inline parsed_beatmap parse(padded_input input, uint32_t flags, const beatmap& defaults, const capacities& room) {
    const engine_descriptor& e = engine();
    parsed_beatmap result(std::move(input), defaults);
    beatmap& m = result.map_;
    m.breaks = result.breaks_.bind(room.breaks);
    m.combo_colours = result.combo_colours_.bind(room.combo_colours);
    m.timing_points = result.timing_points_.bind(room.timing_points);
    m.hit_objects = result.hit_objects_.bind(room.hit_objects);
    m.sliders = result.sliders_.bind(room.sliders);
    m.slider_segments = result.slider_segments_.bind(room.slider_segments);
    m.control_points = result.control_points_.bind(room.control_points);
    m.velocity_presets = result.velocity_presets_.bind(room.velocity_presets);
    e.parse(result.input_.data(), result.input_.size(), &m, flags);
    return result;
}

// Parses `input` with safe capacities: no line is rejected for lack of room.
inline parsed_beatmap parse(padded_input input, uint32_t flags = QUARN_PARSE_ALL,
                            const beatmap& defaults = default_beatmap()) {
    const capacities room = safe_capacities(input.bytes(), flags);
    return parse(std::move(input), flags, defaults, room);
}

#if defined(QUARN_ENGINE_HPP_FILES)
// Reads and parses a file. Throws std::filesystem::filesystem_error.
inline parsed_beatmap parse_file(const std::filesystem::path& path, uint32_t flags = QUARN_PARSE_ALL,
                                 const beatmap& defaults = default_beatmap()) {
    return parse(padded_input::read_file(path), flags, defaults);
}
#endif

// ---- check: why a file parsed the way it did (libquarn_analysis) ------------------

// One finding of check(), with its texts copied out of the input.
struct finding {
    uint32_t code = 0;            // a quarn_check_code
    std::string_view code_name;   // its stable name, e.g. "unknown-section"
    uint32_t severity = 0;        // QUARN_CHECK_ERROR, _WARNING or _INFO
    std::string_view severity_name;  // "error", "warning" or "info"
    uint64_t line = 0;            // 1-based; 0 for a finding about the whole input
    uint64_t offset = 0;          // byte offset in the input
    uint64_t count = 1;           // lines or bytes a summarising finding stands for
    uint32_t section = 0;         // section id 1 to 8, 9 for an unknown header, 0 for none
    std::string message;
    std::string text;             // the line, cut to QUARN_CHECK_TEXT_MAX bytes; empty without a line
    bool text_cut = false;        // the line is longer than `text`
};

// The findings of quarn_check for `input`, read with `flags` and, when the
// file has no version line, `default_format_version`.
inline std::vector<finding> check(const padded_input& input, uint32_t flags = QUARN_PARSE_ALL,
                                  int32_t default_format_version = 14) {
    const uint64_t work_size = quarn_check_work_size(input.data(), input.size());
    std::vector<uint64_t> work(static_cast<std::size_t>(work_size / sizeof(uint64_t) + 1));
    std::vector<quarn_finding> raw(64);
    auto run = [&] {
        return quarn_check(input.data(), input.size(), flags, default_format_version, work.data(), work_size,
                           raw.data(), raw.size());
    };
    uint64_t total = run();
    if (total == QUARN_CHECK_NEEDS_WORK) {
#if defined(__cpp_exceptions)
        throw std::logic_error("quarn_check: work storage too small");
#else
        std::abort();
#endif
    }
    if (total > raw.size()) {
        raw.resize(static_cast<std::size_t>(total));
        total = run();
    }
    std::vector<finding> out;
    out.reserve(static_cast<std::size_t>(total));
    for (std::size_t i = 0; i < total; ++i) {
        const quarn_finding& f = raw[i];
        const char* code_name = quarn_check_code_name(f.code);
        const char* severity_name = quarn_check_severity_name(f.severity);
        out.push_back({f.code, code_name ? code_name : "", f.severity, severity_name ? severity_name : "", f.line,
                       f.offset, f.count, f.section, f.message,
                       std::string(input.text().substr(static_cast<std::size_t>(f.text_offset),
                                                       static_cast<std::size_t>(f.text_length))),
                       f.text_cut != 0});
    }
    return out;
}

#if defined(QUARN_ENGINE_HPP_FILES)
// Reads and checks a file. Throws std::filesystem::filesystem_error.
inline std::vector<finding> check_file(const std::filesystem::path& path, uint32_t flags = QUARN_PARSE_ALL,
                                       int32_t default_format_version = 14) {
    return check(padded_input::read_file(path), flags, default_format_version);
}
#endif

}  // namespace quarn_engine

#endif /* QUARN_ENGINE_HPP */
