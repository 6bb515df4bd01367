// Every function of the companion library's timing, path and statistics block
// over one record, as a host calls them: sizing calls first, then storage of
// exactly the size asked for (so that AddressSanitizer sees any write past
// it), then the checks that must hold for any record, and a canonical text of
// all results (floats as hex bit patterns) that must be the same on every
// target. Used by the analysis fuzzer, the analysis dump that the test command
// compares across targets, and the concurrency test.
//
// hostile_record() turns a parsed record into one no parse would write:
// NaN, infinite and huge numbers, indices outside the counts, unsorted timing
// points, unknown curve letters, odd degrees.
#pragma once

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "quarn_analysis.h"
#include "splitmix64.h"

namespace quarn::fuzz {

// A record whose arrays it owns, so that they can be changed.
struct owned_record {
    // Scalar fields come from the source record; its six array descriptors are repointed at the
    // vectors below by bind().
    beatmap map{};
    // Each vector holds its own copy of one array of the record, so hostile_record can grow,
    // reorder or overwrite elements without touching the parsed original.
    std::vector<timing_point> timing;
    std::vector<hit_object> objects;
    std::vector<slider> sliders;
    std::vector<slider_segment> segments;
    std::vector<control_point> points;
    std::vector<break_period> breaks;

    // Copies the scalar fields and the arrays of a record (count words as
    // element counts, as parse leaves them).
    explicit owned_record(const beatmap& m) : map(m) {
        // Takes the element type from the target vector and copies a.count elements starting at
        // a.data, so each count must be an element count, not a byte count.
        auto copy = [](const out_array& a, auto& v) {
            using T = typename std::remove_reference_t<decltype(v)>::value_type;
            const T* data = static_cast<const T*>(a.data);
            v.assign(data, data + a.count);
        };
        copy(m.timing_points, timing);
        copy(m.hit_objects, objects);
        copy(m.sliders, sliders);
        copy(m.slider_segments, segments);
        copy(m.control_points, points);
        copy(m.breaks, breaks);
        // Without this call the descriptors in map would still point at the source record's
        // arrays, not at the copies.
        bind();
    }
    // Delegates through map_with_arrays so the new object copies this record's current vector
    // contents; the delegated constructor then binds to its own vectors.
    owned_record(const owned_record& other) : owned_record(other.map_with_arrays()) {}
    // Deleted, so the only way to duplicate a record is the copy constructor, which always ends in
    // bind().
    owned_record& operator=(const owned_record&) = delete;

