// Parse throughput of the library against its yardsticks, in one process, on
// the same buffers:
//
//   newline floor     128-bit line-feed count (bench/newline_count.h)
//   plain parser      lines and fields, std::from_chars, std::vectors
//                     (bench/plain_parser.h)
//   library           the vector build and the scalar-backend build, both
//                     loaded through their descriptor, with all sections, with
//                     "[General]" and "[Metadata]" only, and with everything
//                     but "[Events]"
//   analysis          the companion library (linked) on records parsed before
//                     timing starts: the timing of every object
//                     (quarn_object_timings), every slider's path at the
//                     default tolerance (quarn_slider_path, one call per
//                     slider into storage with room to spare), the statistics;
//                     and the timing of every object as a host meets it, each
//                     file parsed and its objects timed at once (only the
//                     timing calls timed)
//   storyboard        the companion library's storyboard reader over the
//                     storyboard corpus (storage sized beforehand, as a host
//                     that keeps its buffers reads; and with the sizing call
//                     before each read), a plain reader of the same lines
//                     (bench/plain_storyboard.h), and a frame: the state of
//                     every object active at one time of each file, from an
//                     index built beforehand
//
// Each measurement runs its contender over a whole corpus, pass after pass
// until a minimum time has gone by; repetitions are interleaved across the
// contenders so that drift in machine speed touches them all alike. The table
// gives MB/s (10^6 bytes) as median, minimum and maximum over the
// repetitions, and the ratios that the performance targets are stated in.
// Every library call runs with allocation counting on.
//
// Usage:
//   quarn_bench [--reps N] [--min-ms M] [--vector LIB] [--scalar LIB] [--analysis | --storyboard]
//       (--analysis: only the full parse of the realistic corpus and the
//       companion library's analysis, with their tables and targets;
//       --storyboard: only that parse and the storyboard rows)
//   quarn_bench --callgrind full|plain|newline|timings|paths     one pass over
//       the realistic corpus inside quarn_bench_measured(), for valgrind
//       --tool=callgrind --toggle-collect=quarn_bench_measured; prints the
//       corpus size and the pass's result (paths: the points drawn; timings and
//       paths are the companion library's passes over
//       records parsed beforehand, for profiles of it)
//   quarn_bench --write-large FILE     writes the file-64MB input to FILE (for
//       scripts/bench.sh's quarn-dump rows)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/allocation_counter.h"
#include "bench/corpus.h"
#include "bench/engine_loader.h"
#include "bench/newline_count.h"
#include "bench/plain_parser.h"
#include "bench/plain_storyboard.h"
#include "quarn_analysis.h"
#include "quarn_storyboard.h"
#include "quarn_engine.h"

namespace {

using namespace quarn::bench;
using quarn::fuzz::allocations_counted;
using quarn::fuzz::count_allocations;
using quarn::fuzz::counts_malloc;

// A file followed by QUARN_PADDING zero bytes, as the library requires.
struct padded_file {
    // The text followed by QUARN_PADDING zero bytes; the vector is value-initialised, so the
    // padding is zero before the text is copied over its front.
    std::vector<uint8_t> bytes;
    // The length of the text alone, passed to every parser as the input size, so the padding is
    // never read as input and never counted in throughput.
    size_t size;
    // For a 10-byte text the buffer holds 10 + QUARN_PADDING bytes: the 10 copied bytes, then
    // zeros up to the end.
    explicit padded_file(const std::string& text) : bytes(text.size() + QUARN_PADDING, 0), size(text.size()) {
        std::memcpy(bytes.data(), text.data(), text.size());
    }
    const uint8_t* data() const { return bytes.data(); }
    // The text without its padding, for the plain parsers, which take a string_view.
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), size}; }
};

// A corpus turned into padded buffers; bytes is the sum of the text sizes only and becomes the
// numerator of every MB/s figure of its rows.
struct prepared_corpus {
    std::string name;
    std::vector<padded_file> files;
    size_t bytes = 0;
};

// Each generated file is copied once into its padded buffer here, before any timing, so no pass
// pays for copying or padding.
prepared_corpus prepare(const corpus& c) {
    prepared_corpus p{c.name, {}, 0};
    for (const auto& f : c.files) {
        p.files.emplace_back(f);
        p.bytes += f.size();
    }
    return p;
}

constexpr uint32_t all_sections = QUARN_PARSE_ALL;
// The header sections only; the General+Metadata rows time this against the 50 KB and 64 MB files.
constexpr uint32_t general_and_metadata = QUARN_PARSE_GENERAL | QUARN_PARSE_METADATA;
// Every section bit but the Events one, for the storyboard corpus whose bulk lies in [Events].
constexpr uint32_t all_but_events = QUARN_PARSE_ALL & ~QUARN_PARSE_EVENTS;

// Output storage large enough for any file of a corpus: one element per line
// for the per-line arrays, one point per four bytes. A parse that reads no
// per-line section gets small arrays.
struct output_arrays {
    // Breaks, colours and velocity presets get fixed capacities whatever the corpus; the other
    // five arrays are sized by the constructor from the largest file.
    std::vector<break_period> breaks = std::vector<break_period>(64);
    std::vector<uint32_t> colours = std::vector<uint32_t>(16);
    std::vector<timing_point> timing;
    std::vector<hit_object> hits;
    std::vector<slider> sliders;
    std::vector<slider_segment> segments;
    std::vector<control_point> points;
    std::vector<double> presets = std::vector<double>(16);

    // The capacities come from the largest line count and the largest byte size over the corpus. A
    // file of 80000 bytes with 2000 line feeds gives 2001 timing points, hit objects and sliders,
    // 10001 segments and 20001 control points.
    explicit output_arrays(const prepared_corpus& c, uint32_t flags = all_sections) {
        size_t lines = 1, bytes = 1;
        constexpr uint32_t per_line = QUARN_PARSE_TIMING_POINTS | QUARN_PARSE_HIT_OBJECTS;
        for (const auto& f : c.files) {
            // The flags do not change inside the loop, so without timing points or hit objects
            // this stops at the first file: lines and bytes stay 1, and every sized array gets one
            // element (1 / 8 + 1 and 1 / 4 + 1 are both 1).
            if ((flags & per_line) == 0) break;
            // Plus one for a last line without a line feed; CR LF files are counted by their line
            // feeds alone.
            lines = std::max<size_t>(lines, count_newlines(f.data(), f.size) + 1);
            bytes = std::max(bytes, f.size);
        }
        timing.resize(lines);
        hits.resize(lines);
        sliders.resize(lines);
        segments.resize(bytes / 8 + 1);
        points.resize(bytes / 4 + 1);
    }

    // Called before each parse so that every parse starts from a value-initialised record bound to
    // the full capacity of each vector; nothing left by the previous parse carries over. The same
    // vectors are bound each time, so a later parse overwrites what an earlier record points to.
    beatmap fresh_map() {
        beatmap map{};
        // The version is preset to 14, as in every record this benchmark builds before a parse.
        map.format_version = 14;
        map.breaks = {breaks.data(), breaks.size()};
        map.combo_colours = {colours.data(), colours.size()};
        map.timing_points = {timing.data(), timing.size()};
        map.hit_objects = {hits.data(), hits.size()};
        map.sliders = {sliders.data(), sliders.size()};
        map.slider_segments = {segments.data(), segments.size()};
        map.control_points = {points.data(), points.size()};
        map.velocity_presets = {presets.data(), presets.size()};
        return map;
    }
};

