// Reading a slider's control point list (format: control_points.h).
//
// Every item starts at a '|'. The common item shapes are decoded with vector
// masks, two points per step where possible (d is a digit):
//
//   A      |ddd:ddd|ddd:ddd   then '|' or ','   two points, 16 bytes
//   B      |ddd:dd|ddd:dd     then '|' or ','   two points, 14 bytes
//   C      |d:d|d:d           then '|' or ','   two points,  8 bytes
//   short  one or two points whose coordinates have 1..4 digits, told apart
//          by the non-digit positions in 32 bytes (a separator-pair table
//          names each point's ':' and end)
//
// Signed, fractional, padded or longer numbers and curve letters are read item
// by item with the scalar readers.
#include "hit_objects/control_points.h"

#include <cmath>

#include "hit_objects/digit_groups.h"
#include "text/separator_pairs.h"
#include "simd/vec128.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/integers.h"

namespace quarn {

namespace {

// Windows start at an item's '|', which lies before line_end and so before the
// end of the input: the fixed shapes load 16 bytes there and the short shape
// 32, reaching at most 31 bytes past the item start. No byte at or past
// line_end decides anything: each test first checks that the bytes it looks at
// lie within the line, and the non-digit mask counts every position from
// line_end on as a non-digit, as the line break or the zero bytes after the
// input there would be.
constexpr int point_window_read_ahead = 31;
static_assert(point_window_read_ahead < QUARN_PADDING);

bool ends_item(uint8_t c) { return c == '|' || c == ','; }
bool is_curve_letter(uint8_t c) { return c == 'B' || c == 'C' || c == 'L' || c == 'P'; }

// ---- fixed shapes ------------------------------------------------------------
//
// With every digit of the window replaced by '0', a fixed shape is one
// compare against its pattern. The byte after the shape must end the item.

struct fixed_shape {
    uint8_t pattern[16];  // '0' stands for any digit; bytes past `length` are not compared
    uint32_t length;      // bytes of the two items; the byte there must be '|' or ','
    point_mask decode;    // x, y, x, y
};

constexpr fixed_shape make_shape(const char (&text)[17], uint32_t length, uint32_t wx, uint32_t wy) {
    fixed_shape shape{};
    for (uint32_t i = 0; i < 16; ++i) shape.pattern[i] = static_cast<uint8_t>(text[i]);
    shape.length = length;
    const point_mask& entry = point_pair_table[point_pair_index(wx, wy)];
    shape.decode = point_pair_mask(entry, entry, length / 2);
    return shape;
}

// A: the separator of each 4-byte group lands where the mask leaves a byte
// empty, so the groups read as 0ddd: x, y, x, y.
constexpr fixed_shape shape_a = make_shape("|000:000|000:000", 16, 3, 3);
constexpr fixed_shape shape_b = make_shape("|000:00|000:00..", 14, 3, 2);
constexpr fixed_shape shape_c = make_shape("|0:0|0:0........", 8, 1, 1);

static_assert(shape_a.decode.bytes[0] == point_mask_none && shape_a.decode.bytes[1] == 1 &&
                  shape_a.decode.bytes[7] == 7 && shape_a.decode.bytes[8] == point_mask_none &&
                  shape_a.decode.bytes[15] == 15,
              "shape A takes the window's own groups, separators left empty");
static_assert(shape_b.decode.bytes[9] == 8 && shape_b.decode.bytes[14] == 12 && shape_b.decode.bytes[15] == 13);
static_assert(shape_c.decode.bytes[3] == 1 && shape_c.decode.bytes[7] == 3 && shape_c.decode.bytes[11] == 5 &&
              shape_c.decode.bytes[15] == 7);

// Bits 0..length-1 of the compare mask must all be set.
bool matches(const fixed_shape& shape, simd::u8x16 classes) {
    const uint32_t wanted = (1u << shape.length) - 1;
    return (simd::bitmask16(simd::eq(classes, simd::load(shape.pattern))) & wanted) == wanted;
}

// A ':' at 4 and '|' at 8 (A) or at 7 (B), or a ':' at 2 and '|' at 4 (C).
// The bytes lie in the 16-byte window; the full match decides.
const fixed_shape* fixed_shape_candidate(const uint8_t* s) {
    if (s[4] == ':') return s[8] == '|' ? &shape_a : s[7] == '|' ? &shape_b : nullptr;
    return s[2] == ':' && s[4] == '|' ? &shape_c : nullptr;
}

// ---- appending ----------------------------------------------------------------

// Appends n points (x, y pairs) when they all fit; nothing is written otherwise.
bool append_points(beatmap& map, hit_object_counters& counts, const float* xy, uint64_t n) {
    const uint64_t capacity = map.control_points.count;
    if (counts.control_points > capacity || capacity - counts.control_points < n) return false;
    control_point* out = static_cast<control_point*>(map.control_points.data) + counts.control_points;
    for (uint64_t i = 0; i < n; ++i) out[i] = control_point{xy[2 * i], xy[2 * i + 1]};
    counts.control_points += n;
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

// ---- table decoding -----------------------------------------------------------

// Digits selected by `mask` from the 32 bytes low, high, as four floats.
void decode_groups(simd::u8x16 low, simd::u8x16 high, simd::u8x16 mask, const digit_weights& weights,
                   const delimiter_vectors& delimiters, float out[4]) {
    const digit_window window = make_digit_window(low, high, delimiters.zero);
    simd::store(out, simd::to_f32(gather_digit_groups(window, mask, weights)));
}

// The masks of two short points in a row, the first at window offset 0, for
// every pair of point_pair_table entries (index 16 * first + second). The
// second point's '|' follows the first point's y, so its offset wx + wy + 2
// follows from the first entry.
constexpr uint32_t point_entries = max_point_digits * max_point_digits;

constexpr std::array<point_mask, point_entries * point_entries> build_short_pair_table() {
    std::array<point_mask, point_entries * point_entries> table{};
    for (uint32_t wx = 1; wx <= max_point_digits; ++wx)
        for (uint32_t wy = 1; wy <= max_point_digits; ++wy) {
            const uint32_t first = point_pair_index(wx, wy);
            for (uint32_t second = 0; second < point_entries; ++second)
                table[point_entries * first + second] =
                    point_pair_mask(point_pair_table[first], point_pair_table[second], wx + wy + 2);
        }
    return table;
}

constexpr auto short_pair_table = build_short_pair_table();

constexpr bool same_mask(const point_mask& a, const point_mask& b) {
    for (uint32_t i = 0; i < 16; ++i)
        if (a.bytes[i] != b.bytes[i]) return false;
    return true;
}
static_assert(same_mask(short_pair_table[0], shape_c.decode), "'|d:d|d:d' as two short points");
static_assert(same_mask(short_pair_table[point_entries * point_pair_index(3, 3) + point_pair_index(3, 3)],
                        shape_a.decode));

// Non-digit positions of the 32-byte window from an item start, with every
// position from `avail` (the bytes left in the line) on set, so that a
// missing separator reads as one at or past the line end and the tests below
// refuse it.
uint32_t item_separators(uint32_t window_non_digits, uint64_t avail) {
    const uint32_t beyond = avail < 32 ? ~uint32_t{0} << avail : 0;
    return window_non_digits | beyond;
}

// Relative to an item's '|', a short point's ':' and end lie within the next
// point_separator_bits bits of the separator mask; the table names both.
constexpr uint32_t point_separator_bits = max_point_digits + 1 + max_point_digits + 1;
constexpr auto point_separators = build_separator_pairs<point_separator_bits>(max_point_digits, max_point_digits);
static_assert(point_separators[0b100'0100] == (2 | 6 << 4), "'12:345|' after the bar");
static_assert(point_separators[0b10'0000'0010] == 0, "'1:2345' then a fifth digit");

struct short_point {
    bool fits;       // '|' at bar, ':' at colon, '|' or ',' at end, 1..4 digits each, before line_end
    uint32_t end;    // window position of the byte after the item
    uint32_t entry;  // index into point_pair_table
};

// The short point item whose '|' is at window position `bar` (at most 9, so
// that its bits stay within the 32 of the mask).
short_point find_short_point(const uint8_t* s, uint32_t separators, uint32_t bar, uint64_t avail) {
    const uint32_t pair = point_separators[(separators >> (bar + 1)) & ((1u << point_separator_bits) - 1)];
    const uint32_t wx = pair & 15;
    const uint32_t colon = bar + 1 + wx;
    const uint32_t end = bar + 1 + (pair >> 4);
    const bool fits = pair != 0 && end < avail && s[colon] == ':' && ends_item(s[end]);
    return {fits, end, point_pair_index(wx, (pair >> 4) - wx - 1)};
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

    // One point item at the '|' at s: the short test within 16 bytes, else the
    // scalar read. Returns the position after it, or nullptr.
    const uint8_t* read_one_point(const uint8_t* s) {
        const uint64_t avail = static_cast<uint64_t>(line_end - s);
        const simd::u8x16 low = simd::load(s);
        const uint32_t seps = item_separators(simd::bitmask16(simd::non_digit_lanes(low)) | 0xFFFF0000u, avail);
        const short_point point = find_short_point(s, seps, 0, avail);
        float xy[4];
        const uint8_t* next;
        if (point.fits) {
            decode_groups(low, low, simd::load(point_pair_table[point.entry].bytes), weights, delimiters, xy);
            next = s + point.end;
        } else {
            next = read_point_slow(s, line_end, !segmented, xy);
            if (next == nullptr) return nullptr;
        }
        return append_points(map, counts, xy, 1) ? next : nullptr;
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

    // One step at the '|' at s: one or two items. Returns the position after
    // them, or nullptr.
    const uint8_t* read_items(const uint8_t* s, segment_state& segments) {
        const uint64_t avail = static_cast<uint64_t>(line_end - s);
        const simd::u8x16 low = simd::load(s);
        const simd::u8x16 low_non_digits = simd::non_digit_lanes(low);
        float xy[4];

        // Fixed shapes: one compare of the window, its digits as '0', with the
        // pattern. The three differ in where their first ':' and second '|'
        // lie, so those two bytes name the only shape that can match.
        const fixed_shape* shape = fixed_shape_candidate(s);
        if (shape != nullptr && avail > shape->length &&
            matches(*shape, simd::select(low_non_digits, low, delimiters.zero)) && ends_item(s[shape->length])) {
            decode_groups(low, low, simd::load(shape->decode.bytes), weights, delimiters, xy);
            return append_points(map, counts, xy, 2) ? s + shape->length : nullptr;
        }

        // Short shape: one point, or two when the first ends at a '|'.
        const simd::u8x16 high = simd::load(s + 16);
        const uint32_t seps = item_separators(
            simd::bitmask16(low_non_digits) | (simd::bitmask16(simd::non_digit_lanes(high)) << 16), avail);
        const short_point first = find_short_point(s, seps, 0, avail);
        if (first.fits) {
            if (s[first.end] == '|') {
                const short_point second = find_short_point(s, seps, first.end, avail);
                if (second.fits) {
                    decode_groups(low, high, simd::load(short_pair_table[point_entries * first.entry + second.entry].bytes), weights,
                                  delimiters, xy);
                    return append_points(map, counts, xy, 2) ? s + second.end : nullptr;
                }
            }
            decode_groups(low, high, simd::load(point_pair_table[first.entry].bytes), weights, delimiters, xy);
            return append_points(map, counts, xy, 1) ? s + first.end : nullptr;
        }

        if (segmented && avail > 1 && is_curve_letter(s[1])) return read_letter(s, segments);

        const uint8_t* next = read_point_slow(s, line_end, !segmented, xy);
        if (next == nullptr || !append_points(map, counts, xy, 1)) return nullptr;
        return next;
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
    while (s < line_end) {
        if (*s == ',') return {true, s};
        if (*s != '|') break;
        s = reader.read_items(s, segments);
        if (s == nullptr) break;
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
