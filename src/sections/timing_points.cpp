// "[TimingPoints]": one timing_point per accepted line.
//
// Line rules, in order: the fast path first; an empty line (a lone CR or LF)
// is passed over byte by byte; a header line ends the section; white-space
// lines and "//" comments are skipped without counting; every other line goes
// to parse_timing_line, and a line it rejects is counted. The count of
// rejected lines is added to invalid_line_count once, when the section ends.
//
// General reader. White space is ASCII white space (bytes 9 to 13 and 32).
//   time          decimal, |value| <= 2147483647 (NaN and infinities fail)
//   beat_length   decimal, |value| <= 2147483647, or "nan" in any letter case
//   fields 3..8   present while the line goes on; each must be non-empty and
//                 opens with the "," that ends the field before it
//   meter         integer >= 1, or a field that begins with "0" read leniently
//   uninherited   true when the field's first byte is "1"
//   the others    integers in [-2147483647, 2147483647]
// A NaN beat length is only allowed on an inherited point; sample_set must be
// 0 to 3. time_offset is added to time as a double.
//
// Fast path. Typical lines are eight short numeric fields such as
// "1234,333.333333333333,4,2,1,60,1,0". Three 64-bit masks over the 64 bytes
// at the line start (line breaks, commas, non-digits) decide the shape with
// bit scans and separator-pair lookups; the digits are then combined eight or
// four at a time inside one integer word. Every line the fast path declines
// goes through the general rules, and every line it takes gets the record
// parse_timing_line would give.
#include "sections/timing_points.h"

#include <bit>
#include <cmath>

#include "engine/section_parsers.h"
#include "simd/bits.h"
#include "simd/vec128.h"
#include "text/chars.h"
#include "text/decimals.h"
#include "text/fast_float_adapter.h"
#include "text/integers.h"
#include "text/separator_pairs.h"