// What one parse produced, reduced to counts and sums that two parsers of the
// same text must agree on.
struct digest {
    // Counts that both parsers report; they must match exactly.
    uint64_t timing = 0, hits = 0, sliders = 0, segments = 0, points = 0, breaks = 0, colours = 0, invalid = 0;
    // Running sums over array order: two parsers agree only when they give the same values in the
    // same order, since the doubles are compared exactly.
    double hit_times = 0, point_sum = 0, lengths = 0, beat_lengths = 0;
    // Memberwise comparison; the double sums compare exactly, so any difference in a parsed number
    // makes the digests differ.
    bool operator==(const digest&) const = default;
};

// The library's record: counts come from the out_arrays, and the data pointers are read as the
// element types that fresh_map or parse_for_analysis bound to them.
digest digest_of(const beatmap& m) {
    digest d;
    d.timing = m.timing_points.count;
    d.hits = m.hit_objects.count;
    d.sliders = m.sliders.count;
    d.segments = m.slider_segments.count;
    d.points = m.control_points.count;
    d.breaks = m.breaks.count;
    d.colours = m.combo_colours.count;
    d.invalid = m.invalid_line_count;
    const auto* h = static_cast<const hit_object*>(m.hit_objects.data);
    // Four fields of each object folded into one running sum, so a change in any of them moves the
    // digest.
    for (uint64_t i = 0; i < d.hits; ++i) d.hit_times += h[i].time + h[i].end_time + h[i].x + h[i].y;
    const auto* p = static_cast<const control_point*>(m.control_points.data);
    for (uint64_t i = 0; i < d.points; ++i) d.point_sum += p[i].x + p[i].y;
    const auto* s = static_cast<const slider*>(m.sliders.data);
    for (uint64_t i = 0; i < d.sliders; ++i) d.lengths += s[i].length + s[i].repeat_count;
    const auto* t = static_cast<const timing_point*>(m.timing_points.data);
    for (uint64_t i = 0; i < d.timing; ++i) d.beat_lengths += t[i].time + t[i].beat_length + t[i].volume;
    return d;
}

// The plain parser's record reduced the same way; it must add the same fields in the same order as
// the overload above, or equal parses would not compare equal.
digest digest_of(const plain::beatmap& m) {
    digest d;
    d.timing = m.timing_points.size();
    d.hits = m.hit_objects.size();
    d.sliders = m.sliders.size();
    d.segments = m.segments.size();
    d.points = m.control_points.size();
    d.breaks = m.breaks.size();
    d.colours = m.combo_colours.size();
    d.invalid = static_cast<uint64_t>(m.invalid_lines);
    for (const auto& h : m.hit_objects) d.hit_times += h.time + h.end_time + h.x + h.y;
    for (const auto& p : m.control_points) d.point_sum += p.x + p.y;
    for (const auto& s : m.sliders) d.lengths += s.length + s.repeat_count;
    for (const auto& t : m.timing_points) d.beat_lengths += t.time + t.beat_length + t.volume;
    return d;
}

// ---- contenders -------------------------------------------------------------

// One pass over a corpus; the returned value keeps the work observable.
using pass_fn = std::function<uint64_t()>;

// One row of the results table: a contender run over one corpus, with its per-repetition timings.
struct measurement {
    std::string contender;
    std::string corpus;
    // The corpus's text bytes, divided by seconds per pass for MB/s.
    size_t bytes;  // per pass
    // Used for the time-per-file column, the median seconds per pass divided by this.
    size_t files;  // per pass
    pass_fn pass;
    // Library rows are run with allocation counting on; the yardsticks are not, so their
    // std::vector allocations stay out of the count.
    bool library = false;
    // One entry per repetition, each the mean seconds of one pass over that repetition's passes.
    std::vector<double> seconds;  // per pass, one per repetition
    // Set for a pass that times only a part of its work itself: it returns
    // the seconds of that part.
    std::function<double()> timed_part = nullptr;
};

// Pass results are stored here; a volatile store cannot be dropped, so the compiler cannot treat
// the passes' work as unused.
volatile uint64_t sink;

// The corpus is captured by reference and must outlive the pass; main's corpora live until main
// returns.
pass_fn newline_pass(const prepared_corpus& c) {
    return [&c] {
        uint64_t n = 0;
        for (const auto& f : c.files) n += count_newlines(f.data(), f.size);
        return n;
    };
}

// Each parse builds its own vectors, so their allocations are part of what this row measures.
pass_fn plain_pass(const prepared_corpus& c) {
    return [&c] {
        uint64_t n = 0;
        for (const auto& f : c.files) n += plain::parse(f.text()).hit_objects.size();
        return n;
    };
}

// The output storage is allocated once, outside every pass, and shared by copies of the
// std::function; the engine and corpus are captured by reference. Array sizes follow the flags, so
// a header-only parse gets the one-element arrays.
pass_fn library_pass(const engine& e, const prepared_corpus& c, uint32_t flags) {
    auto arrays = std::make_shared<output_arrays>(c, flags);
    return [&e, &c, flags, arrays] {
        uint64_t n = 0;
        for (const auto& f : c.files) {
            // A fresh record per file resets the counts while reusing the same storage.
            beatmap map = arrays->fresh_map();
            e.parse(f.data(), f.size, &map, flags);
            // Counts and the title length are summed so the pass result depends on what each parse
            // produced.
            n += map.hit_objects.count + map.timing_points.count + map.title.length;
        }
        return n;
    };
}

// ---- the companion library --------------------------------------------------------

// Every file of a corpus parsed once, its record kept with its arrays and the
// work storage the analysis functions ask for.
struct parsed_file {
    // Unlike the parse rows, each file keeps its own arrays and record, because the analysis
    // passes read every record long after its parse.
    std::vector<timing_point> timing;
    std::vector<hit_object> hits;
    std::vector<slider> sliders;
    std::vector<slider_segment> segments;
    std::vector<control_point> points;
    // Breaks get 64 elements; combo colours and velocity presets are never bound in
    // parse_for_analysis and stay as value-initialised.
    std::vector<break_period> breaks = std::vector<break_period>(64);
    // Held as 64-bit words for 8-byte alignment; every call passes its size in bytes as words
    // times 8.
    std::vector<uint64_t> work;
    // Its out_arrays point into the vectors above; the file is held through a unique_ptr so this
    // record keeps one address.
    beatmap map{};
};

// Totals used as the divisors of the per-object, per-slider and per-point columns.
struct parsed_corpus {
    std::vector<std::unique_ptr<parsed_file>> files;
    size_t objects = 0, sliders = 0, path_points = 0;
};

// Sizes each file's arrays as output_arrays does, but per file, parses all sections with the given
// build, then asks for the work size of that record. A negative work size is treated as an error
// and ends the program.
parsed_corpus parse_for_analysis(const engine& e, const prepared_corpus& c) {
    parsed_corpus p;
    for (const auto& f : c.files) {
        auto file = std::make_unique<parsed_file>();
        const size_t lines = count_newlines(f.data(), f.size) + 1;
        file->timing.resize(lines);
        file->hits.resize(lines);
        file->sliders.resize(lines);
        file->segments.resize(f.size / 8 + 1);
        file->points.resize(f.size / 4 + 1);
        beatmap& m = file->map;
        m.format_version = 14;
        m.timing_points = {file->timing.data(), file->timing.size()};
        m.hit_objects = {file->hits.data(), file->hits.size()};
        m.sliders = {file->sliders.data(), file->sliders.size()};
        m.slider_segments = {file->segments.data(), file->segments.size()};
        m.control_points = {file->points.data(), file->points.size()};
        m.breaks = {file->breaks.data(), file->breaks.size()};
        e.parse(f.data(), f.size, &m, QUARN_PARSE_ALL);
        const int32_t work = quarn_analysis_work_size(&m);
        if (work < 0) {
            std::fprintf(stderr, "error: quarn_analysis_work_size: %s\n", quarn_analysis_error_text(work));
            std::exit(1);
        }
        // Bytes rounded up to whole words plus one: 100 bytes give 13 words, 104 bytes of room.
        file->work.resize(static_cast<size_t>(work) / 8 + 1);
        p.objects += m.hit_objects.count;
        // An object counts as a slider when its slider_index is not negative.
        for (uint64_t i = 0; i < m.hit_objects.count; ++i) p.sliders += file->hits[i].slider_index >= 0;
        p.files.push_back(std::move(file));
    }
    return p;
}

