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
 * check() and check_file() explain how a file is read (quarn_analysis.h):
 * they return its findings as a std::vector. Only they need the companion
 * library: link libquarn_analysis (CMake: quarn_engine::analysis) to use them.
 *
 * With a C++ library that has no file system (WebAssembly's), everything but
 * reading files is there; without exceptions, engine() and check() abort
 * where they would throw.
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
        return {static_cast<const T*>(a.data), static_cast<std::size_t>(a.count)};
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
