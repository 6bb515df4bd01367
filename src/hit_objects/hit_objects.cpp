// The "[HitObjects]" section: one hit object per line.
//
//   x,y,time,type,hitSound[,extended fields...]
//
// The type bits choose the kind, first match in this order: circle (1),
// slider (2), spinner (8), hold (128); bit 4 starts a new combo and bits 16,
// 32, 64 hold the combo colour skip. A type with no kind bit rejects the line.
//
// The five leading fields are read one of two ways. The fast path classifies
// the 32 bytes at the line start with a comma mask and a non-digit mask; a
// line whose first fields are plain digit runs of bounded widths is decoded
// with three table shuffles, one per group of fields (leading_fields.h), and
// digit combining (digit_groups.h). Every other line goes through the general
// path, which reads the fields with the scalar number readers. The fields
// after hitSound are read by extended_fields.cpp, which for sliders also fills
// the three side arrays.
//
// Each accepted line is finished (time offset, combo flags, end time, spinner
// position) and stored at the next index of hit_objects. A rejected line, and
// an accepted one that no longer fits hit_objects, stores nothing, leaves the
// side arrays' counts as they were and counts in invalid_line_count.
#include "hit_objects/hit_objects.h"

#include <bit>
#include <cmath>

#include "engine/lines.h"
#include "engine/section_parsers.h"
#include "hit_objects/digit_groups.h"
#include "hit_objects/extended_fields.h"
#include "hit_objects/leading_fields.h"
#include "simd/bits.h"
#include "simd/vec128.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/integers.h"