// Room for 65536 path points per call, the capacity passed with every slider.
constexpr uint32_t path_capacity = 1u << 16;

// Room for the timings of the corpus's largest map.
std::shared_ptr<std::vector<quarn_object_timing>> timing_output(const parsed_corpus& p) {
    // One output buffer sized for the map with the most objects serves every file.
    size_t most = 0;
    for (const auto& f : p.files) most = std::max<size_t>(most, f->map.hit_objects.count);
    return std::make_shared<std::vector<quarn_object_timing>>(most);
}

// One call of quarn_object_timings with all of `out` and `work`.
uint64_t time_objects(const beatmap& map, std::vector<quarn_object_timing>& out, std::vector<uint64_t>& work) {
    // The capacity is the whole of out and the work size is given in bytes; callers sum the
    // returned value.
    return static_cast<uint64_t>(quarn_object_timings(&map, out.data(), static_cast<uint32_t>(out.size()), work.data(),
                                                      static_cast<uint32_t>(work.size() * 8)));
}

// The corpus and output buffer are held by shared_ptr so the pass keeps them alive after this
// function returns.
pass_fn timing_pass(std::shared_ptr<parsed_corpus> p) {
    auto out = timing_output(*p);
    return [p, out] {
        uint64_t n = 0;
        for (const auto& f : p->files) n += time_objects(f->map, *out, f->work);
        return n;
    };
}

// The timing of every object as a host meets it: each file parsed (into one
// set of arrays reused for all, as the parse rows do, untimed) and its
// objects timed at once, while the record is still in cache. Only the timing
// calls are timed. The pass above reads 64 records parsed long before, most
// of them from memory.
std::function<double()> timing_after_parse_pass(const engine& e, const prepared_corpus& c,
                                                std::shared_ptr<parsed_corpus> p) {
    // The largest work buffer any file needed, so one shared work vector serves every file here.
    size_t most_work = 0;
    for (const auto& f : p->files) most_work = std::max(most_work, f->work.size());
    // Storage sized for all sections of the corpus, reused for each file as the parse rows reuse
    // theirs.
    auto arrays = std::make_shared<output_arrays>(c);
    auto out = timing_output(*p);
    auto work = std::make_shared<std::vector<uint64_t>>(most_work);
    // Returns the seconds spent in the timing calls alone; each parse happens outside the
    // start..now window.
    return [&e, &c, arrays, out, work] {
        using clock = std::chrono::steady_clock;
        clock::duration spent{};
        uint64_t n = 0;
        for (const auto& f : c.files) {
            beatmap map = arrays->fresh_map();
            e.parse(f.data(), f.size, &map, all_sections);
            const auto start = clock::now();
            n += time_objects(map, *out, *work);
            spent += clock::now() - start;
        }
        // The result goes to sink because the lambda's return value carries the seconds instead.
        sink = n;
        return std::chrono::duration<double>(spent).count();
    };
}

// The same with each map cut to its first timing point: every object falls
// into one run of timing, which shows the cost per object apart from the
// changes of timing (the realistic corpus changes it about every 12 objects).
pass_fn one_point_timing_pass(std::shared_ptr<parsed_corpus> p) {
    // Copies of the records share their arrays with the parsed files; only the timing point count
    // of each copy changes.
    auto maps = std::make_shared<std::vector<beatmap>>();
    for (const auto& f : p->files) {
        maps->push_back(f->map);
        // min keeps a map with no timing points at zero and cuts any other to one.
        maps->back().timing_points.count = std::min<uint64_t>(f->map.timing_points.count, 1);
    }
    auto out = timing_output(*p);
    return [p, maps, out] {
        uint64_t n = 0;
        // Index k pairs each cut map with its own file's work buffer.
        for (size_t k = 0; k < maps->size(); ++k) n += time_objects((*maps)[k], *out, p->files[k]->work);
        return n;
    };
}

// The sliders of the corpus by the shape of their path, for the cost of each.
enum class path_kind { lines, arc, catmull, bezier_short, bezier_long, count };
// Indexed by path_kind value, so the names must stay in the enumerators' order.
constexpr const char* path_kind_name[] = {"lines (L)", "arcs (P)", "Catmull-Rom (C)",
                                          "Bezier, 1-4 control points", "Bezier, 5-12 control points"};

// Every curve type but L, P and C falls to Bezier, split by point count: 4 points is short, 5 is
// long.
path_kind kind_of_path(const slider& s) {
    switch (s.curve_type) {
        case 'L': return path_kind::lines;
        case 'P': return path_kind::arc;
        case 'C': return path_kind::catmull;
        default: return s.point_count <= 4 ? path_kind::bezier_short : path_kind::bezier_long;
    }
}

// Every slider's path.
pass_fn path_pass(std::shared_ptr<parsed_corpus> p) {
    // One buffer of path_capacity points is overwritten by every call; only the returned counts
    // are kept.
    auto points = std::make_shared<std::vector<quarn_path_point>>(path_capacity);
    return [p, points] {
        uint64_t n = 0;
        for (const auto& f : p->files) {
            const uint32_t objects = static_cast<uint32_t>(f->map.hit_objects.count);
            const uint32_t work_bytes = static_cast<uint32_t>(f->work.size() * 8);
            for (uint32_t k = 0; k < objects; ++k) {
                // Only sliders have a path.
                if (f->hits[k].slider_index < 0) continue;
                // Called with the object's index, not its slider index, and with nullptr as the
                // last argument.
                n += static_cast<uint64_t>(quarn_slider_path(&f->map, k, QUARN_DEFAULT_TOLERANCE, points->data(),
                                                             path_capacity, f->work.data(), work_bytes, nullptr));
            }
        }
        return n;
    };
}

// The paths of one kind of slider, listed beforehand as (file, object).
pass_fn path_pass(std::shared_ptr<parsed_corpus> p, std::shared_ptr<std::vector<std::pair<uint32_t, uint32_t>>> list) {
    // Same fixed buffer as the overload above, but only over the listed sliders.
    auto points = std::make_shared<std::vector<quarn_path_point>>(path_capacity);
    return [p, points, list] {
        uint64_t n = 0;
        // Pairs of file index and object index, as sliders_of_kind lists them.
        for (const auto& [file, object] : *list) {
            parsed_file& f = *p->files[file];
            n += static_cast<uint64_t>(quarn_slider_path(&f.map, object, QUARN_DEFAULT_TOLERANCE, points->data(),
                                                         path_capacity, f.work.data(),
                                                         static_cast<uint32_t>(f.work.size() * 8), nullptr));
        }
        return n;
    };
}