    // Must be called after any change that can reallocate a vector (push_back, insert), since
    // data() pointers taken earlier are then stale; returns the map ready to pass to the library.
    const beatmap& bind() {
        map.timing_points = {timing.data(), timing.size()};
        map.hit_objects = {objects.data(), objects.size()};
        map.sliders = {sliders.data(), sliders.size()};
        map.slider_segments = {segments.data(), segments.size()};
        map.control_points = {points.data(), points.size()};
        map.breaks = {breaks.data(), breaks.size()};
        return map;
    }

private:
    // Gives the copy constructor a record whose descriptors point at this object's vectors;
    // const_cast lets a const method fill the same descriptors bind() fills, and the constructor
    // only reads through them.
    beatmap map_with_arrays() const {
        beatmap m = map;
        m.timing_points = {const_cast<timing_point*>(timing.data()), timing.size()};
        m.hit_objects = {const_cast<hit_object*>(objects.data()), objects.size()};
        m.sliders = {const_cast<slider*>(sliders.data()), sliders.size()};
        m.slider_segments = {const_cast<slider_segment*>(segments.data()), segments.size()};
        m.control_points = {const_cast<control_point*>(points.data()), points.size()};
        m.breaks = {const_cast<break_period*>(breaks.data()), breaks.size()};
        return m;
    }
};

namespace analysis_detail {

using random = splitmix64;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// NaN of both signs, infinities, both zeros, tiny and subnormal magnitudes, values near the double
// range ends, and values just past the 32-bit signed range.
inline const double hostile_doubles[] = {nan, -nan, inf, -inf, 0.0, -0.0, 1e-300, -1e-300, 4.9e-324, 1e300, -1e300,
                                         2147483648.0, -2147483649.0, 131072.5, 1e15, -7.5};
// Float fields get NaN, infinities, magnitudes near the float maximum, the smallest subnormal,
// negative zero and a few ordinary values.
inline const float hostile_floats[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(), 3.4e38f, -3.4e38f, 1e-45f, -0.0f,
                                       1048577.0f, 131072.0f, 0.5f};
// Range fields get zero, small counts, and values at or above 2^31 up to UINT32_MAX, so sums like
// first + count can wrap.
inline const uint32_t hostile_counts[] = {0, 1, 2, 3, 7, 1000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};

// Precondition: v is not empty, since below(0) has no valid index; every caller checks emptiness
// first.
template <typename T>
T& any_of(std::vector<T>& v, random& r) {
    return v[r.below(v.size())];
}

}  // namespace analysis_detail

// Changes a copy of a parsed record in ways that `seed` chooses.
inline void hostile_record(owned_record& rec, uint64_t seed) {
    using namespace analysis_detail;
    // The same seed always gives the same sequence of draws, so a failing mutation can be replayed
    // from its seed.
    random r(seed);
    // One to six rounds, below(n) drawing from 0 to n-1 as its use as an index in any_of requires;
    // later rounds can undo or compound earlier ones.
    const int rounds = 1 + static_cast<int>(r.below(6));
    for (int round = 0; round < rounds; ++round) {
        // Twelve choices: cases 0 to 10 and default for 11.
        switch (r.below(12)) {
            case 0:  // timing points out of order, or odd values
                // The check is needed because both size() - 1 and any_of would fail on an empty
                // array.
                if (rec.timing.empty()) break;
                if (r.chance(50)) {
                    // Reverses the points in place; with one point i and j both start at 0 and
                    // nothing is swapped.
                    for (size_t i = 0, j = rec.timing.size() - 1; i < j; ++i, --j) std::swap(rec.timing[i], rec.timing[j]);
                } else {
                    timing_point& p = any_of(rec.timing, r);
                    if (r.chance(50)) p.beat_length = r.pick(hostile_doubles);
                    else p.time = r.pick(hostile_doubles);
                    // Flipping uninherited changes whether beat_length is read as a plain beat
                    // length or as an inherited point's value.
                    if (r.chance(30)) p.uninherited = !p.uninherited;
                }
                break;
            case 1:  // object times and positions
                if (rec.objects.empty()) break;
                {
                    hit_object& o = any_of(rec.objects, r);
                    // The replacement value is drawn only when chance() succeeds, so the number of
                    // draws per round varies.
                    o.time = r.chance(50) ? r.pick(hostile_doubles) : o.time;
                    o.end_time = r.chance(50) ? r.pick(hostile_doubles) : o.end_time;
                    if (r.chance(50)) o.x = r.pick(hostile_floats);
                    if (r.chance(50)) o.y = r.pick(hostile_floats);
                }
                break;
            case 2:  // object kinds and slider links
                if (rec.objects.empty()) break;
                {
                    hit_object& o = any_of(rec.objects, r);
                    // Includes zero, values with several kind bits set, and bits above the low two
                    // that the slider test in analysis_text masks off.
                    const uint32_t types[] = {0, 1, 2, 3, 4, 8, 0x80, 0xFFFFFFFFu};
                    if (r.chance(50)) o.type = r.pick(types);
                    const int32_t links[] = {-1, 0, 1, 5, 0x7FFFFFFF, -0x7FFFFFFF - 1};
                    if (r.chance(50)) o.slider_index = r.pick(links);
                }
                break;
            case 3:  // slider ranges
                if (rec.sliders.empty()) break;
                {
                    slider& s = any_of(rec.sliders, r);
                    // Pointers into s let one draw pick which of the four range fields gets the
                    // hostile or small value.
                    uint32_t* fields[] = {&s.first_point, &s.point_count, &s.first_segment, &s.segment_count};
                    *fields[r.below(4)] = r.chance(50) ? r.pick(hostile_counts) : static_cast<uint32_t>(r.below(6));
                }
                break;
            case 4:  // slider numbers
                if (rec.sliders.empty()) break;
                {
                    slider& s = any_of(rec.sliders, r);
                    // length is always replaced here; repeat_count and curve_type only sometimes.
                    s.length = r.pick(hostile_doubles);
                    const int32_t repeats[] = {-0x7FFFFFFF - 1, -1, 0, 1, 2, 9000, 0x7FFFFFFF};
                    if (r.chance(50)) s.repeat_count = r.pick(repeats);
                    // 'X', 0 and 0xFF are curve letters no parse produces.
                    const uint8_t curves[] = {'B', 'C', 'L', 'P', 'X', 0, 0xFF};
                    if (r.chance(30)) s.curve_type = r.pick(curves);
                }
                break;
            case 5:  // segments
                if (rec.segments.empty()) break;
                {
                    slider_segment& g = any_of(rec.segments, r);
                    // 'Q' is the unknown letter among the segment curve types.
                    const uint8_t curves[] = {'B', 'C', 'L', 'P', 'Q'};
                    g.curve_type = r.pick(curves);
                    const uint32_t degrees[] = {0, 1, 2, 3, 5, 1000, 0xFFFFFFFFu};
                    g.degree = r.pick(degrees);
                    // Draws 0, 1 or 2, so has_degree can hold a value other than a plain true or
                    // false.
                    g.has_degree = static_cast<uint8_t>(r.below(3));
                    if (r.chance(30)) g.first_point = r.chance(50) ? r.pick(hostile_counts) : static_cast<uint32_t>(r.below(4));
                    if (r.chance(30)) g.point_count = r.chance(50) ? r.pick(hostile_counts) : static_cast<uint32_t>(r.below(4));
                }
                break;
            case 6:  // control points
                if (rec.points.empty()) break;
                {
                    control_point& p = any_of(rec.points, r);
                    if (r.chance(50)) p.x = r.pick(hostile_floats);
                    else p.y = r.pick(hostile_floats);
                }
                break;
            case 7:  // the difficulty values sliders use
                // Both are record-wide values, so one round can change every slider's velocity or
                // tick count.
                rec.map.slider_multiplier = r.pick(hostile_doubles);
                if (r.chance(50)) rec.map.slider_tick_rate = r.pick(hostile_doubles);
                break;
            case 8:  // breaks
                if (rec.breaks.empty()) {
                    // A braced list evaluates its elements left to right, so the two draws land in
                    // start and end the same way on every compiler.
                    rec.breaks.push_back({r.pick(hostile_doubles), r.pick(hostile_doubles)});
                } else {
                    break_period& b = any_of(rec.breaks, r);
                    // The new start is the old end, and the new end is a hostile value or the old
                    // start, so the break usually runs backwards; b.end is read before b is
                    // assigned.
                    b = {b.end, r.chance(50) ? r.pick(hostile_doubles) : b.start};
                }
                break;
            case 9: {  // a long curve: one Bezier piece or a B-spline of many points along a parabola
                // Index of the first appended point, so the new slider's range covers exactly the
                // points added below.
                const uint32_t first = static_cast<uint32_t>(rec.points.size());
                // Between 20 and 119 points.
                const uint32_t n = 20 + static_cast<uint32_t>(r.below(100));
                for (uint32_t i = 0; i < n; ++i) {
                    // u runs from -0.5 up to just under 0.5; for n = 20, i = 0 gives -0.5 and i =
                    // 10 gives 0, so y = 300u² falls from 75 to 0 and rises again.
                    const double u = (static_cast<double>(i) - n / 2.0) / n;
                    // x steps by 4 per point; y adds 0 to 3 of jitter to the parabola.
                    rec.points.push_back({static_cast<float>(i * 4), static_cast<float>(300 * u * u + r.below(4))});
                }
                slider s{};
                s.first_point = first;
                s.point_count = n;
                s.repeat_count = 1 + static_cast<int32_t>(r.below(3));
                s.curve_type = 'B';
                s.length = static_cast<double>(r.below(2000));
                // Half the time the slider gets one segment over its points, with a degree drawn
                // up to n + 1; otherwise it is a plain 'B' curve over all n points.
                if (r.chance(50)) {
                    s.first_segment = static_cast<uint32_t>(rec.segments.size());
                    s.segment_count = 1;
                    rec.segments.push_back({'B', static_cast<uint32_t>(r.below(n + 2)), 1, 0, n});
                }
                rec.sliders.push_back(s);
                hit_object o{};
                o.type = QUARN_HIT_SLIDER;
                o.time = static_cast<double>(r.below(100000));
                // Links the object to the slider just appended.
                o.slider_index = static_cast<int32_t>(rec.sliders.size() - 1);
                rec.objects.push_back(o);
                break;
            }
            case 10: {  // a point with hostile values at a random place
                // (drawn one statement at a time: the order in which a call's
                // arguments are evaluated differs between compilers)
                const timing_point p{r.pick(hostile_doubles), r.pick(hostile_doubles), 0, 0, 0, 100, r.chance(50), 0};
                // Draws 0 to size inclusive, so the point can also go after the last one.
                const ptrdiff_t at = static_cast<ptrdiff_t>(r.below(rec.timing.size() + 1));
                rec.timing.insert(rec.timing.begin() + at, p);
                break;
            }
            default:  // objects out of time order
                // The two any_of calls are unsequenced as call arguments, but swap is symmetric,
                // so the result is the same whichever draw comes first; equal indices leave the
                // array unchanged.
                if (rec.objects.size() > 1) std::swap(any_of(rec.objects, r), any_of(rec.objects, r));
                break;
        }
    }
    // Needed because push_back and insert above may have reallocated the vectors.
    rec.bind();
}

namespace analysis_detail {

// Each value is written as "name=value " and end() closes the line, so a text differs wherever any
// result differs.
class text_writer {
public:
    // The raw bit pattern after a 'd' keeps NaN payloads and the sign of zero, and avoids any
    // target's printf formatting of floats.
    void d(const char* name, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(name, "d%016" PRIx64, bits);
    }
    void i(const char* name, int64_t v) { put(name, "%" PRId64, v); }
    void u(const char* name, uint64_t v) { put(name, "%" PRIu64, v); }
    void x(const char* name, uint64_t v) { put(name, "%" PRIx64, v); }
    void end() { out += '\n'; }
    std::string out;

private:
    template <typename V>
    void put(const char* name, const char* format, V v) {
        // 64 bytes hold any 64-bit integer in decimal or hex with room to spare.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, v);
        out += name;
        out += '=';
        out += buffer;
        out += ' ';
    }
};

// v - v is 0 for a finite v, and NaN for an infinity or a NaN (inf - inf is NaN), so the
// comparison is false for both.
inline bool finite(double v) { return v - v == 0; }

// 64-bit FNV-1a: each byte is xored into the hash, which is then multiplied by the prime.
inline uint64_t fnv(const void* data, size_t n, uint64_t h = 0xCBF29CE484222325ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace analysis_detail

// Runs every function over `map`, writes the canonical text of the results
// and checks them; `failure` is set to the first check that broke. With
// `every_path` false only every fourth slider's path is drawn (for the
// slower sanitizer runs).
inline std::string analysis_text(const beatmap& map, std::string& failure, bool every_path = true) {
    using namespace analysis_detail;
    // fail() keeps only the first message, so later checks cannot hide the first break.
    failure.clear();
    text_writer w;
    auto fail = [&](const std::string& why) {
        if (failure.empty()) failure = why;
    };

    const int32_t work_size = quarn_analysis_work_size(&map);
    w.i("work", work_size);
    w.end();
    // On a sizing error the text holds only the "work=" line.
    if (work_size < 0) {
        fail(std::string("quarn_analysis_work_size failed: ") + quarn_analysis_error_text(work_size));
        return w.out;
    }
    // Exactly the size asked for: a write past it is a heap overflow.
    std::vector<uint64_t> work_words((static_cast<size_t>(work_size) + 7) / 8);
    // Words give the buffer 8-byte alignment; a size of 0 passes a null pointer rather than a
    // pointer to nothing.
    void* work = work_words.empty() ? nullptr : work_words.data();
    // The exact byte count asked for is passed on, not the rounded word size; for example, 13
    // bytes allocate 2 words but pass 13.
    const uint32_t work_bytes = static_cast<uint32_t>(work_size);

    const auto* objects = static_cast<const hit_object*>(map.hit_objects.data);
    const uint32_t object_count = static_cast<uint32_t>(map.hit_objects.count);
    std::vector<quarn_object_timing> timings(object_count);
    // Must return the object count; a negative error code skips the loop below, since the timings
    // were then not filled.
    const int32_t n = quarn_object_timings(&map, timings.data(), object_count, work, work_bytes);
    if (n != static_cast<int32_t>(object_count)) fail("quarn_object_timings returned " + std::to_string(n));
    for (uint32_t k = 0; k < object_count && n >= 0; ++k) {
        const quarn_object_timing& t = timings[k];
        w.u("object", k);
        w.d("beat", t.beat_length);
        w.d("velocity", t.velocity);
        w.i("meter", t.meter);
        w.i("sample_set", t.sample_set);
        w.i("sample_index", t.sample_index);
        w.i("volume", t.volume);
        w.i("effects", t.effects);
        w.i("uninherited", t.uninherited_point);
        w.i("inherited", t.inherited_point);
        w.x("flags", t.flags);
        w.d("end", t.end_time);
        w.d("duration", t.slide_duration);
        w.d("length", t.slide_length);
        w.i("slides", t.slides);
        w.u("ticks", t.tick_count);
        w.end();
        // Each check is written as !(in range), so a NaN fails it too; beat length must lie in
        // [2^-20, 2^31] and velocity in [0.1, 10].
        if (!(t.beat_length >= 1.0 / 1048576 && t.beat_length <= 2147483648.0)) fail("beat length out of its range");
        if (!(t.velocity >= 0.1 && t.velocity <= 10)) fail("velocity out of its range");
        if (!finite(t.end_time) || !finite(t.slide_duration) || !finite(t.slide_length)) fail("a timing is not finite");
        if (t.slide_duration < 0 || t.slide_length < 0 || t.slides < 0) fail("a negative slider timing");
        if (t.tick_count > 0x7FFFFFFFu) fail("tick count above INT32_MAX");
        // The object's timing starts with the state in force at its time; only
        // the object flags are its own.
        quarn_timing_state at{}, state{};
        // Copies the leading sizeof state bytes of the object timing, then masks flags to the low
        // byte, dropping the bits that belong to the object alone.
        std::memcpy(&state, &t, sizeof state);
        state.flags &= 0xFFu;
        if (quarn_timing_at(&map, objects[k].time, &at) != 0 || std::memcmp(&at, &state, sizeof at) != 0)
            fail("quarn_timing_at and quarn_object_timings disagree at object " + std::to_string(k));
    }

    // Each path is drawn at the default tolerance and again at a coarse 1/64.
    const double tolerances[] = {QUARN_DEFAULT_TOLERANCE, 1.0 / 64};
    std::vector<quarn_path_point> points;
    uint32_t slider_number = 0;
    for (uint32_t k = 0; k < object_count; ++k) {
        // Only objects whose low two type bits say slider and whose slider_index is non-negative;
        // slider_number++ runs only when every_path is false, so sliders 0, 4, 8 and so on are
        // drawn.
        if (objects[k].slider_index < 0 || (objects[k].type & 3) != QUARN_HIT_SLIDER) continue;
        if (!every_path && slider_number++ % 4 != 0) continue;
        for (const double tolerance : tolerances) {
            quarn_path_info info{};
            // A sizing call, with a null buffer and capacity 0, returns the point count the
            // filling call needs.
            const int32_t count = quarn_slider_path(&map, k, tolerance, nullptr, 0, work, work_bytes, &info);
            w.u("path", k);
            w.i("count", count);
            // A record error here must match a timing flagged as a bad slider, checked only if the
            // timings ran.
            if (count == QUARN_ANALYSIS_ERROR_RECORD) {
                if (n >= 0 && !(timings[k].flags & QUARN_TIMING_BAD_SLIDER))
                    fail("a slider without a path is timed as a good one");
                w.end();
                continue;
            }
            // A count of zero is treated as a failure too, as is any other negative code.
            if (count <= 0) {
                fail("quarn_slider_path failed: " + std::string(quarn_analysis_error_text(count)));
                w.end();
                continue;
            }
            // Exactly count points, so a write past them is a heap overflow.
            points.assign(static_cast<size_t>(count), quarn_path_point{});
            quarn_path_info second{};
            const int32_t filled = quarn_slider_path(&map, k, tolerance, points.data(), static_cast<uint32_t>(count),
                                                     work, work_bytes, &second);
            // The second call must return the same count and byte-identical info.
            if (filled != count || std::memcmp(&info, &second, sizeof info) != 0)
                fail("the sizing and the filling path calls disagree");
            w.d("length", info.length);
            w.d("curve", info.curve_length);
            w.d("end_x", info.end_x);
            w.d("end_y", info.end_y);
            w.d("final_x", info.final_x);
            w.d("final_y", info.final_y);
            w.i("slides", info.slides);
            w.x("flags", info.flags);
            // One hash over all point bytes keeps the text short while still exact to the bit.
            w.x("points", fnv(points.data(), points.size() * sizeof points[0]));
            quarn_position at{};
            // Positions at 30% and 99.9% of the path must both be finite.
            for (const double progress : {0.3, 0.999}) {
                quarn_path_position(points.data(), static_cast<uint32_t>(count), progress, &at);
                w.d("at_x", at.x);
                w.d("at_y", at.y);
                if (!finite(at.x) || !finite(at.y)) fail("a position on the path is not finite");
            }
            w.end();

            // Distances start at 0 and strictly increase; the last point must match info's length
            // and end coordinates exactly.
            if (points[0].distance != 0) fail("a path does not start at distance 0");
            for (size_t i = 0; i < points.size(); ++i) {
                if (!finite(points[i].x) || !finite(points[i].y) || !finite(points[i].distance))
                    fail("a path point is not finite");
                if (i > 0 && !(points[i].distance > points[i - 1].distance)) fail("path distances do not increase");
            }
            if (points.back().distance != info.length || points.back().x != info.end_x || points.back().y != info.end_y)
                fail("the path's info does not describe its last point");
            if (!finite(info.curve_length) || info.curve_length < 0) fail("the curve length is not finite");
            // The lengths must match only at the default tolerance, when the timings ran, for
            // sliders not flagged bad and paths not flagged as having no direction.
            if (n >= 0 && tolerance == QUARN_DEFAULT_TOLERANCE && !(timings[k].flags & QUARN_TIMING_BAD_SLIDER) &&
                timings[k].slide_length != info.length && !(info.flags & QUARN_PATH_NO_DIRECTION))
                fail("a slider's timing and its path disagree on its length");
        }
    }

    quarn_map_statistics s{};
    // All statistics are written even when the status is an error, so the text records what the
    // call left in s.
    const int32_t status = quarn_map_statistics_of(&map, work, work_bytes, &s);
    w.i("statistics", status);
    w.d("bpm_min", s.bpm_min);
    w.d("bpm_max", s.bpm_max);
    w.d("bpm_main", s.bpm_main);
    w.d("first", s.first_object_time);
    w.d("last", s.last_object_end);
    w.d("drain", s.drain_time);
    w.d("breaks", s.break_time);
    w.u("circles", s.circle_count);
    w.u("sliders", s.slider_count);
    w.u("spinners", s.spinner_count);
    w.u("holds", s.hold_count);
    w.u("others", s.other_count);
    w.x("flags", s.flags);
    w.end();
    if (status != 0) fail("quarn_map_statistics_of failed: " + std::string(quarn_analysis_error_text(status)));
    for (const double v : {s.bpm_min, s.bpm_max, s.bpm_main, s.first_object_time, s.last_object_end, s.drain_time,
                           s.break_time})
        if (!finite(v)) fail("a statistic is not finite");
    // Written as !(...), so a NaN BPM also fails.
    if (!(s.bpm_min <= s.bpm_main && s.bpm_main <= s.bpm_max)) fail("the main BPM lies outside the BPM range");
    if (s.drain_time < 0 || s.break_time < 0) fail("a negative drain or break time");
    // Summed in 64 bits so that five 32-bit counts cannot wrap; the total must equal both
    // s.object_count and the record's own array count.
    if (uint64_t{s.circle_count} + s.slider_count + s.spinner_count + s.hold_count + s.other_count != s.object_count ||
        s.object_count != object_count)
        fail("the object counts do not add up");
    // The text is returned even after a failure, so it can be compared or inspected along with
    // failure.
    return w.out;
}

}  // namespace quarn::fuzz