namespace quarn {

namespace {

// Both paths take numbers of magnitude up to 2^31 - 1 for time and beat_length.
constexpr double max_abs_value = 2147483647.0;

// The beat length of an inherited point may be "nan": stored as the positive
// quiet NaN, whatever sign the text had.
constexpr double positive_quiet_nan = std::bit_cast<double>(uint64_t{0x7FF8000000000000});

// The fast path loads the 64 bytes at a line start, and a line start lies
// before the end: at most 63 bytes past the last input byte. Its digit words
// (8 bytes from a digit inside the line) reach at most 7 bytes past it.
constexpr int fast_path_read_ahead = 63;
static_assert(fast_path_read_ahead <= QUARN_PADDING);
// The comma search of lines longer than 64 bytes loads 32-byte blocks that
// start inside the line: at most 31 bytes past the end.
constexpr int comma_search_read_ahead = 31;
static_assert(comma_search_read_ahead <= QUARN_PADDING);

// The value of the n digits at p (1 <= n <= 8), combined inside one word.
inline uint64_t digits8(const uint8_t* p, uint32_t n) { return digit_words::digits_value(load_le64(p), n); }

// The value of the n digits at p (1 <= n <= 4). Little-endian, the first digit
// is the lowest byte; shifting left by 8 * (4 - n) drops the bytes after the
// run and leaves zeros in front of it. Two multiply-shift steps then merge
// neighbouring digits into pairs and the pairs into the value:
//   * 0xA01 (10 << 8 | 1)            byte k   = 10 * d[k] + d[k+1]
//   * 0x640001 (100 << 16 | 1)       16-bit k = 100 * pair[k] + pair[k+1]
inline int32_t digits4(const uint8_t* p, uint32_t n) {
    if (n == 1) return p[0] - '0';
    uint32_t w = (load_le32(p) & 0x0F0F0F0Fu) << (8 * (4 - n));
    w = (w * 0xA01) >> 8;
    w = ((w & 0x00FF00FFu) * 0x640001) >> 16;
    return static_cast<int32_t>(w);
}

// The fast path's longest line: 8 + 20 + 6 * 4 bytes of fields and seven
// commas. Every separator then lies at or before byte 59, so the mask shifts
// below stay under 64. Its small fields (3 to 8) of 1 to 4 bytes are read two
// at a time from the comma mask (separator_pairs.h).
constexpr uint64_t max_fast_line_length = 59;
static_assert(max_fast_line_length + 1 < 64, "a lookup after a pair that ends at the line end shifts by length + 1");
constexpr uint32_t max_small_field_bytes = 4;
constexpr uint32_t small_field_pair_bits = 2 * (max_small_field_bytes + 1);
constexpr uint32_t small_field_pair_entries = 1u << small_field_pair_bits;
constexpr auto small_field_pairs =
    build_separator_pairs<small_field_pair_bits>(max_small_field_bytes, max_small_field_bytes);
static_assert(small_field_pairs[0b100'0010] == (1 | 6 << 4), "'4,1000,'");

inline bool within_bound(double v) { return std::fabs(v) <= max_abs_value; }  // false for NaN

// The next "," at or after `from` in the line, or line_end. Lines of up to 64
// bytes take it from their comma mask; longer lines search 32 bytes at a time.
inline const uint8_t* next_comma(const uint8_t* line, const uint8_t* line_end, const uint8_t* from,
                                 uint64_t commas) {
    if (line_end - line <= 64) {
        const uint64_t ahead = commas & ~bits::low_bits(static_cast<uint32_t>(from - line));
        return ahead != 0 ? line + bits::lowest(ahead) : line_end;
    }
    const simd::u8x16 comma = simd::splat(',');
    for (const uint8_t* block = from; block < line_end; block += 32) {
        const uint32_t hits = simd::match_mask32(block, comma);
        if (hits != 0) {
            const uint8_t* hit = block + bits::lowest(hits);
            return hit < line_end ? hit : line_end;
        }
    }
    return line_end;
}

// An integer field [first, last): white space, one optional sign, digits,
// white space, nothing else; the value in [-2147483647, 2147483647].
inline bool read_integer_field(const uint8_t* first, const uint8_t* last, int32_t* out) {
    int64_t value = 0;
    if (parse_integer(first, last, &value) != last) return false;  // a failure returns first, never last
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

timing_line_block classify_timing_line(const uint8_t* pos, const uint8_t* end) {
    // Bit i of each mask stands for byte i of the 64 bytes at pos; each of the
    // four 16-byte vectors supplies 16 bits.
    const simd::u8x16 comma = simd::splat(',');
    uint64_t breaks = 0, commas = 0, non_digits = 0;
    for (int i = 0; i < 4; ++i) {
        const simd::u8x16 bytes = simd::load(pos + 16 * i);
        const int shift = 16 * i;
        breaks |= static_cast<uint64_t>(simd::bitmask16(simd::line_break_lanes(bytes))) << shift;
        commas |= static_cast<uint64_t>(simd::bitmask16(simd::eq(bytes, comma))) << shift;
        non_digits |= static_cast<uint64_t>(simd::bitmask16(simd::non_digit_lanes(bytes))) << shift;
    }
    // A break at or past the end is never taken.
    const auto available = static_cast<uint64_t>(end - pos);
    if (available < 64) breaks &= bits::low_bits(static_cast<uint32_t>(available));

    const uint8_t* line_end;
    if (breaks != 0) line_end = pos + bits::lowest(breaks);
    else if (available <= 64) line_end = end;
    else line_end = scan_line(pos + 64, end).end;  // a long line: go on in 32-byte steps

    const auto length = static_cast<uint64_t>(line_end - pos);
    const uint64_t in_line = bits::low_bits(static_cast<uint32_t>(length < 64 ? length : 64));
    const uint8_t* next = line_end == end ? end : after_break(line_end, end);
    return {{pos, line_end, next}, commas & in_line, non_digits & in_line};
}

timing_line_result fast_timing_line(const timing_line_block& block, int32_t time_offset) {
    constexpr timing_line_result declined{{}, false};
    const uint8_t* const p = block.line.begin;
    // 15 to 59 bytes in eight fields.
    const auto line_length = static_cast<uint64_t>(block.line.end - p);
    if (line_length < 15 || line_length > max_fast_line_length) return declined;
    const auto length = static_cast<uint32_t>(line_length);
    // Field 1 is 1 to 8 bytes, closed by the first comma; field 2 runs to the
    // second.
    uint64_t m = block.commas;
    if (m == 0) return declined;
    const uint32_t comma0 = bits::lowest(m);
    m = bits::clear_lowest(m);
    if (m == 0 || comma0 < 1 || comma0 > 8) return declined;
    const uint32_t comma1 = bits::lowest(m);
    // Fields 3 to 8 are 1 to 4 bytes each: three separator-pair lookups, two
    // fields each, over the commas with the line end as the last separator.
    // Field 8 must end at the line end, so the line has exactly seven commas.
    // Every separator found lies at or before the line end, so a pair that
    // ends there leaves a shift of at most 60.
    const uint64_t separators = block.commas | (uint64_t{1} << length);
    uint32_t start[6], size[6];
    uint32_t before = comma1;  // the separator before the next pair of fields
    for (int k = 0; k < 6; k += 2) {
        const uint32_t pair = small_field_pairs[(separators >> (before + 1)) & (small_field_pair_entries - 1)];
        if (pair == 0) return declined;
        const uint32_t first_end = before + 1 + (pair & 15), second_end = before + 1 + (pair >> 4);
        start[k] = before + 1;
        size[k] = first_end - start[k];
        start[k + 1] = first_end + 1;
        size[k + 1] = second_end - start[k + 1];
        before = second_end;
    }
    if (before != length) return declined;

    // Besides the commas, the only non-digits allowed are a "-" at the start of
    // field 2 and one "." after its integer digits.
    const uint32_t field2 = comma0 + 1, field2_end = comma1;
    uint64_t stray = block.non_digits & ~block.commas;
    if ((stray & ~(bits::low_bits(field2_end) & ~bits::low_bits(field2))) != 0) return declined;
    const bool negative = p[field2] == '-';
    if (negative) stray = bits::clear_lowest(stray);  // the "-" is the lowest stray byte
    const uint32_t int_start = field2 + (negative ? 1 : 0);
    uint32_t int_digits = field2_end - int_start, frac_digits = 0, point = field2_end;
    if (stray != 0) {
        point = bits::lowest(stray);
        if (bits::clear_lowest(stray) != 0 || p[point] != '.') return declined;
        int_digits = point - int_start;
        frac_digits = field2_end - point - 1;
    }
    if (int_digits < 1 || int_digits > 8 || frac_digits > 13 || int_digits + frac_digits > 18) return declined;

    timing_line_result r{{}, true};
    timing_point& tp = r.point;
    tp.sample_set = digits4(p + start[1], size[1]);
    if (tp.sample_set > 3) return declined;  // the general reader rejects it and counts the line

    // beat_length: the digits as one integer m over 10^f. Up to 2^53, m and
    // 10^f (f <= 13) are exact doubles and one division rounds correctly; a
    // longer mantissa goes to fast_float, which must end at the closing comma.
    uint64_t mantissa = digits8(p + int_start, int_digits);
    double magnitude = static_cast<double>(mantissa);
    tp.beat_length = negative ? -magnitude : magnitude;
    if (frac_digits != 0) {
        const uint32_t head = frac_digits < 8 ? frac_digits : 8;
        mantissa = mantissa * integer_powers_of_ten[head] + digits8(p + point + 1, head);
        if (frac_digits > 8)
            mantissa = mantissa * integer_powers_of_ten[frac_digits - 8] +
                       digits8(p + point + 9, frac_digits - 8);
        if (mantissa <= exact_double_integer_limit) {
            magnitude = static_cast<double>(mantissa) / exact_powers_of_ten[frac_digits];
            tp.beat_length = negative ? -magnitude : magnitude;
        } else if (convert_decimal(p + field2, p + field2_end, &tp.beat_length) != p + field2_end) {
            return declined;  // the field's text, sign included, must convert up to the comma
        }
    }

    tp.time = static_cast<double>(digits8(p, comma0)) + static_cast<double>(time_offset);
    tp.meter = digits4(p + start[0], size[0]);  // "0" gives 0, as the lenient general rule does
    tp.sample_index = digits4(p + start[2], size[2]);
    tp.volume = digits4(p + start[3], size[3]);
    tp.uninherited = p[start[4]] == '1';
    tp.effects = digits4(p + start[5], size[5]);
    return r;
}

const uint8_t* read_beat_length(const uint8_t* first, const uint8_t* last, double* value) {
    const uint8_t* const number = skip_ascii_whitespace(first, last);
    const uint8_t* p = number;
    if (p < last && (*p == '+' || *p == '-')) ++p;
    if (last - p >= 3 && (p[0] | 0x20) == 'n' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'n') {
        *value = positive_quiet_nan;
        return skip_ascii_whitespace(p + 3, last);
    }
    double v = 0.0;
    const uint8_t* after = parse_double(number, last, &v);
    if (after == number || !within_bound(v)) return first;
    *value = v;
    return skip_ascii_whitespace(after, last);
}

void read_lenient_meter(const uint8_t* first, const uint8_t* last, int32_t* meter) {
    const digit_run run = read_digit_run(first, last);
    const bool fits = !run.overflow && run.magnitude < (uint64_t{1} << 31);
    *meter = fits && skip_ascii_whitespace(run.end, last) == last ? static_cast<int32_t>(run.magnitude) : 4;
}

timing_line_result parse_timing_line(const uint8_t* line, const uint8_t* line_end, uint64_t commas,
                                     int32_t time_offset) {
    constexpr timing_line_result rejected{{}, false};
    const uint8_t* pos = skip_ascii_whitespace(line, line_end);
    double time = 0.0;
    const uint8_t* after = parse_double(pos, line_end, &time);
    if (after == pos || !within_bound(time)) return rejected;
    pos = skip_ascii_whitespace(after, line_end);
    if (pos == line_end || *pos != ',') return rejected;  // a time alone is no timing point
    ++pos;

    double beat_length = 0.0;
    after = read_beat_length(pos, line_end, &beat_length);
    if (after == pos) return rejected;
    pos = after;

    timing_line_result r{{}, true};
    timing_point& tp = r.point;
    tp.meter = 4;
    tp.sample_set = 0;
    tp.sample_index = 0;
    tp.volume = 100;
    tp.uninherited = true;
    tp.effects = 0;

    // Fields 3 to 8, while the line goes on. Each opens with the "," that ends
    // the field before it, so text left after the beat length rejects the line.
    for (int field = 3; field <= 8 && pos < line_end; ++field) {
        if (*pos != ',') return rejected;
        const uint8_t* first = pos + 1;
        const uint8_t* last = next_comma(line, line_end, first, commas);
        if (first == last) return rejected;
        bool ok = true;
        switch (field) {
            case 3:
                if (*first == '0') read_lenient_meter(first, last, &tp.meter);
                else ok = read_integer_field(first, last, &tp.meter) && tp.meter >= 1;
                break;
            case 4: ok = read_integer_field(first, last, &tp.sample_set); break;
            case 5: ok = read_integer_field(first, last, &tp.sample_index); break;
            case 6: ok = read_integer_field(first, last, &tp.volume); break;
            case 7: tp.uninherited = *first == '1'; break;
            default: ok = read_integer_field(first, last, &tp.effects); break;
        }
        if (!ok) return rejected;
        pos = last;
    }

    if (tp.uninherited && std::isnan(beat_length)) return rejected;
    if (tp.sample_set < 0 || tp.sample_set > 3) return rejected;
    tp.time = time + static_cast<double>(time_offset);
    tp.beat_length = beat_length;
    return r;
}

const uint8_t* parse_timing_points(beatmap& map, uint64_t& timing_point_count, const uint8_t* start,
                                   const uint8_t* end, int32_t time_offset) {
    auto* const points = static_cast<timing_point*>(map.timing_points.data);
    const uint64_t capacity = map.timing_points.count;  // the count word holds the capacity until parse ends
    uint32_t rejected = 0;                              // wraps like the counter it is added to
    // A line accepted when the array is already full is rejected and counted:
    // nothing is written at or past the capacity.
    const auto store = [&](const timing_point& point) {
        if (timing_point_count < capacity) points[timing_point_count++] = point;
        else ++rejected;
    };

    const uint8_t* pos = start;
    while (pos < end) {
        const timing_line_block block = classify_timing_line(pos, end);
        const line_span& line = block.line;
        if (const timing_line_result fast = fast_timing_line(block, time_offset); fast.accepted) {
            store(fast.point);
            pos = line.next;
            continue;
        }
        if (*pos == '\r' || *pos == '\n') {  // an empty line
            ++pos;
            continue;
        }
        if (is_section_header(line.begin, static_cast<size_t>(line.end - line.begin))) {
            map.invalid_line_count += rejected;
            return pos;
        }
        const uint8_t* content = skip_ascii_whitespace(line.begin, line.end);
        if (content != line.end && !is_comment(content, line.end)) {
            const timing_line_result general = parse_timing_line(line.begin, line.end, block.commas, time_offset);
            if (general.accepted) store(general.point);
            else ++rejected;
        }
        pos = line.next;
    }
    map.invalid_line_count += rejected;
    return end;
}

}  // namespace quarn