// Walks every object of every file in order and classifies each slider through its slider record,
// so a kind's list is ordered by file, then object.
std::shared_ptr<std::vector<std::pair<uint32_t, uint32_t>>> sliders_of_kind(const parsed_corpus& p, path_kind kind) {
    auto list = std::make_shared<std::vector<std::pair<uint32_t, uint32_t>>>();
    for (uint32_t i = 0; i < p.files.size(); ++i) {
        const parsed_file& f = *p.files[i];
        for (uint32_t k = 0; k < f.map.hit_objects.count; ++k)
            if (f.hits[k].slider_index >= 0 && kind_of_path(f.sliders[f.hits[k].slider_index]) == kind)
                list->emplace_back(i, k);
    }
    return list;
}

// One statistics call per file with that file's work buffer; the returned value and slider count
// are summed.
pass_fn statistics_pass(std::shared_ptr<parsed_corpus> p) {
    return [p] {
        uint64_t n = 0;
        for (const auto& f : p->files) {
            quarn_map_statistics s;
            n += static_cast<uint64_t>(quarn_map_statistics_of(&f->map, f->work.data(),
                                                               static_cast<uint32_t>(f->work.size() * 8), &s)) +
                 s.slider_count;
        }
        return n;
    };
}

// ---- storyboards ------------------------------------------------------------------

// Storage for the storyboard of any file of a corpus (the largest counts, from
// a sizing read of each), and per file its read result, index and the time of
// its frame: the middle of its objects' lifetimes.
struct storyboard_storage {
    // Arrays for a storyboard read: per file they are sized exactly to that file's counts, and in
    // the shared copy to the largest counts over the corpus.
    std::vector<quarn_sb_object> objects;
    std::vector<quarn_sb_command> commands;
    std::vector<quarn_sb_loop> loops;
    std::vector<quarn_sb_trigger> triggers;
    std::vector<quarn_sb_variable> variables;
    std::vector<quarn_sb_diagnostic> diagnostics;
    std::vector<uint8_t> text;
    std::vector<uint64_t> work;

    // A value-initialised storyboard bound to every vector at its full size. With all vectors
    // empty every capacity is zero, which is how prepare_storyboards makes its sizing call.
    quarn_storyboard empty() {
        quarn_storyboard sb{};
        sb.objects = objects.data();
        sb.object_capacity = objects.size();
        sb.commands = commands.data();
        sb.command_capacity = commands.size();
        sb.loops = loops.data();
        sb.loop_capacity = loops.size();
        sb.triggers = triggers.data();
        sb.trigger_capacity = triggers.size();
        sb.variables = variables.data();
        sb.variable_capacity = variables.size();
        sb.diagnostics = diagnostics.data();
        sb.diagnostic_capacity = diagnostics.size();
        sb.text = text.data();
        sb.text_capacity = text.size();
        // Set to 14 before each read, like the beatmap records.
        sb.format_version = 14;
        return sb;
    }
    // With no work storage a null pointer is passed; the capacity is given in bytes as words times
    // 8.
    int32_t read(const padded_file& f, quarn_storyboard& sb) {
        return quarn_storyboard_read(f.data(), f.size, work.empty() ? nullptr : work.data(), work.size() * 8, &sb);
    }
};

// One file's storyboard kept after its read: exact storage, the read result pointing into it, its
// index, and the time at which its frame is taken.
struct read_file_storyboard {
    storyboard_storage storage;
    quarn_storyboard sb{};
    std::vector<uint64_t> index;
    double frame_time = 0;
};

struct storyboard_corpus_state {
    // Sized to the largest of each count so every read pass fits any file of the corpus.
    storyboard_storage shared;  // for the read passes
    std::vector<std::unique_ptr<read_file_storyboard>> files;
    // Corpus totals for the per-line, per-command and per-active-object columns.
    uint64_t objects = 0, commands = 0, lines = 0, frame_states = 0;
};

// Per file: size the work, make a sizing read with zero capacities, size every array from the
// counts, read for real, build the index, and pick the frame time; the shared storage grows to the
// largest counts seen.
std::shared_ptr<storyboard_corpus_state> prepare_storyboards(const prepared_corpus& c) {
    auto st = std::make_shared<storyboard_corpus_state>();
    // Resizes only upward, so after the loop each shared vector holds the maximum over all files.
    auto grow = [](auto& v, uint64_t n) { v.resize(std::max<size_t>(v.size(), n)); };
    for (const auto& f : c.files) {
        auto file = std::make_unique<read_file_storyboard>();
        storyboard_storage& s = file->storage;
        // The work size in bytes, rounded up to words plus one.
        s.work.resize(quarn_storyboard_work_size(f.data(), f.size) / 8 + 1);
        quarn_storyboard sizes = s.empty();
        // The sizing read's return value is not checked; only the counts it leaves in sizes are
        // used.
        s.read(f, sizes);
        s.objects.resize(sizes.object_count);
        s.commands.resize(sizes.command_count);
        s.loops.resize(sizes.loop_count);
        s.triggers.resize(sizes.trigger_count);
        s.variables.resize(sizes.variable_count);
        s.diagnostics.resize(sizes.diagnostic_count);
        s.text.resize(sizes.text_size);
        // Rebound after the resizes, which change the vectors' data pointers and sizes.
        file->sb = s.empty();
        // A read with exactly the counts the sizing read reported must return 0, or the program
        // ends.
        if (s.read(f, file->sb) != 0) {
            std::fprintf(stderr, "error: a storyboard read with the sizes asked for did not complete\n");
            std::exit(1);
        }
        // A negative index size is an error; it is clamped to 0 for the resize and then checked.
        const int64_t bytes = quarn_storyboard_index_size(&file->sb);
        file->index.resize(static_cast<size_t>(std::max<int64_t>(bytes, 0)) / 8 + 1);
        if (bytes < 0 || quarn_storyboard_index(&file->sb, file->index.data(), file->index.size() * 8) != 0) {
            std::fprintf(stderr, "error: the storyboard index failed\n");
            std::exit(1);
        }
        // The frame time is the midpoint between the earliest start and the latest end of objects
        // that have a lifetime: objects spanning 1000 to 9000 give 5000.
        double first = 0, last = 0;
        for (uint64_t i = 0; i < file->sb.object_count; ++i) {
            const quarn_sb_object& o = s.objects[i];
            if (o.flags & QUARN_SB_OBJECT_NO_LIFETIME) continue;
            first = i == 0 ? o.start_time : std::min(first, o.start_time);
            last = i == 0 ? o.end_time : std::max(last, o.end_time);
        }
        file->frame_time = (first + last) / 2;
        st->objects += file->sb.object_count;
        st->commands += file->sb.command_count;
        // Line feeds of the whole file, the divisor of the per-line columns.
        st->lines += count_newlines(f.data(), f.size);
        grow(st->shared.objects, sizes.object_count);
        grow(st->shared.commands, sizes.command_count);
        grow(st->shared.loops, sizes.loop_count);
        grow(st->shared.triggers, sizes.trigger_count);
        grow(st->shared.variables, sizes.variable_count);
        grow(st->shared.diagnostics, sizes.diagnostic_count);
        grow(st->shared.text, sizes.text_size);
        grow(st->shared.work, s.work.size());
        st->files.push_back(std::move(file));
    }
    return st;
}

// Reading every file into storage that has room for it.
pass_fn storyboard_read_pass(const prepared_corpus& c, std::shared_ptr<storyboard_corpus_state> st) {
    // Each file is read into the shared storage; the read's return value and command count are
    // summed.
    return [&c, st] {
        uint64_t n = 0;
        for (const auto& f : c.files) {
            quarn_storyboard sb = st->shared.empty();
            n += static_cast<uint64_t>(st->shared.read(f, sb)) + sb.command_count;
        }
        return n;
    };
}