namespace quarn {

namespace {

constexpr uint32_t circle_bit = QUARN_HIT_CIRCLE;
constexpr uint32_t slider_bit = QUARN_HIT_SLIDER;
constexpr uint32_t new_combo_bit = QUARN_HIT_NEW_COMBO;
constexpr uint32_t spinner_bit = QUARN_HIT_SPINNER;

// A spinner is bit 8 without either of the circle and slider bits.
inline bool is_spinner(uint32_t type) { return (type & (circle_bit | slider_bit | spinner_bit)) == spinner_bit; }

// ---------------------------------------------------------------------------
// The window. Both the line-end search and the fast path look at the 32 bytes
// at the line start, so they are loaded once per line.

// The window is loaded whole from a line start before the input end.
constexpr int window_read_ahead = 31;
static_assert(window_read_ahead <= QUARN_PADDING);

struct line_window {
    simd::u8x16 first;   // bytes 0..15 from the line start
    simd::u8x16 second;  // bytes 16..31
};

inline line_window load_window(const uint8_t* line) { return {simd::load(line), simd::load(line + 16)}; }

// ---------------------------------------------------------------------------
// Line ends. The break mask of the 64 bytes at the line start (the window and
// the 32 bytes after it) holds the break of nearly every line, so the search
// has no branch on the line's length; longer lines continue in 32-byte
// blocks. A break found at or past the input end never counts: the line then
// runs to the end.

// Every block is loaded from a position before the end: the first at most 63
// bytes past it, the later ones at most 31.
constexpr int line_end_read_ahead = 63;
static_assert(line_end_read_ahead <= QUARN_PADDING);

struct line_bounds {
    const uint8_t* end;   // the line's CR or LF, or the input end
    const uint8_t* next;  // start of the following line, or the input end
};

inline line_bounds find_line_end(const line_window& window, const uint8_t* pos, const uint8_t* end) {
    const uint8_t* brk = end;
    const uint64_t near = simd::bitmask16(simd::line_break_lanes(window.first)) |
                          (simd::bitmask16(simd::line_break_lanes(window.second)) << 16) |
                          (uint64_t{simd::line_break_mask32(pos + 32)} << 32);
    if (near != 0) {
        brk = pos + bits::lowest(near);
    } else {
        for (const uint8_t* block = pos + 64; block < end; block += 32) {
            const uint32_t m = simd::line_break_mask32(block);
            if (m != 0) {
                brk = block + bits::lowest(m);
                break;
            }
        }
    }
    if (brk >= end) return {end, end};
    return {brk, after_break(brk, end)};
}

// ---------------------------------------------------------------------------
// Fast path.
//
// Over the 32 bytes at the line start, C has bit i set when byte i is ',' and
// N when byte i is not a digit. The five lowest bits of N are the separators
// p1..p5. The line has the fast shape when the first four are commas (N and C
// agree up to p4), the widths fit the masks of leading_fields.h, and p5 is the
// line end, a ',' or a zero byte. Bytes past the input end count as zero
// bytes: they are non-digits and never commas.
//
// The time and type/hitSound masks take their bytes from 16-byte loads at the
// fields' starts (p2 + 1 and p3 + 1), which lie before p4, a comma and so
// input: the loads reach at most 15 bytes past the end.
constexpr int field_load_read_ahead = 15;
static_assert(field_load_read_ahead <= QUARN_PADDING);

constexpr uint64_t time_limit = uint64_t{1} << 31;

inline bool try_fast_path(const line_window& window, const uint8_t* line, const uint8_t* line_end,
                          const uint8_t* input_end, const delimiter_vectors& delimiters, const digit_weights& weights,
                          fast_leading_fields& out) {
    const simd::u8x16 first = window.first;
    const simd::u8x16 second = window.second;
    uint32_t n = simd::bitmask16(simd::non_digit_lanes(first)) |
                 (simd::bitmask16(simd::non_digit_lanes(second)) << 16);
    uint32_t c = simd::bitmask16(simd::eq(first, delimiters.comma)) |
                 (simd::bitmask16(simd::eq(second, delimiters.comma)) << 16);
    const uint64_t remaining = static_cast<uint64_t>(input_end - line);
    if (remaining < 32) {
        const uint32_t inside = (uint32_t{1} << remaining) - 1;
        n |= ~inside;
        c &= inside;
    }

    // p2 from the low byte; p3 ends the time's digit run; p4, p5 from the
    // bits after p3; each lookup also names the mask of its widths
    // (leading_fields.h). Every line takes these same steps: a shortcut for
    // the commonest shapes would be a branch on the widths, which vary from
    // line to line. The widths are checked by the tables and, for the time,
    // as an unsigned difference, so a missing separator fails too.
    const uint32_t xy = xy_fields[n & 0xFF];
    if (xy == 0) return false;
    const uint32_t p2 = (xy >> 4) & 15;
    const uint32_t wt = static_cast<uint32_t>(std::countr_zero(n >> (p2 + 1)));
    if (wt - 1 >= max_time_digits) return false;
    const uint32_t p3 = p2 + 1 + wt;  // at most 18
    const uint32_t ts = type_sound_fields[(n >> (p3 + 1)) & ((1u << type_sound_separator_bits) - 1)];
    if (ts == 0) return false;
    const uint32_t p4 = p3 + 1 + (ts & 15);
    const uint32_t p5 = p3 + 1 + ((ts >> 4) & 15);
    // The first four separators must be commas; p4 <= 22 keeps the shift in
    // range.
    if (((n ^ c) & ((uint32_t{2} << p4) - 1)) != 0) return false;
    const bool long_time = wt > 8;  // more than eight time digits
    // p5 < remaining whenever it is not the line end, so the byte is input.
    const uint8_t* rest = line + p5;
    if (rest != line_end && ((c >> p5) & 1) == 0 && *rest != 0) return false;

    // Digits as values: x, y, type and hitSound in the four groups of one
    // vector, the time in another.
    const simd::u8x16 zero = delimiters.zero;
    const simd::u8x16 xy_digits = simd::lookup16(simd::sub(first, zero), simd::load(xy_masks[xy >> 8].bytes));
    const simd::u8x16 type_sound_digits =
        simd::lookup16(simd::sub(simd::load(line + p3 + 1), zero), simd::load(type_sound_masks[ts >> 8].bytes));
    const simd::u8x16 time_digits =
        simd::lookup16(simd::sub(simd::load(line + p2 + 1), zero), simd::load(time_masks[wt - 1].bytes));
    alignas(16) uint32_t a[4];
    alignas(16) float a_float[4];  // x and y as floats, converted in one step
    alignas(16) uint32_t b[4];
    const auto groups_a = combine_digit_groups(simd::bit_or(xy_digits, type_sound_digits), weights);
    simd::store(a, groups_a);
    simd::store(a_float, simd::to_f32(groups_a));
    simd::store(b, combine_digit_groups(time_digits, weights));
    // Up to ten time digits: groups 1, 2, 3 hold 2 + 4 + 4 of them; group 1
    // is empty up to eight digits.
    uint64_t time = uint64_t{b[2]} * 10000u + b[3];
    if (long_time) time += uint64_t{b[1]} * 100000000u;
    if (time >= time_limit) return false;  // the general path rejects it

    out.x = a_float[0];
    out.y = a_float[1];
    out.type = a[2];
    out.hit_sound = a[3];
    out.time = static_cast<double>(time);
    out.rest = p5;
    return true;
}

inline hit_object unfinished_element(float x, float y, uint32_t type, uint32_t hit_sound, double time) {
    return {x, y, type, hit_sound, time, 0.0, -1, 0, 0, {nullptr, 0}};
}

inline void take_extended_fields(hit_object& element, const extended_fields& fields) {
    element.end_time = fields.end_time;
    element.hit_sample = fields.hit_sample;
    element.slider_index = fields.slider_index;
}

// The rest of a line whose leading fields the fast path decoded, by kind.
inline bool read_fast_line_rest(beatmap& map, hit_object_counters& counts, const uint8_t* line,
                                const uint8_t* line_end, const fast_leading_fields& f,
                                const delimiter_vectors& delimiters, hit_object& element) {
    element = unfinished_element(f.x, f.y, f.type, f.hit_sound, f.time);
    const uint8_t* rest = line + f.rest;
    if (f.type & circle_bit) {
        if (rest == line_end) return true;
        if (line_end - rest == 9 && *rest == ',' && is_sample_shape(rest + 1)) {
            element.hit_sample = {rest + 1, 8};
            return true;
        }
    }
    extended_fields fields;
    // Sliders go to their reader directly, without the kind dispatch of
    // read_extended_fields (which measured slower on slider-heavy files).
    if (f.type & circle_bit) {
        if (!read_extended_fields(map, counts, f.type, f.time, rest, line_end, delimiters, fields)) return false;
    } else if (f.type & slider_bit) {
        if (rest == line_end || *rest != ',') return false;
        if (!read_slider(map, counts, rest + 1, line_end, delimiters, fields)) return false;
    } else if (!read_extended_fields(map, counts, f.type, f.time, rest, line_end, delimiters, fields)) {
        return false;
    }
    take_extended_fields(element, fields);
    return true;
}

inline double later(double a, double b) { return b > a ? b : a; }

}  // namespace

// ---------------------------------------------------------------------------
// General path.

leading_fields_result read_leading_fields(beatmap& map, hit_object_counters& counts, const uint8_t* line_begin,
                                          const uint8_t* line_end, const delimiter_vectors& delimiters) {
    leading_fields_result result{unfinished_element(0.0f, 0.0f, 0, 0, 0.0), false};

    float x;
    const uint8_t* p = parse_float(line_begin, line_end, &x, coordinate_bound);
    if (p == line_begin || p == line_end || *p != ',') return result;
    float y;
    const uint8_t* q = parse_float(p + 1, line_end, &y, coordinate_bound);
    if (q == p + 1 || q == line_end || *q != ',') return result;

    p = skip_ascii_whitespace(q + 1, line_end);
    double time;
    q = parse_double(p, line_end, &time);
    if (q == p || !(std::fabs(time) <= time_bound)) return result;  // NaN fails too
    p = skip_ascii_whitespace(q, line_end);
    if (p == line_end || *p != ',') return result;

    int64_t type;
    q = parse_integer(p + 1, line_end, &type);
    if (q == p + 1 || q == line_end || *q != ',') return result;
    int64_t hit_sound;
    p = parse_integer(q + 1, line_end, &hit_sound);
    if (p == q + 1 || (p != line_end && *p != ',')) return result;

    // Files before version 128 place objects on whole coordinates.
    if (map.format_version <= 127) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    ++map.general_path_count;

    result.element = unfinished_element(x, y, static_cast<uint32_t>(type), static_cast<uint32_t>(hit_sound), time);
    extended_fields fields;
    if (!read_extended_fields(map, counts, result.element.type, time, p, line_end, delimiters, fields))
        return result;
    take_extended_fields(result.element, fields);
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------------------
// Bookkeeping before an element is stored.

namespace {

// The body of finish_hit_object, inline so that the line loop keeps it in place.
// The offset comes converted, once per section rather than once per line.
inline void finish_element(hit_object& element, uint64_t count, bool after_spinner, double offset) {
    const bool new_combo = (element.type & new_combo_bit) != 0;
    element.time += offset;
    element.new_combo = 0;
    element.combo_offset = 0;
    if (element.type & (circle_bit | slider_bit)) {
        // The first object, and the first after a spinner, always start a combo.
        // (Bitwise, without branches: these vary from line to line.)
        element.new_combo = static_cast<uint8_t>(new_combo | (count == 0) | after_spinner);
        element.combo_offset = static_cast<uint8_t>(new_combo ? (element.type >> 4) & 7 : 0);
        element.end_time = (element.type & circle_bit) ? element.time : 0.0;
    } else if (element.type & spinner_bit) {
        element.new_combo = new_combo;
        element.x = 256.0f;  // spinners sit in the middle of the playfield
        element.y = 192.0f;
        element.end_time = later(element.time, element.end_time + offset);
    } else {
        element.end_time = later(element.time, element.end_time + offset);  // hold
    }
}

}  // namespace

void finish_hit_object(hit_object& element, uint64_t count, bool after_spinner, int32_t time_offset) {
    finish_element(element, count, after_spinner, static_cast<double>(time_offset));
}

// ---------------------------------------------------------------------------
// The section.

const uint8_t* hit_object_section(beatmap& map, hit_object_counters& counts, const uint8_t* start,
                                  const uint8_t* end, const delimiter_vectors& delimiters, int32_t time_offset) {
    const digit_weights weights = make_digit_weights();
    const double offset = time_offset;
    auto* const objects = static_cast<hit_object*>(map.hit_objects.data);
    const uint64_t capacity = map.hit_objects.count;  // the count word holds the capacity until parse ends
    // A section that occurs again continues after the elements of the earlier
    // one, including the combo that a spinner there forces.
    bool after_spinner = counts.hit_objects > 0 && is_spinner(objects[counts.hit_objects - 1].type);
    uint32_t fast_lines = 0;
    uint32_t rejected_lines = 0;

    const uint8_t* section_end = end;  // or the header line that ends the section
    const uint8_t* pos = start;
    while (pos < end) {
        const line_window window = load_window(pos);
        const line_bounds line = find_line_end(window, pos, end);
        if (line.end == pos) {  // empty lines and stray break bytes
            ++pos;
            continue;
        }
        const uint64_t sliders_before = counts.sliders;
        const uint64_t segments_before = counts.slider_segments;
        const uint64_t points_before = counts.control_points;

        hit_object element;
        bool ok;
        fast_leading_fields fast;
        if (try_fast_path(window, pos, line.end, end, delimiters, weights, fast)) {
            ++fast_lines;
            ok = read_fast_line_rest(map, counts, pos, line.end, fast, delimiters, element);
        } else {
            if (*pos == '[' && is_section_header(pos, static_cast<size_t>(line.end - pos))) {
                section_end = pos;
                break;
            }
            const uint8_t* content = skip_ascii_whitespace(pos, line.end);
            if (content == line.end || is_comment(content, line.end)) {
                pos = line.next;
                continue;
            }
            const leading_fields_result general = read_leading_fields(map, counts, pos, line.end, delimiters);
            ok = general.ok;
            element = general.element;
        }

        if (ok && counts.hit_objects < capacity) {
            finish_element(element, counts.hit_objects, after_spinner, offset);
            objects[counts.hit_objects++] = element;
            after_spinner = is_spinner(element.type);
        } else {
            // No room: the line goes, and with it whatever its slider added.
            counts.sliders = sliders_before;
            counts.slider_segments = segments_before;
            counts.control_points = points_before;
            ++rejected_lines;
        }
        pos = line.next;
    }
    map.fast_path_count += fast_lines;
    map.invalid_line_count += rejected_lines;
    return section_end;
}

// ---------------------------------------------------------------------------
// Entry points for the tests.

bool decode_fast_leading_fields(const uint8_t* line, const uint8_t* line_end, const uint8_t* input_end,
                                const delimiter_vectors& delimiters, fast_leading_fields& out) {
    return try_fast_path(load_window(line), line, line_end, input_end, delimiters, make_digit_weights(), out);
}

hit_object_line read_hit_object_line(beatmap& map, hit_object_counters& counts, const uint8_t* line,
                                     const uint8_t* line_end, const uint8_t* input_end,
                                     const delimiter_vectors& delimiters, bool try_fast) {
    hit_object_line result{line_path::none, false, unfinished_element(0.0f, 0.0f, 0, 0, 0.0)};
    fast_leading_fields fast;
    if (try_fast && try_fast_path(load_window(line), line, line_end, input_end, delimiters, make_digit_weights(), fast)) {
        result.path = line_path::fast;
        result.ok = read_fast_line_rest(map, counts, line, line_end, fast, delimiters, result.element);
        return result;
    }
    const uint32_t general_before = map.general_path_count;
    const leading_fields_result general = read_leading_fields(map, counts, line, line_end, delimiters);
    if (map.general_path_count != general_before) result.path = line_path::general;
    result.ok = general.ok;
    result.element = general.element;
    return result;
}

}  // namespace quarn
