// Reading a slider's control point list (format: control_points.h).
//
// Every item starts at a '|'. Nearly every item is a short point, '|x:y' with
// 1..4 digits in each coordinate. A run of them is read over the non-digit
// mask of 64 bytes: a separator-pair table names each point's ':' and end,
// and a shuffle mask per digit-count pair decodes it, so a point costs the
// same few steps whatever its widths (d is a digit):
//
//   |ddd:dd|d:dddd|dd:d,     three short points, then the list ends
//
// Signed, fractional, padded or longer numbers and curve letters are read item
// by item with the scalar readers.
#include "hit_objects/control_points.h"

#include <cmath>

#include "hit_objects/digit_groups.h"
#include "simd/vec128.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/integers.h"

namespace quarn {

namespace {

// A run of short points is read over one 64-byte window that starts at the
// run's first '|', which lies before line_end and so before the end of the
// input: the window reaches at most 63 bytes past it. A point's 16 bytes are
// loaded at its own '|', which lies within the line too. No byte at or past
// line_end decides anything: the non-digit mask counts every position from
// line_end on as a non-digit, as the line break or the zero bytes after the
// input there would be, and every byte test first checks that its byte lies
// within the line.
constexpr int run_window_read_ahead = 63;
static_assert(run_window_read_ahead < QUARN_PADDING);

bool ends_item(uint8_t c) { return c == '|' || c == ','; }

// ---- appending ----------------------------------------------------------------

// Appends one point when it fits; nothing is written otherwise.
bool append_point(beatmap& map, hit_object_counters& counts, control_point point) {
    if (counts.control_points >= map.control_points.count) return false;
    static_cast<control_point*>(map.control_points.data)[counts.control_points++] = point;
    return true;
}

// The record of the segment that ends at the last point appended.
bool write_segment(beatmap& map, hit_object_counters& counts, const segment_state& segments) {
    if (counts.slider_segments >= map.slider_segments.count) return false;
    slider_segment record{};
    record.curve_type = segments.curve_type;
    record.degree = segments.degree;
    record.has_degree = segments.degree != 0 ? 1 : 0;
    record.first_point = static_cast<uint32_t>(segments.start - segments.slider_first_point);
    record.point_count = static_cast<uint32_t>(counts.control_points - segments.start);
    static_cast<slider_segment*>(map.slider_segments.data)[counts.slider_segments] = record;
    ++counts.slider_segments;
    return true;
}

// ---- short points -------------------------------------------------------------

// Non-digit positions of the 64 bytes from a run's first '|', with every
// position from `avail` (the bytes left in the line) on set, so that a
// missing separator reads as one at or past the line end and the tests below
// refuse it.
uint64_t run_separators(const uint8_t* s, uint64_t avail) {
    const uint64_t beyond = avail < 64 ? ~uint64_t{0} << avail : 0;
    return simd::non_digit_mask64(s) | beyond;
}

// Relative to an item's '|', a short point's ':' and end lie within the next
// point_separator_bits bits of the separator mask; the table names both, and
// the point_pair_table entry of the widths they imply.
constexpr uint32_t point_separator_bits = max_point_digits + 1 + max_point_digits + 1;
constexpr auto point_fields = build_field_pair_lookup<point_separator_bits, max_point_digits, max_point_digits>();
static_assert(point_fields[0b100'0100] == (2 | 6 << 4 | point_pair_index(2, 3) << 8), "'12:345|' after the bar");
static_assert(point_fields[0b10'0000'0010] == 0, "'1:2345' then a fifth digit");

// The last window position whose item's bits stay within the 64 of the mask.
constexpr uint32_t last_run_bar = 63 - point_separator_bits;

struct short_point {
    bool fits;       // ':' at colon, '|' or ',' at end, 1..4 digits each, before line_end
    uint32_t end;    // window position of the byte after the item
    uint32_t entry;  // index into point_pair_table
};

// The short point item whose '|' is at window position `bar` (at most
// last_run_bar).
short_point find_short_point(const uint8_t* s, uint64_t separators, uint32_t bar, uint64_t avail) {
    const uint32_t fields =
        point_fields[static_cast<uint32_t>(separators >> (bar + 1)) & ((1u << point_separator_bits) - 1)];
    const uint32_t colon = bar + 1 + (fields & 15);
    const uint32_t end = bar + 1 + ((fields >> 4) & 15);
    const bool fits = fields != 0 && end < avail && s[colon] == ':' && ends_item(s[end]);
    return {fits, end, fields >> 8};
}

// The x, y of the short point whose '|' is at `item`: the entry's mask takes
// its digits from the 16 bytes there (its indices are below 10 or
// digit_mask_none, which selects nothing).
control_point decode_short_point(const uint8_t* item, uint32_t entry, const digit_weights& weights,
                                 simd::u8x16 zero) {
    const simd::u8x16 digits = simd::sub(simd::load(item), zero);
    const simd::u8x16 groups = simd::lookup16(digits, simd::load(point_pair_table[entry].bytes));
    alignas(16) float xy[4];
    simd::store(xy, simd::to_f32(combine_digit_groups(groups, weights)));
    return {xy[0], xy[1]};
}

// ---- scalar reading -----------------------------------------------------------

// A coordinate by parse_float; before the segmented versions coordinates are
// whole numbers, cut toward zero. Returns p on failure.
const uint8_t* read_coordinate(const uint8_t* p, const uint8_t* line_end, bool whole, float& value) {
    const uint8_t* q = parse_float(p, line_end, &value, max_point_coordinate);
    if (q != p && whole) value = std::trunc(value);
    return q;
}

// The point item at the '|' at s, by the scalar readers: x is a run of 1..4
// digits closed by ':' or anything parse_float takes up to a ':'; y is a run
// of 1..4 digits closed by ',', '|' or ':' or anything parse_float takes.
// Returns the position after y (and the white space parse_float skipped), or
// nullptr.
const uint8_t* read_point_slow(const uint8_t* s, const uint8_t* line_end, bool whole, float xy[2]) {
    const uint8_t* p = s + 1;
    uint32_t n = leading_digits(p, line_end, max_point_digits);
    if (n >= 1 && n <= max_point_digits && p + n < line_end && p[n] == ':') {
        xy[0] = static_cast<float>(digits_value(p, n));
        p += n;
    } else {
        const uint8_t* q = read_coordinate(p, line_end, whole, xy[0]);
        if (q == p || q >= line_end || *q != ':') return nullptr;
        p = q;
    }
    ++p;  // the ':'
    n = leading_digits(p, line_end, max_point_digits);
    if (n >= 1 && n <= max_point_digits && p + n < line_end && (ends_item(p[n]) || p[n] == ':')) {
        xy[1] = static_cast<float>(digits_value(p, n));
        return p + n;
    }
    const uint8_t* q = read_coordinate(p, line_end, whole, xy[1]);
    return q == p ? nullptr : q;
}

struct list_reader {
    beatmap& map;
    hit_object_counters& counts;
    const uint8_t* line_end;
    const delimiter_vectors& delimiters;
    digit_weights weights;
    bool segmented;

    // One point item at the '|' at s: the short test, else the scalar read.
    // Returns the position after it, or nullptr.
    const uint8_t* read_one_point(const uint8_t* s) {
        const uint64_t avail = static_cast<uint64_t>(line_end - s);
        const short_point point = find_short_point(s, run_separators(s, avail), 0, avail);
        if (!point.fits) return read_slow_point(s);
        return append_point(map, counts, decode_short_point(s, point.entry, weights, delimiters.zero)) ? s + point.end
                                                                                                   : nullptr;
    }

    // A point item at the '|' at s by the scalar readers, appended. Returns
    // the position after it, or nullptr.
    const uint8_t* read_slow_point(const uint8_t* s) {
        float xy[2];
        const uint8_t* next = read_point_slow(s, line_end, !segmented, xy);
        return next != nullptr && append_point(map, counts, {xy[0], xy[1]}) ? next : nullptr;
    }

    // A curve letter item at the '|' at s (s[1] is the letter, version 128 on):
    // the letter, an optional degree after 'B', then the junction point. The
    // segment that the junction point ends is written, and the letter's
    // segment starts at that point.
    const uint8_t* read_letter(const uint8_t* s, segment_state& segments) {
        const uint8_t letter = s[1];
        uint32_t degree;
        const uint8_t* p = read_curve_degree(letter, s + 2, line_end, degree);
        if (p == nullptr || p >= line_end || *p != '|') return nullptr;
        p = read_one_point(p);
        if (p == nullptr || !write_segment(map, counts, segments)) return nullptr;
        segments.start = counts.control_points - 1;
        segments.curve_type = letter;
        segments.degree = degree;
        segments.written = true;
        return p;
    }

    // The items from the '|' at s: short points one after another over one
    // window, up to the first other item, which is read here too, or up to
    // the window's last usable position. Returns the position after the last
    // item read (a '|' or the ',' that closes the list when all is well), or
    // nullptr.
    //
    // Every short point is the same few steps, with no branch on its widths:
    // the table names its ':' and end, the entry's mask decodes it.
    const uint8_t* read_run(const uint8_t* s, segment_state& segments) {
        const uint64_t avail = static_cast<uint64_t>(line_end - s);
        const uint64_t separators = run_separators(s, avail);
        // The array's place and room in locals: the point stores cannot then
        // make the compiler reload them.
        auto* const points = static_cast<control_point*>(map.control_points.data);
        const uint64_t capacity = map.control_points.count;
        uint64_t count = counts.control_points;
        const simd::u8x16 zero = delimiters.zero;
        uint32_t bar = 0;
        do {
            const short_point point = find_short_point(s, separators, bar, avail);
            if (!point.fits) {
                counts.control_points = count;
                return read_other_item(s + bar, segments);
            }
            if (count >= capacity) return nullptr;
            points[count++] = decode_short_point(s + bar, point.entry, weights, zero);
            bar = point.end;
        } while (s[bar] == '|' && bar <= last_run_bar);
        counts.control_points = count;
        return s + bar;
    }

    // An item that is not a short point: a curve letter (version 128 on), or a
    // point by the scalar readers.
    const uint8_t* read_other_item(const uint8_t* s, segment_state& segments) {
        if (segmented && line_end - s > 1 && is_curve_letter(s[1])) return read_letter(s, segments);
        return read_slow_point(s);
    }
};

}  // namespace

point_list_result read_control_points(beatmap& map, hit_object_counters& counts, const uint8_t* pos,
                                      const uint8_t* line_end, uint8_t curve_type, uint32_t degree,
                                      const delimiter_vectors& delimiters, segment_state& segments) {
    segments = segment_state{counts.control_points, counts.control_points, degree, curve_type, false};
    list_reader reader{map, counts, line_end, delimiters, make_digit_weights(),
                       map.format_version >= segmented_path_version};
    const uint8_t* s = pos;
    if (s < line_end && *s == ',') return {true, s};  // no points at all
    // Nearly every list is one run that ends at the ','; the test follows the
    // run rather than opening the loop, where it would fail on every first
    // pass and pass on every second.
    while (s < line_end && *s == '|') {
        s = reader.read_run(s, segments);
        if (s == nullptr) break;
        if (s < line_end && *s == ',') return {true, s};
    }
    return {false, pos};
}

bool close_segments(beatmap& map, hit_object_counters& counts, const segment_state& segments) {
    if (map.format_version < segmented_path_version) return true;
    // Until a letter is met the current segment is the first, so its degree
    // is the one written after the slider's own letter.
    if (!segments.written && segments.degree == 0) return true;
    return write_segment(map, counts, segments);
}

}  // namespace quarn