// The same with a sizing call (capacities 0) before each read.
pass_fn storyboard_sized_read_pass(const prepared_corpus& c, std::shared_ptr<storyboard_corpus_state> st) {
    // Adds a zero-capacity sizing read before each real read, as a host that does not keep its
    // buffers sized would.
    return [&c, st] {
        uint64_t n = 0;
        for (const auto& f : c.files) {
            // Value-initialised: every capacity is zero, so this read only reports counts.
            quarn_storyboard sizes{};
            sizes.format_version = 14;
            st->shared.read(f, sizes);
            quarn_storyboard sb = st->shared.empty();
            n += static_cast<uint64_t>(st->shared.read(f, sb)) + sizes.command_count;
        }
        return n;
    };
}

// The plain storyboard reader over the same text, as the yardstick of the read rows.
pass_fn plain_storyboard_pass(const prepared_corpus& c) {
    return [&c] {
        uint64_t n = 0;
        for (const auto& f : c.files) n += plain_storyboard::read(f.text()).commands.size();
        return n;
    };
}

// Building every file's index.
pass_fn storyboard_index_pass(std::shared_ptr<storyboard_corpus_state> st) {
    // Rebuilds each file's index into the buffer sized in prepare_storyboards and counts the
    // builds that return 0.
    return [st] {
        uint64_t n = 0;
        for (const auto& f : st->files)
            n += static_cast<uint64_t>(quarn_storyboard_index(&f->sb, f->index.data(), f->index.size() * 8) == 0);
        return n;
    };
}

// One frame of each file: every object active at its frame time.
pass_fn storyboard_frame_pass(std::shared_ptr<storyboard_corpus_state> st) {
    // At least one state, so the buffer is never empty even when no file has an object.
    size_t most = 1;
    for (const auto& f : st->files) most = std::max<size_t>(most, f->sb.object_count);
    // Room for one state per object of the largest file.
    auto states = std::make_shared<std::vector<quarn_sb_state>>(most);
    return [st, states] {
        uint64_t n = 0;
        for (const auto& f : st->files) {
            // One storyboard and its index per call, hence the count of 1.
            const quarn_storyboard* boards[] = {&f->sb};
            const void* indexes[] = {f->index.data()};
            n += static_cast<uint64_t>(
                quarn_storyboard_frame(boards, indexes, 1, f->frame_time, states->data(), states->size()));
        }
        return n;
    };
}

// The library's reader and the plain one must agree on what the storyboard
// corpus holds, and the library must report nothing it could not read but the
// depth-2 commands without a loop that the generator writes.
bool storyboard_check(const prepared_corpus& c, const storyboard_corpus_state& st) {
    // Fails a file when object or command counts differ between the readers, when the plain reader
    // saw invalid lines, or when the library's diagnostics report any dropped items.
    bool ok = true;
    for (size_t i = 0; i < c.files.size(); ++i) {
        const plain_storyboard::storyboard p = plain_storyboard::read(c.files[i].text());
        const quarn_storyboard& sb = st.files[i]->sb;
        uint64_t unread = 0;
        for (uint64_t k = 0; k < sb.diagnostic_count; ++k)
            unread += st.files[i]->storage.diagnostics[k].dropped;
        if (p.objects.size() != sb.object_count || p.commands.size() != sb.command_count || p.invalid_lines != 0 ||
            unread != 0) {
            std::fprintf(stderr, "error: storyboard file %zu: plain reader %zu objects %zu commands, library %llu, %llu\n",
                         i, p.objects.size(), p.commands.size(), static_cast<unsigned long long>(sb.object_count),
                         static_cast<unsigned long long>(sb.command_count));
            ok = false;
        }
    }
    return ok;
}

// Runs passes until min_seconds have gone by, always at least one, and records the mean seconds
// per pass. With 25 ms and passes of 7 ms, four passes run, elapsed is about 28 ms and 7 ms is
// recorded.
void measure(measurement& m, double min_seconds) {
    using clock = std::chrono::steady_clock;
    // Counting covers the whole loop of a library row, nothing outside it.
    if (m.library) count_allocations(true);
    const auto start = clock::now();
    uint64_t passes = 0, keep = 0;
    double elapsed = 0, timed = 0;
    do {
        // A row with a timed part never calls pass here; it adds the seconds the part reports.
        if (m.timed_part) timed += m.timed_part();
        else keep += m.pass();
        ++passes;
        // Elapsed wall time decides when to stop, also for timed-part rows, whose recorded time is
        // only the part.
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < min_seconds);
    if (m.library) count_allocations(false);
    sink = keep;
    // Timed-part rows divide their own timed seconds, the others the whole elapsed time.
    m.seconds.push_back((m.timed_part ? timed : elapsed) / static_cast<double>(passes));
}

// Takes a copy so the caller's repetition order is kept; an even count averages the middle two:
// {1, 2, 3, 4} gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Megabytes of 10^6 bytes: 2,000,000 bytes in 0.004 s give 500 MB/s.
double mbps(const measurement& m, double seconds) { return static_cast<double>(m.bytes) / seconds / 1e6; }

// ---- checks before timing -------------------------------------------------------

// Both library builds must give identical results, and the plain parser must
// agree with them on the generated corpora (which hold no malformed lines).
bool cross_check(const engine& vec, const engine& sca, const prepared_corpus& c) {
    // One set of storage serves all three parses of each file, so each digest is taken before the
    // next parse overwrites the storage.
    output_arrays arrays(c);
    bool ok = true;
    for (size_t i = 0; i < c.files.size(); ++i) {
        const auto& f = c.files[i];
        beatmap a = arrays.fresh_map();
        vec.parse(f.data(), f.size, &a, all_sections);
        // Must come before the scalar parse below, which writes into the same vectors that a
        // points to.
        const digest da = digest_of(a);
        beatmap b = arrays.fresh_map();
        sca.parse(f.data(), f.size, &b, all_sections);
        const digest db = digest_of(b);
        const digest dp = digest_of(plain::parse(f.text()));
        // The two builds must agree exactly, doubles included.
        if (!(da == db)) {
            std::fprintf(stderr, "error: %s file %zu: the vector and scalar builds disagree\n", c.name.c_str(), i);
            ok = false;
        }
        // The plain parser must match, and the library must report no invalid lines on these
        // generated files.
        if (!(da == dp) || da.invalid != 0) {
            std::fprintf(stderr,
                         "error: %s file %zu: library and plain parser disagree (hits %llu/%llu, points %llu/%llu, "
                         "segments %llu/%llu, timing %llu/%llu, invalid %llu/%llu)\n",
                         c.name.c_str(), i, (unsigned long long)da.hits, (unsigned long long)dp.hits,
                         (unsigned long long)da.points, (unsigned long long)dp.points,
                         (unsigned long long)da.segments, (unsigned long long)dp.segments,
                         (unsigned long long)da.timing, (unsigned long long)dp.timing,
                         (unsigned long long)da.invalid, (unsigned long long)dp.invalid);
            ok = false;
        }
    }
    return ok;
}

// ---- callgrind mode ---------------------------------------------------------------

}  // namespace

// The region valgrind counts (--toggle-collect=quarn_bench_measured). The
// barrier after the call keeps it from becoming a tail jump, which would hide
// the function's exit from valgrind.
extern "C" __attribute__((noinline)) uint64_t quarn_bench_measured(const pass_fn& pass) {
    // The pass runs inside this named function, so only its work falls inside the counted region.
    const uint64_t r = pass();
    // An empty asm statement that clobbers memory, placed after the call.
    asm volatile("" ::: "memory");
    return r;
}

