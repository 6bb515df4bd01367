// parse(): byte-order mark, preamble and format version, the section walk and
// the final rules.
#include "engine/parse.h"

#include <cmath>
#include <cstring>

#include "engine/lines.h"
#include "engine/section_parsers.h"

namespace quarn {

namespace {

// The version line's magic; the format version follows the 'v'.
constexpr char version_magic[] = "osu file format v";
// sizeof counts the closing NUL, so one is taken off; the assert holds it to the 17 visible bytes.
constexpr size_t version_magic_length = sizeof(version_magic) - 1;
static_assert(version_magic_length == 17);

}  // namespace

bool read_format_version(const uint8_t* line, size_t length, int32_t& version) {
    // A line shorter than the magic cannot contain it, so the search is never started.
    if (length < version_magic_length) return false;
    // Only the first occurrence counts; the search needs every byte of the
    // magic inside the line.
    const uint8_t* const last = line + length;
    const uint8_t* at = nullptr;
    for (const uint8_t* p = line; p + version_magic_length <= last; ++p) {
        // memchr jumps to the next 'o'; after a failed compare the loop's ++p steps past that 'o',
        // so each 'o' is compared once.
        p = static_cast<const uint8_t*>(std::memchr(p, 'o', static_cast<size_t>(last - p)));
        if (p == nullptr || p + version_magic_length > last) break;
        if (std::memcmp(p, version_magic, version_magic_length) == 0) {
            at = p;
            break;
        }
    }
    if (at == nullptr) return false;
    const uint8_t* p = at + version_magic_length;
    bool negative = false;
    // At most one sign is taken: "v-3" reads as negative 3, while "v+" followed by no digit fails
    // below.
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == last || !is_digit(*p)) return false;
    uint64_t magnitude = 0;
    for (; p < last && is_digit(*p); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // magnitude * 10 + digit exceeds UINT64_MAX exactly when magnitude is above (UINT64_MAX -
        // digit) / 10, so the test comes before the multiply.
        if (magnitude > (UINT64_MAX - digit) / 10) {
            magnitude = UINT64_MAX;  // saturate; the remaining digits are passed over
            while (p < last && is_digit(*p)) ++p;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // 2147483648 is the size of INT32_MIN, so "-2147483648" converts exactly through int64 and
    // "-2147483649" clamps to INT32_MIN; positives clamp above 2147483647.
    if (negative)
        version = magnitude > 2147483648ull ? INT32_MIN : static_cast<int32_t>(0 - static_cast<int64_t>(magnitude));
    else
        version = magnitude > 2147483647ull ? INT32_MAX : static_cast<int32_t>(magnitude);
    return true;
}

const uint8_t* read_preamble(const uint8_t* pos, const uint8_t* end, beatmap& map) {
    while (pos < end) {
        if (*pos == '\r' || *pos == '\n') {
            ++pos;
            continue;
        }
        const line_span line = scan_line(pos, end);
        const size_t length = static_cast<size_t>(line.end - line.begin);
        if (is_section_header(line.begin, length)) return pos;
        // Only a line that starts with a space or control byte is trimmed; any other first byte
        // already begins its content.
        const uint8_t* content = *line.begin <= 0x20 ? skip_ascii_whitespace(line.begin, line.end) : line.begin;
        if (content != line.end && !is_comment(content, line.end)) {
            int32_t version;
            // The whole line is searched, so text may come before the magic; a later version line
            // overwrites an earlier one, and a failed read keeps the old value.
            if (read_format_version(line.begin, length, version)) map.format_version = version;
        }
        pos = line.next;
    }
    return end;
}

namespace {

double clamp_circle_size(double value, int32_t mode) {
    // Mode 3 is held to 1..18 and any other mode to 0..10: 20 in mode 3 becomes 18, -1 in mode 0
    // becomes 0.
    const double low = mode == 3 ? 1.0 : 0.0;
    const double high = mode == 3 ? 18.0 : 10.0;
    if (value > high) return high;
    if (value < low) return low;
    return value;  // NaN fails both comparisons and stays NaN
}

void finalise(beatmap& map, const parse_state& state) {
    map.approach_rate = state.approach_rate.present ? state.approach_rate.value : map.overall_difficulty;
    map.circle_size = clamp_circle_size(map.circle_size, map.mode);

    uint64_t presets = state.velocity_presets_count;
    // The three defaults are written only when the editor section was asked for, set no presets,
    // and the array has room for three.
    if ((state.flags & QUARN_PARSE_EDITOR) && !state.velocity_presets_seen && map.velocity_presets.count >= 3) {
        auto* values = static_cast<double*>(map.velocity_presets.data);
        values[0] = 0.75;
        values[1] = 1.0;
        values[2] = 1.5;
        presets = 3;
    }
    map.velocity_presets.count = presets;

    // Each array's count held its capacity during the parse, as the appenders check against it;
    // here it becomes the number written.
    map.breaks.count = state.break_count;
    map.combo_colours.count = state.combo_colour_count;
    map.timing_points.count = state.timing_point_count;
    map.hit_objects.count = state.hit_counts.hit_objects;
    map.sliders.count = state.hit_counts.sliders;
    map.slider_segments.count = state.hit_counts.slider_segments;
    map.control_points.count = state.hit_counts.control_points;
}

}  // namespace

void parse(const uint8_t* data, uint64_t length, beatmap* out, uint32_t flags) noexcept {
    beatmap& map = *out;
    parse_state state;
    state.flags = flags;
    // Only bits within QUARN_PARSE_ALL become pending, so other flag bits never hold off the early
    // stop.
    state.pending_sections = flags & QUARN_PARSE_ALL;
    state.editor = {&state.velocity_presets_seen, &map, &state.velocity_presets_count};
    state.delimiters = make_delimiter_vectors();

    // Empty input skips straight to finalise, which still sets the approach rate, clamps
    // circle_size and writes every count.
    if (length != 0) {
        const uint8_t* pos = data;
        const uint8_t* const end = data + length;
        // A UTF-8 byte-order mark is skipped and is never part of the first line.
        if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) pos += 3;
        const uint8_t* header = read_preamble(pos, end, map);
        // The offset depends on the version the preamble left, so the preamble has to be read
        // before any section.
        state.time_offset = map.format_version < 5 ? 24 : 0;
        // read_preamble returns end when no header line exists; then no section is walked.
        if (header != end) dispatch_sections(header, end, map, state);
    }
    finalise(map, state);
}

}  // namespace quarn
