// The fields after hitSound, by kind (brackets: optional; "...": ignored):
//
//   circle    nothing, or ,hitSample[,...]
//   spinner   ,endTime[,hitSample[,...]]
//   hold      nothing, or ,endTime[:hitSample] or ,endTime,...
//   slider    ,T[degree]pointList,repeats[,length[,edgeSounds[,edgeSets[,hitSample[,...]]]]]
//
// A hit sample is colon-separated integers (normal set, addition set, index,
// volume), usually followed by ':' and a file name. Texts are handed back as
// references into the line; nothing is copied.
#include <bit>
#include <cmath>
#include <cstring>

#include "hit_objects/control_points.h"
#include "hit_objects/digit_groups.h"
#include "hit_objects/extended_fields.h"
#include "simd/search.h"
#include "simd/vec128.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/integers.h"

namespace quarn {

namespace {

constexpr double max_end_time = 2147483647.0;
constexpr double max_slider_length = 131072.0;
constexpr int64_t max_repeats = 9000;

constexpr text_ref no_text{nullptr, 0};

text_ref text_between(const uint8_t* first, const uint8_t* last) {
    return {first, static_cast<uint64_t>(last - first)};
}

// 'd:d' at p (3 bytes).
bool is_digit_pair(const uint8_t* p) { return is_digit(p[0]) && p[1] == ':' && is_digit(p[2]); }

// ---- slider numbers -----------------------------------------------------------

// repeats: a run of up to 7 digits is converted here; anything else (a sign,
// blanks, longer runs) goes to parse_integer, with the same result.
constexpr uint32_t max_plain_repeat_digits = 7;

const uint8_t* read_repeats(const uint8_t* p, const uint8_t* line_end, int64_t& value) {
    // Nearly always one digit and the ',' before the length.
    if (line_end - p >= 2 && is_digit(p[0]) && p[1] == ',') {
        value = p[0] - '0';
        return p + 1;
    }
    const uint32_t n = leading_digits(p, line_end, max_plain_repeat_digits);
    if (n >= 1 && n <= max_plain_repeat_digits) {
        value = static_cast<int64_t>(digits_value(p, n));
        return skip_ascii_whitespace(p + n, line_end);
    }
    return parse_integer(p, line_end, &value);
}

// length: a plain decimal (1..8 integer digits, optionally '.' and up to 13
// fraction digits, at most 18 digits in all) whose digits as one integer m are
// at most 2^53 is exactly m / 10^k with both operands exact doubles, so one
// correctly rounded division gives the same value as the general reader.
constexpr uint32_t max_length_integer_digits = 8;
constexpr uint32_t max_length_fraction_digits = 13;
constexpr uint32_t max_length_digits = 18;

// Returns the position after the number, or p when the text is not plain.
// The digits are read eight at a time (read_plain_digits), which stops
// counting past 18 digits: more than that fails the rule anyway.
const uint8_t* read_plain_length_words(const uint8_t* p, const uint8_t* line_end, double& value) {
    const plain_digits whole = read_plain_digits(p, line_end, 0, 0);
    if (whole.end == nullptr || whole.count == 0 || whole.count > max_length_integer_digits) return p;
    plain_digits all = whole;
    if (all.end < line_end && *all.end == '.') {
        all = read_plain_digits(all.end + 1, line_end, whole.value, whole.count);
        if (all.end == nullptr) return p;  // more than max_length_digits in all
    }
    const uint32_t fraction = all.count - whole.count;
    static_assert(max_length_digits <= 18, "read_plain_digits counts up to 18 digits");
    if (fraction > max_length_fraction_digits || all.count > max_length_digits) return p;
    if (all.value > exact_double_integer_limit) return p;
    const uint8_t* q = all.end;
    if (q < line_end && (*q == 'e' || *q == 'E')) return p;
    const double v = static_cast<double>(all.value) / exact_powers_of_ten[fraction];
    if (v > max_slider_length) return p;
    value = v;
    return q;
}

// The same rule over the 16 bytes at p, which hold nearly every length
// ("104.999996795654" is 16 bytes). A non-digit mask gives the integer digits
// and, after a '.', the fraction digits; one shuffle drops the '.' and
// right-aligns all digits, and the digit combining turns them into four groups
// of four. A number that continues past the 16 bytes goes to the word reader
// above.
//
// Whether the number has a fraction, and whether it fills the window, are as
// good as random from one slider to the next, so those tests are combined
// without branches. They may look at the byte after the window, p[16]; it
// decides nothing unless it lies within the line.
constexpr int length_window_read_ahead = 16;
static_assert(length_window_read_ahead <= QUARN_PADDING);

// The shuffle that right-aligns the digits comes from two 16-byte loads at
// offsets into these tables: lane k of the load at digit_sources + n is
// k + n - 16, the position of digit k - (16 - n) of n digits (lanes before
// the first digit get 240 and above, which select nothing); lane k of the load
// at past_point + f is 1 for the last f lanes, the fraction digits, which sit
// one byte further on, past the '.'.
struct length_shuffle_tables {
    alignas(16) uint8_t digit_sources[32];
    alignas(16) uint8_t past_point[32];
};

constexpr length_shuffle_tables length_shuffles = [] {
    length_shuffle_tables t{};
    for (uint32_t i = 0; i < 32; ++i) {
        t.digit_sources[i] = static_cast<uint8_t>(i - 16);
        t.past_point[i] = i >= 16 ? 1 : 0;
    }
    return t;
}();
// Both loads stay inside their table: n <= 16, f <= the fraction limit.
static_assert(16 + 15 < sizeof length_shuffles.digit_sources);
static_assert(max_length_fraction_digits + 15 < sizeof length_shuffles.past_point);

const uint8_t* read_plain_length(const uint8_t* p, const uint8_t* line_end, double& value) {
    const uint64_t avail = static_cast<uint64_t>(line_end - p);
    const simd::u8x16 bytes = simd::load(p);
    // Bit 16 stands for "no non-digit in the window"; bytes past the line end
    // count as non-digits.
    const uint32_t window_end = static_cast<uint32_t>(avail < 16 ? avail : 16);
    const uint32_t non_digits =
        simd::bitmask16(simd::non_digit_lanes(bytes)) | 0x10000u | (~uint32_t{0} << window_end);
    const uint32_t whole = static_cast<uint32_t>(std::countr_zero(non_digits));
    if (whole == 0 || whole > max_length_integer_digits) return p;
    // With a '.' after the integer digits, the number ends at the next
    // non-digit after it; without, at the integer digits' end.
    const uint32_t point = (whole < avail) & (p[whole] == '.');
    const uint32_t end = static_cast<uint32_t>(std::countr_zero(non_digits & (~uint32_t{0} << (whole + point))));
    // A number of exactly 16 bytes ("104.999996795654") fills the window; a
    // digit after it means a longer one.
    const uint32_t next_digit = (avail > 16) & is_digit(p[16]);
    if ((end | (next_digit << 5)) == (16 | 1 << 5)) return read_plain_length_words(p, line_end, value);
    const uint32_t fraction = end - whole - point;
    if (fraction > max_length_fraction_digits) return p;
    if ((end < avail) & ((p[end] | 0x20) == 'e')) return p;

    // Every digit lies in the 16 bytes at p, so each index the shuffle uses is
    // below 16 (digits + point = end <= 16), and the others have the top bit.
    const uint32_t digits = whole + fraction;
    const simd::u8x16 source = simd::add(simd::load(length_shuffles.digit_sources + digits),
                                         simd::load(length_shuffles.past_point + fraction));
    const simd::u8x16 values = simd::sub(bytes, simd::splat('0'));
    const simd::u8x16 aligned = simd::lookup16(values, source);
    alignas(16) uint32_t groups[4];
    simd::store(groups, combine_digit_groups(aligned, make_digit_weights()));
    const uint64_t all = ((uint64_t{groups[0]} * 10000 + groups[1]) * 10000 + groups[2]) * 10000 + groups[3];
    if (all > exact_double_integer_limit) return p;
    const double v = static_cast<double>(all) / exact_powers_of_ten[fraction];
    if (v > max_slider_length) return p;
    value = v;
    return p + end;
}

// The length field: the number and the white space after it. Returns p when
// nothing was read.
const uint8_t* read_length(const uint8_t* p, const uint8_t* line_end, double& value) {
    const uint8_t* q = read_plain_length(p, line_end, value);
    if (q != p) return skip_ascii_whitespace(q, line_end);
    return parse_bounded_double(p, line_end, value, max_slider_length);
}

// ---- kinds ----------------------------------------------------------------------

// A circle's rest: nothing, or ',' and a hit sample.
bool read_circle(const uint8_t* rest, const uint8_t* line_end, extended_fields& fields) {
    fields.end_time = 0.0;
    if (rest == line_end) return true;
    if (*rest != ',') return false;
    const hit_sample_result sample = read_hit_sample(rest + 1, line_end);
    if (sample.ok) fields.hit_sample = sample.text;
    return sample.ok;
}

// A spinner's rest: ',' and its end time, then nothing or ',' and a hit sample.
bool read_spinner(const uint8_t* rest, const uint8_t* line_end, extended_fields& fields) {
    if (rest == line_end || *rest != ',') return false;
    const uint8_t* p = rest + 1;
    double end_time = 0.0;
    const uint8_t* q = parse_bounded_double(p, line_end, end_time, max_end_time);
    if (q == p) return false;
    text_ref sample = no_text;
    if (q != line_end) {
        if (*q != ',') return false;
        const hit_sample_result r = read_hit_sample(q + 1, line_end);
        if (!r.ok) return false;
        sample = r.text;
    }
    fields.end_time = end_time;
    fields.hit_sample = sample;
    return true;
}

// Everything after the curve letter; read_slider restores the counts when
// this fails.
bool read_slider_path(beatmap& map, hit_object_counters& counts, const uint8_t* pos, const uint8_t* line_end,
                      const delimiter_vectors& delimiters, extended_fields& fields, uint64_t first_point,
                      uint64_t first_segment) {
    const uint8_t curve_type = *pos;

    // The first segment's degree, written right after 'B'.
    uint32_t degree;
    const uint8_t* p = read_curve_degree(curve_type, pos + 1, line_end, degree);
    if (p == nullptr || p == line_end) return false;

    segment_state segments;
    const point_list_result list =
        read_control_points(map, counts, p, line_end, curve_type, degree, delimiters, segments);
    if (!list.ok) return false;

    p = list.pos + 1;
    int64_t repeats = 0;
    const uint8_t* q = read_repeats(p, line_end, repeats);
    if (q == p || repeats > max_repeats) return false;
    p = q;

    double length = 0.0;
    text_ref edge_sounds = no_text;
    text_ref edge_sets = no_text;
    text_ref hit_sample = no_text;
    if (p != line_end) {
        if (*p != ',') return false;
        ++p;
        q = read_length(p, line_end, length);
        if (q == p) return false;
        p = q;
        if (p != line_end) {
            if (*p != ',') return false;
            // Up to three more fields; the hit sample ends at the next ',' and
            // the rest of the line is ignored.
            const uint8_t* first = p + 1;
            const uint8_t* last = simd::find_byte(first, line_end, ',');
            edge_sounds = text_between(first, last);
            if (last != line_end) {
                first = last + 1;
                last = simd::find_byte(first, line_end, ',');
                edge_sets = text_between(first, last);
                if (last != line_end) {
                    first = last + 1;
                    last = simd::find_byte(first, line_end, ',');
                    hit_sample = text_between(first, last);
                }
            }
        }
    }

    if (!check_colon_list(hit_sample, 2)) return false;
    if (!check_edge_sets(edge_sets, repeats)) return false;
    if (!close_segments(map, counts, segments)) return false;
    if (counts.sliders >= map.sliders.count) return false;

    slider record{};
    record.first_point = static_cast<uint32_t>(first_point);
    record.point_count = static_cast<uint32_t>(counts.control_points - first_point);
    record.first_segment = static_cast<uint32_t>(first_segment);
    record.segment_count = map.format_version >= segmented_path_version
                               ? static_cast<uint32_t>(counts.slider_segments - first_segment)
                               : 0;
    record.repeat_count = repeats < 1 ? 1 : static_cast<int32_t>(repeats);
    record.curve_type = curve_type;
    record.length = length > 0.0 ? length : 0.0;  // negative lengths (and -0) become 0
    record.edge_sounds = edge_sounds;
    record.edge_sets = edge_sets;
    static_cast<slider*>(map.sliders.data)[counts.sliders] = record;

    fields.end_time = 0.0;
    fields.hit_sample = hit_sample;
    fields.slider_index = static_cast<int32_t>(counts.sliders);
    ++counts.sliders;
    return true;
}

}  // namespace

hit_sample_result read_hit_sample(const uint8_t* s, const uint8_t* line_end) {
    if (line_end - s == 8 && is_sample_shape(s)) return {text_between(s, line_end), true};
    const text_ref text = text_between(s, simd::find_byte(s, line_end, ','));
    return {text, check_colon_list(text, 4)};
}

bool check_colon_list(text_ref text, uint32_t limit) {
    const uint8_t* p = text.data;
    const uint8_t* const end = p + text.length;
    if (text.length == 0) return true;
    if (text.length == 3 && is_digit_pair(p)) return true;
    if (text.length >= 8 && is_sample_shape(p)) return true;
    // A field is white space, an optional sign, digits and white space, with
    // a value within +-2147483647: exactly what parse_integer takes.
    uint32_t colons = 0;
    for (;;) {
        int64_t value = 0;
        const uint8_t* q = parse_integer(p, end, &value);
        if (q == p) return false;
        p = q;
        if (p == end) return colons > 0;  // a lone number is no list
        if (*p != ':') return false;
        ++p;
        if (++colons == limit) return true;  // the rest, typically a file name, is not examined
    }
}

bool check_edge_sets(text_ref text, int64_t repeats) {
    const uint8_t* p = text.data;
    const uint8_t* const end = p + text.length;
    if (text.length == 0) return true;
    if (text.length == 7 && is_digit_pair(p) && p[3] == '|' && is_digit_pair(p + 4)) return true;
    const int64_t last_entry = repeats < 1 ? 1 : repeats;
    for (int64_t entry = 0;; ++entry) {
        const uint8_t* next;
        if (end - p >= 3 && is_digit_pair(p) && (end - p == 3 || p[3] == '|')) {
            if (end - p == 3) return true;
            next = p + 4;
        } else {
            const uint8_t* bar = simd::find_byte(p, end, '|');
            if (!check_colon_list(text_between(p, bar), 4)) return false;
            if (bar == end) return true;
            next = bar + 1;
        }
        if (entry == last_entry) return true;
        p = next;
    }
}

const uint8_t* parse_bounded_double(const uint8_t* begin, const uint8_t* end, double& value, double bound) {
    const uint8_t* p = skip_ascii_whitespace(begin, end);
    const uint8_t* q = parse_double(p, end, &value);
    if (q == p || !(std::fabs(value) <= bound)) return begin;  // NaN fails the comparison
    return skip_ascii_whitespace(q, end);
}

hold_end read_hold_end(const uint8_t* rest, const uint8_t* line_end, double time) {
    const hold_end failed{0.0, no_text, false};
    if (rest == line_end || (line_end - rest == 1 && *rest == ',')) return {time, no_text, true};
    if (*rest != ',') return failed;
    const uint8_t* p = rest + 1;
    double end_time = 0.0;
    const uint8_t* q;
    const uint32_t n = leading_digits(p, line_end, 8);
    if (n >= 1 && n <= 8 && (p + n == line_end || p[n] == ':' || p[n] == ',')) {
        end_time = static_cast<double>(digits_value(p, n));
        q = p + n;
    } else {
        q = parse_bounded_double(p, line_end, end_time, max_end_time);
        if (q == p) return failed;
    }
    if (q == line_end || *q == ',') return {end_time, no_text, true};
    if (*q != ':') return failed;
    const hit_sample_result sample = read_hit_sample(q + 1, line_end);
    if (!sample.ok) return failed;
    return {end_time, sample.text, true};
}

bool read_slider(beatmap& map, hit_object_counters& counts, const uint8_t* pos, const uint8_t* line_end,
                 const delimiter_vectors& delimiters, extended_fields& fields) {
    if (pos >= line_end) return false;
    if (!is_curve_letter(*pos)) return false;
    const uint64_t first_point = counts.control_points;
    const uint64_t first_segment = counts.slider_segments;
    if (read_slider_path(map, counts, pos, line_end, delimiters, fields, first_point, first_segment)) return true;
    // Points and segments already written stay in the arrays but are no
    // longer counted; the next slider overwrites them.
    counts.control_points = first_point;
    counts.slider_segments = first_segment;
    return false;
}

bool read_extended_fields(beatmap& map, hit_object_counters& counts, uint32_t type, double time,
                          const uint8_t* rest, const uint8_t* line_end, const delimiter_vectors& delimiters,
                          extended_fields& fields) {
    if (type & 1u) return read_circle(rest, line_end, fields);
    if (type & 2u) {
        if (rest == line_end || *rest != ',') return false;
        return read_slider(map, counts, rest + 1, line_end, delimiters, fields);
    }
    if (type & 8u) return read_spinner(rest, line_end, fields);
    if (type & 128u) {
        const hold_end hold = read_hold_end(rest, line_end, time);
        if (!hold.ok) return false;
        fields.end_time = hold.end_time;
        fields.hit_sample = hold.hit_sample;
        return true;
    }
    return false;
}

}  // namespace quarn