namespace {

// Builds only the realistic corpus; the analysis passes parse their records before the measured
// call, so the parse stays out of their profile.
int callgrind_mode(const std::string& what, const engine& vec) {
    const prepared_corpus c = prepare(realistic_corpus());
    pass_fn pass;
    if (what == "full") pass = library_pass(vec, c, all_sections);
    else if (what == "plain") pass = plain_pass(c);
    else if (what == "newline") pass = newline_pass(c);
    else if (what == "timings") pass = timing_pass(std::make_shared<parsed_corpus>(parse_for_analysis(vec, c)));
    else if (what == "paths") pass = path_pass(std::make_shared<parsed_corpus>(parse_for_analysis(vec, c)));
    else {
        std::fprintf(stderr, "--callgrind takes full, plain, newline, timings or paths\n");
        return 2;
    }
    // Untimed first pass outside the counted region.
    sink = pass();  // warm-up: lazy binding and first touches stay outside the count
    // The single pass that callgrind counts.
    sink = quarn_bench_measured(pass);
    // The corpus size lets per-byte costs be derived from the profile's totals.
    std::printf("bytes %zu\n", c.bytes);
    std::printf("result %llu\n", static_cast<unsigned long long>(sink));  // paths: the points of every path
    return 0;
}

struct options {
    // An odd default, so the median is one middle repetition.
    int reps = 11;
    // 25 ms per measurement and repetition.
    double min_seconds = 0.025;
    std::string vector_lib = QUARN_BENCH_VECTOR_LIB;
    std::string scalar_lib = QUARN_BENCH_SCALAR_LIB;
    // Empty means no callgrind run; main checks this after loading the vector build.
    std::string callgrind;
    std::string write_large;
    bool analysis_only = false;
    bool storyboard_only = false;
};

// An option that takes a value but ends the command line, or any unknown argument, prints usage
// and exits with 2. --reps is clamped to at least 1 (0 or text gives 1), and --min-ms is turned
// into seconds: 50 gives 0.05.
options parse_options(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--reps" && has_value) o.reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--min-ms" && has_value) o.min_seconds = std::atof(argv[++i]) / 1000.0;
        else if (a == "--vector" && has_value) o.vector_lib = argv[++i];
        else if (a == "--scalar" && has_value) o.scalar_lib = argv[++i];
        else if (a == "--callgrind" && has_value) o.callgrind = argv[++i];
        else if (a == "--write-large" && has_value) o.write_large = argv[++i];
        else if (a == "--analysis") o.analysis_only = true;
        else if (a == "--storyboard") o.storyboard_only = true;
        else {
            std::fprintf(stderr, "usage: %s [--reps N] [--min-ms M] [--vector LIB] [--scalar LIB] "
                                 "[--callgrind full|plain|newline|timings|paths] [--write-large FILE] [--analysis] [--storyboard]\n", argv[0]);
            std::exit(2);
        }
    }
    return o;
}

// Upper-case when missed, so misses stand out in the table.
const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

// The large file of the table, for programs measured on their own.
int write_large_file(const std::string& path) {
    // 64 << 20 = 67,108,864 bytes, with the default seed also used for file-50KB, so both files
    // carry the same header.
    const std::string text = sized_beatmap(64u << 20);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Succeeds only when every byte was written; a failing fclose also returns 1.
    const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && std::fclose(f) != 0) return 1;
    return ok ? 0 : 1;
}

// The write-large run needs no library and the callgrind run only the vector build, so each
// returns before the scalar build is loaded.
int main(int argc, char** argv) {
    const options opt = parse_options(argc, argv);
    if (!opt.write_large.empty()) return write_large_file(opt.write_large);
    const engine vec = load_engine(opt.vector_lib);
    if (!opt.callgrind.empty()) return callgrind_mode(opt.callgrind, vec);
    const engine sca = load_engine(opt.scalar_lib);

    // The allocation counter must see what a loaded library's runtime does.
    count_allocations(true);
    // Calling through a volatile function pointer keeps the compiler from resolving or dropping
    // this allocation, so the counter must see it if its hook works.
    void* (*volatile allocate)(size_t) = &::operator new;
    ::operator delete(allocate(16));
    count_allocations(false);
    // Zero here means the counter is not seeing allocations, and its result could not be trusted.
    if (allocations_counted() == 0) {
        std::fprintf(stderr, "error: the allocation counter sees nothing\n");
        return 1;
    }
    // The baseline excludes the probe above; counting is otherwise on only inside measure for
    // library rows, so the difference at the end covers just those.
    const uint64_t allocations_before = allocations_counted();

    std::fprintf(stderr, "generating corpora...\n");
    // Neither option runs everything; --analysis leaves analysis on and storyboard rows off;
    // --storyboard gives storyboard rows without analysis; both together give storyboard rows
    // only.
    const bool all = !opt.analysis_only && !opt.storyboard_only;
    const bool analysis = !opt.storyboard_only;
    const bool storyboard_rows = all || opt.storyboard_only;
    const prepared_corpus realistic = prepare(realistic_corpus());
    // A corpus that is not needed is kept as its name with no files, so cross_check loops over
    // nothing.
    const prepared_corpus objects = prepare(all ? hit_object_corpus() : corpus{"hit-objects", {}});
    const prepared_corpus storyboard = prepare(storyboard_rows ? storyboard_corpus() : corpus{"storyboard", {}});
    const prepared_corpus segmented = prepare(all ? segmented_corpus() : corpus{"v128-segments", {}});
    // Always built: the General+Metadata rows and the cross-checks use it.
    const prepared_corpus small = prepare({"file-50KB", {sized_beatmap(50 * 1024)}});
    // Outside the full run this holds one empty string; it is never cross-checked and is measured
    // only when all is set.
    const prepared_corpus huge = prepare({"file-64MB", {all ? sized_beatmap(64u << 20) : std::string()}});

    bool ok = true;
    // The call comes before ok in the && so a failure does not stop the other corpora from being
    // checked and reported.
    for (const auto* c : {&realistic, &objects, &storyboard, &segmented, &small}) ok = cross_check(vec, sca, *c) && ok;
    if (!ok) return 1;

    // find() later looks rows up by these exact strings, so a renamed row must be renamed at its
    // lookups too.
    const std::string vname = std::string("library (") + QUARN_BENCH_VECTOR_BACKEND + ")";
    const std::string sname = "library (scalar backend)";
    std::vector<measurement> ms;
    // Every row starts with no timings and no timed part.
    auto add = [&ms](std::string who, const prepared_corpus& c, pass_fn pass, bool library) {
        ms.push_back({std::move(who), c.name, c.bytes, c.files.size(), std::move(pass), library, {}});
    };
    if (all) {
        for (const auto* c : {&realistic, &objects, &storyboard, &segmented, &huge})
            add("newline floor", *c, newline_pass(*c), false);
        for (const auto* c : {&realistic, &objects, &storyboard, &segmented})
            add("plain parser", *c, plain_pass(*c), false);
    }
    // The vector full parse of the realistic corpus is added in every mode, because the analysis
    // and storyboard ratios divide by it.
    for (const auto* c : {&realistic, &objects, &storyboard, &segmented})
        if (all || c == &realistic) add(vname + " all sections", *c, library_pass(vec, *c, all_sections), true);
    if (all) {
        // The scalar build is not run over the storyboard corpus.
        for (const auto* c : {&realistic, &objects, &segmented})
            add(sname + " all sections", *c, library_pass(sca, *c, all_sections), true);
        for (const auto* c : {&realistic, &small, &huge})
            add(vname + " General+Metadata", *c, library_pass(vec, *c, general_and_metadata), true);
        add(vname + " all but Events", storyboard, library_pass(vec, storyboard, all_but_events), true);
    }
    std::shared_ptr<parsed_corpus> analysed;
    if (analysis) {
        // The companion library on the realistic corpus, parsed by the vector build.
        analysed = std::make_shared<parsed_corpus>(parse_for_analysis(vec, realistic));
        // One untimed run counts the points of every path; zero points, or more than path_capacity
        // per slider on average, stops the program.
        analysed->path_points = path_pass(analysed)();
        if (analysed->path_points == 0 || analysed->path_points > analysed->sliders * path_capacity) {
            std::fprintf(stderr, "error: the paths of the realistic corpus did not fit\n");
            return 1;
        }
        add("analysis: object timings", realistic, timing_pass(analysed), true);
        add("analysis: object timings, one timing point", realistic, one_point_timing_pass(analysed), true);
        {
            // The row's pass only wraps the timed part, and measure calls the timed part instead;
            // the pass is called by the warm-up.
            auto part = timing_after_parse_pass(vec, realistic, analysed);
            add("analysis: object timings, right after each parse", realistic, [part] { return uint64_t{part() > 0}; },
                true);
            // Attached to the row just added, so measure records the part's own seconds.
            ms.back().timed_part = part;
        }
        add("analysis: every slider's path", realistic, path_pass(analysed), true);
        add("analysis: statistics", realistic, statistics_pass(analysed), true);
    }
    // The storyboard reader and evaluator on the storyboard corpus.
    std::shared_ptr<storyboard_corpus_state> storyboards;
    if (storyboard_rows) {
        storyboards = prepare_storyboards(storyboard);
        // A disagreement between the readers ends the program before any timing.
        if (!storyboard_check(storyboard, *storyboards)) return 1;
        add("storyboard: read", storyboard, storyboard_read_pass(storyboard, storyboards), true);
        add("storyboard: sizing call and read", storyboard, storyboard_sized_read_pass(storyboard, storyboards), true);
        add("storyboard: plain reader", storyboard, plain_storyboard_pass(storyboard), false);
        add("storyboard: index", storyboard, storyboard_index_pass(storyboards), true);
        add("storyboard: one frame per file", storyboard, storyboard_frame_pass(storyboards), true);
        // One untimed frame pass counts the active objects for the per-active-object column.
        storyboards->frame_states = storyboard_frame_pass(storyboards)();
    }
    constexpr size_t path_kinds = static_cast<size_t>(path_kind::count);
    uint64_t kind_sliders[path_kinds] = {}, kind_points[path_kinds] = {};
    // analysis in the loop condition skips this when analysed was never created.
    for (size_t k = 0; analysis && k < path_kinds; ++k) {
        const auto list = sliders_of_kind(*analysed, static_cast<path_kind>(k));
        kind_sliders[k] = list->size();
        // One untimed run counts the points drawn for this kind's sliders.
        kind_points[k] = path_pass(analysed, list)();
        add(std::string("analysis: paths, ") + path_kind_name[k], realistic, path_pass(analysed, list), true);
    }

    std::fprintf(stderr, "measuring: %d repetitions of %zu measurements...\n", opt.reps, ms.size());
    // One untimed pass of each row before any measurement, with counting off.
    for (auto& m : ms) m.pass();  // warm-up
    // Repetitions are the outer loop, so each repetition runs every row once.
    for (int r = 0; r < opt.reps; ++r)
        for (auto& m : ms) measure(m, opt.min_seconds);
    // Only allocations made inside the library rows' measured loops.
    const uint64_t allocations = allocations_counted() - allocations_before;

    // A missing row ends the program rather than printing a wrong figure.
    auto find = [&ms](const std::string& who, const std::string& corpus) -> const measurement& {
        for (const auto& m : ms)
            if (m.contender == who && m.corpus == corpus) return m;
        std::fprintf(stderr, "no measurement %s / %s\n", who.c_str(), corpus.c_str());
        std::exit(1);
    };
    auto med_mbps = [&](const std::string& who, const std::string& corpus) {
        const measurement& m = find(who, corpus);
        return mbps(m, median(m.seconds));
    };

    std::printf("Corpora: realistic %zu files %.1f MB; hit-objects %zu files %.1f MB; storyboard %zu files %.1f MB; "
                "v128-segments %zu files %.1f MB; file-50KB %.1f KB; file-64MB %.1f MB\n\n",
                realistic.files.size(), realistic.bytes / 1e6, objects.files.size(), objects.bytes / 1e6,
                storyboard.files.size(), storyboard.bytes / 1e6, segmented.files.size(), segmented.bytes / 1e6,
                small.bytes / 1024.0, huge.bytes / 1e6);
    std::printf("| contender | corpus | MB/s median | min | max | time per file |\n");
    std::printf("|---|---|---:|---:|---:|---:|\n");
    for (const auto& m : ms) {
        const double med = median(m.seconds);
        // The slowest repetition has the most seconds and gives the minimum MB/s; the fastest
        // gives the maximum.
        const double lo = *std::max_element(m.seconds.begin(), m.seconds.end());
        const double hi = *std::min_element(m.seconds.begin(), m.seconds.end());
        const double per_file = med / static_cast<double>(m.files);
        char when[32];
        // 0.00042 s per file prints 0.42 ms; 0.0000042 s prints 4.20 us.
        if (per_file >= 1e-3) std::snprintf(when, sizeof when, "%.2f ms", per_file * 1e3);
        else std::snprintf(when, sizeof when, "%.2f us", per_file * 1e6);
        std::printf("| %s | %s | %.0f | %.0f | %.0f | %s |\n", m.contender.c_str(), m.corpus.c_str(), mbps(m, med),
                    mbps(m, lo), mbps(m, hi), when);
    }


    // Kept outside the analysis block, since the targets table prints them later.
    double timing_vs_parse = 0, after_parse_vs_parse = 0, paths_vs_parse = 0;
    if (analysis) {
        // Every analysis ratio divides by the vector build's full parse of the same realistic
        // corpus.
        const double parse_seconds = median(find(vname + " all sections", "realistic").seconds);
        const double timing_seconds = median(find("analysis: object timings", "realistic").seconds);
        const double path_seconds = median(find("analysis: every slider's path", "realistic").seconds);
        timing_vs_parse = timing_seconds / parse_seconds;
        const double after_parse_seconds =
            median(find("analysis: object timings, right after each parse", "realistic").seconds);
        after_parse_vs_parse = after_parse_seconds / parse_seconds;
        paths_vs_parse = path_seconds / parse_seconds;

        std::printf("\n| companion library (realistic corpus) | per pass | per unit |\n|---|---:|---:|\n");
        // Seconds times 1e9 divided by the corpus's object count give nanoseconds per object.
        std::printf("| parse, all sections | %.2f ms | %.1f ns per object |\n", parse_seconds * 1e3,
                    parse_seconds * 1e9 / static_cast<double>(analysed->objects));
        std::printf("| timing of every object | %.2f ms | %.1f ns per object |\n", timing_seconds * 1e3,
                    timing_seconds * 1e9 / static_cast<double>(analysed->objects));
        const double one_point_seconds =
            median(find("analysis: object timings, one timing point", "realistic").seconds);
        std::printf("| timing of every object, each map cut to one timing point | %.2f ms | %.1f ns per object |\n",
                    one_point_seconds * 1e3, one_point_seconds * 1e9 / static_cast<double>(analysed->objects));
        std::printf("| timing of every object, each map right after its parse | %.2f ms | %.1f ns per object |\n",
                    after_parse_seconds * 1e3, after_parse_seconds * 1e9 / static_cast<double>(analysed->objects));
        // Per slider, per drawn point, and points per slider, from the totals counted before
        // timing.
        std::printf("| every slider's path | %.2f ms | %.0f ns per slider, %.1f ns per output point (%.1f points per slider) |\n",
                    path_seconds * 1e3, path_seconds * 1e9 / static_cast<double>(analysed->sliders),
                    path_seconds * 1e9 / static_cast<double>(analysed->path_points),
                    static_cast<double>(analysed->path_points) / static_cast<double>(analysed->sliders));
        const double statistics_seconds = median(find("analysis: statistics", "realistic").seconds);
        std::printf("| statistics | %.2f ms | %.1f ns per object |\n", statistics_seconds * 1e3,
                    statistics_seconds * 1e9 / static_cast<double>(analysed->objects));

        std::printf("\n| paths by shape (realistic corpus) | sliders | points per slider | per slider | per point | "
                    "share of the time |\n|---|---:|---:|---:|---:|---:|\n");
        // Each kind's share is its median time against the median time of all paths together; the
        // kinds are measured apart, so the shares need not add up to exactly 100 %.
        for (size_t k = 0; k < path_kinds; ++k) {
            const double seconds =
                median(find(std::string("analysis: paths, ") + path_kind_name[k], "realistic").seconds);
            const double sliders = static_cast<double>(kind_sliders[k]);
            std::printf("| %s | %.0f | %.1f | %.0f ns | %.1f ns | %.0f%% |\n", path_kind_name[k], sliders,
                        static_cast<double>(kind_points[k]) / sliders, seconds * 1e9 / sliders,
                        seconds * 1e9 / static_cast<double>(kind_points[k]), 100 * seconds / path_seconds);
        }
    }

    if (storyboard_rows) {
        const double read_seconds = median(find("storyboard: read", "storyboard").seconds);
        const double sized_seconds = median(find("storyboard: sizing call and read", "storyboard").seconds);
        const double index_seconds = median(find("storyboard: index", "storyboard").seconds);
        const double frame_seconds = median(find("storyboard: one frame per file", "storyboard").seconds);
        // Per-file figures divide each pass's seconds by the number of storyboard files.
        const double files = static_cast<double>(storyboard.files.size());
        std::printf("\n| storyboard (storyboard corpus: %llu objects, %llu commands, %llu lines) | per file | per unit |\n"
                    "|---|---:|---:|\n",
                    static_cast<unsigned long long>(storyboards->objects),
                    static_cast<unsigned long long>(storyboards->commands),
                    static_cast<unsigned long long>(storyboards->lines));
        std::printf("| read | %.2f ms | %.1f ns per line |\n", read_seconds * 1e3 / files,
                    read_seconds * 1e9 / static_cast<double>(storyboards->lines));
        std::printf("| sizing call and read | %.2f ms | %.1f ns per line |\n", sized_seconds * 1e3 / files,
                    sized_seconds * 1e9 / static_cast<double>(storyboards->lines));
        std::printf("| index | %.2f ms | %.1f ns per command |\n", index_seconds * 1e3 / files,
                    index_seconds * 1e9 / static_cast<double>(storyboards->commands));
        // max with 1 avoids dividing by zero when no object is active at any frame time.
        std::printf("| one frame | %.1f us | %.0f ns per active object (%.0f active per frame) |\n",
                    frame_seconds * 1e6 / files,
                    frame_seconds * 1e9 / std::max(1.0, static_cast<double>(storyboards->frame_states)),
                    static_cast<double>(storyboards->frame_states) / files);
    }

    std::printf("\n| target | measured | goal | |\n|---|---:|---:|---|\n");
    if (all) {
        const double full_vs_plain =
            med_mbps(vname + " all sections", "realistic") / med_mbps("plain parser", "realistic");
        // A ratio of times, not MB/s, since the two files differ in size: 2 means the 64 MB file's
        // header parse takes at most twice as long as the 50 KB one's.
        const double huge_vs_small = median(find(vname + " General+Metadata", "file-64MB").seconds) /
                                     median(find(vname + " General+Metadata", "file-50KB").seconds);
        // A throughput share of the newline floor, so 0.25 means a quarter of the floor's MB/s.
        const double skip_vs_floor =
            med_mbps(vname + " all but Events", "storyboard") / med_mbps("newline floor", "storyboard");
        const double vector_vs_scalar =
            med_mbps(vname + " all sections", "hit-objects") / med_mbps(sname + " all sections", "hit-objects");
        std::printf("| full parse / plain parser (realistic) | %.2fx | >= 4.5x | %s |\n", full_vs_plain,
                    verdict(full_vs_plain >= 4.5));
        std::printf("| General+Metadata time, 64 MB file / 50 KB file | %.2fx | <= 2x | %s |\n", huge_vs_small,
                    verdict(huge_vs_small <= 2));
        std::printf("| all but Events / newline floor (storyboard) | %.0f%% | >= 25%% | %s |\n", 100 * skip_vs_floor,
                    verdict(skip_vs_floor >= 0.25));
        std::printf("| vector / scalar backend (hit-objects) | %.2fx | >= 2x | %s |\n", vector_vs_scalar,
                    verdict(vector_vs_scalar >= 2));
    }
    if (storyboard_rows) {
        // Read throughput of the storyboard corpus set against full-parse throughput of the
        // realistic corpus.
        const double storyboard_mbps = med_mbps("storyboard: read", "storyboard");
        const double parse_mbps = med_mbps(vname + " all sections", "realistic");
        const double storyboard_vs_plain = storyboard_mbps / med_mbps("storyboard: plain reader", "storyboard");
        // Time of one frame per file over time of one read of the same files.
        const double frame_vs_read = median(find("storyboard: one frame per file", "storyboard").seconds) /
                                     median(find("storyboard: read", "storyboard").seconds);
        std::printf("| storyboard read (storyboard) / full parse (realistic), MB/s | %.0f / %.0f = %.2fx | >= 1x | %s |\n",
                    storyboard_mbps, parse_mbps, storyboard_mbps / parse_mbps, verdict(storyboard_mbps >= parse_mbps));
        std::printf("| storyboard read / plain storyboard reader (storyboard) | %.2fx | >= 3x | %s |\n",
                    storyboard_vs_plain, verdict(storyboard_vs_plain >= 3));
        std::printf("| one frame of every object / one read of the file (storyboard) | %.4fx | < 1x | %s |\n",
                    frame_vs_read, verdict(frame_vs_read < 1));
    }
    if (analysis) {
        // Analysis ratios: object timings within 15 % of the full parse time, slider paths under
        // twice it.
        std::printf("| object timings / full parse (realistic) | %.3fx | <= 0.15x | %s |\n", timing_vs_parse,
                    verdict(timing_vs_parse <= 0.15));
        std::printf("| object timings right after each parse / full parse (realistic) | %.3fx | <= 0.15x | %s |\n",
                    after_parse_vs_parse, verdict(after_parse_vs_parse <= 0.15));
        std::printf("| every slider's path / full parse (realistic) | %.2fx | < 2x | %s |\n", paths_vs_parse,
                    verdict(paths_vs_parse < 2));
    }
    // The target is zero; the label notes when only operator new could be counted.
    std::printf("| heap allocations during library calls%s | %llu | 0 | %s |\n",
                counts_malloc() ? "" : " (operator new only)", static_cast<unsigned long long>(allocations),
                verdict(allocations == 0));
    return 0;
}
