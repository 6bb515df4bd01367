/*
 * Runs the parser on one input several times under a fixed memory layout and fails the test when
 * the outcome changes. map_between_guard_pages copies the input between two inaccessible pages,
 * either with its padding ending at the trailing guard page or with the input starting right after
 * the leading one; guarded_region and guarded_bytes own such mappings. run_once binds
 * canary-guarded output arrays into a copy of the caller's record, calls quarn::parse, copies the
 * stored elements out and rewrites input pointers as offsets, so that first_difference can compare
 * runs made at different placements. parse_guarded makes one zero-padded reference run, three runs
 * with other padding contents, and one run at the other placement.
 */
#include "harness/guarded_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/parse.h"

namespace quarn::test {

namespace {

// Readable bytes the parser may load past the input's last byte; every padding size and fill in
// this file uses exactly this many.
constexpr size_t padding = QUARN_PADDING;
// Pattern written into the spare elements after each output array; a changed byte there means the
// parser wrote past the capacity it was given.
constexpr uint8_t canary_byte = 0xA5;
// Two spare elements per array, so a write of up to two elements past the capacity lands in bytes
// that canaries_intact checks.
constexpr size_t canary_elements = 2;

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Result of map_between_guard_pages: base and size are what munmap needs, data is where the
// caller's bytes begin.
struct guarded_mapping {
    uint8_t* base;  // the mapping, leading guard page included
    size_t size;
    uint8_t* data;  // where the input was copied
};

// Copies `input` between inaccessible pages. With end_aligned the 64 padding
// bytes end exactly at the trailing guard page; otherwise the input starts
// exactly after the leading guard page.
guarded_mapping map_between_guard_pages(std::string_view input, bool end_aligned) {
    const size_t page = page_size();
    // Rounds input plus padding up to whole pages. With 4096-byte pages, 64 padding bytes and a
    // 100-byte input: (100 + 64 + 4095) / 4096 * 4096 = 4096, so the body is one page.
    const size_t body = (input.size() + padding + page - 1) / page * page;
    // One guard page before the body and one after it.
    const size_t size = body + 2 * page;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping throws, so no region is ever built around MAP_FAILED.
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* base = static_cast<uint8_t*>(mapped);
    // The first page becomes inaccessible, so a read before a start-aligned input faults at once.
    mprotect(base, page, PROT_NONE);
    // The page after the body becomes inaccessible, so a read past an end-aligned input's padding
    // faults.
    mprotect(base + page + body, page, PROT_NONE);
    // End-aligned, with the numbers above, the input starts at base + 4096 + 4096 - 64 - 100 =
    // base + 8028 and the padding's last byte sits right before the trailing guard page.
    // Start-aligned, the input begins at the first byte after the leading guard page and the
    // padding is followed by the rest of the body.
    uint8_t* data = end_aligned ? base + page + body - padding - input.size() : base + page;
    // Runs before the copy, so only bytes outside the input keep 0xEE; callers write the padding
    // afterwards.
    std::memset(base + page, 0xEE, body);  // bytes beyond the padding, when any, are hostile too
    // The copy is skipped for an empty input, whose data() may be null; the region then holds only
    // 0xEE bytes.
    if (!input.empty()) std::memcpy(data, input.data(), input.size());
    return {base, size, data};
}

// An input placed between inaccessible pages (see map_between_guard_pages).
class guarded_region {
public:
    // Takes the mapping into members; the destructor unmaps it, and copying is deleted so that no
    // two objects unmap the same pages.
    guarded_region(std::string_view input, bool end_aligned) {
        const guarded_mapping m = map_between_guard_pages(input, end_aligned);
        base_ = m.base;
        size_ = m.size;
        data_ = m.data;
        length_ = input.size();
    }
    ~guarded_region() { munmap(base_, size_); }
    guarded_region(const guarded_region&) = delete;
    guarded_region& operator=(const guarded_region&) = delete;

    uint8_t* data() const { return data_; }
    uint64_t length() const { return length_; }
    // The padding starts right after the input's last byte, at either placement.
    uint8_t* padding_bytes() const { return data_ + length_; }

private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    uint8_t* data_ = nullptr;
    uint64_t length_ = 0;
};

}  // namespace

// Always end-aligned: a read one byte past the padding touches the trailing guard page.
guarded_bytes::guarded_bytes(std::string_view bytes, uint8_t fill) {
    const guarded_mapping m = map_between_guard_pages(bytes, true);
    base_ = m.base;
    mapped_ = m.size;
    data_ = m.data;
    length_ = bytes.size();
    fill_padding(fill);
}

guarded_bytes::~guarded_bytes() { munmap(base_, mapped_); }

// Overwrites only the padding bytes after the input, so a reader can be run again on the same
// placement with other padding contents.
void guarded_bytes::fill_padding(uint8_t fill) { std::memset(data_ + length_, fill, padding); }

namespace {

// Output storage for one record array: capacity elements the parser may fill, then canary_elements
// spare elements of canary bytes. bind hands the storage to the parser, canaries_intact checks the
// spare bytes, and take copies the filled prefix out as typed elements.
template <typename T>
struct guarded_array {
    std::vector<uint8_t> bytes;
    uint64_t capacity;

    // Example: capacity 3 of an 8-byte T gives (3 + 2) * 8 = 40 bytes, all 0xA5 at first; bytes 24
    // to 39 are the canaries.
    explicit guarded_array(uint64_t cap) : bytes((cap + canary_elements) * sizeof(T), canary_byte), capacity(cap) {}
    // The parser is told only the capacity; the spare elements lie outside what it may write.
    out_array bind() { return {bytes.data(), capacity}; }
    bool canaries_intact() const {
        // Checks only the bytes past the capacity; the first capacity elements may hold anything.
        for (size_t i = capacity * sizeof(T); i < bytes.size(); ++i)
            if (bytes[i] != canary_byte) return false;
        return true;
    }
    // count must not exceed the capacity; run_once passes 0 in place of any count above it.
    std::vector<T> take(uint64_t count) const {
        std::vector<T> out(count);
        if (count) std::memcpy(out.data(), bytes.data(), count * sizeof(T));
        return out;
    }
};

// Turns a pointer into the input into its offset plus one, kept in the pointer field, so that
// records from both placements compare equal. The end is inclusive: an empty reference right after
// the last byte of a 10-byte input becomes 11. Pointers outside the input, null and defaults from
// the initial record included, stay unchanged; parse_result::text reverses the mapping.
void rebase(text_ref& ref, const uint8_t* base, uint64_t length) {
    if (ref.data >= base && ref.data <= base + length)
        ref.data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(ref.data - base) + 1);
}

// One parse of the region: every output array gets fresh canary-guarded storage sized by caps, the
// parse runs on a copy of initial, and results are copied out before that storage goes out of
// scope.
parse_result run_once(const guarded_region& region, uint32_t flags, const beatmap& initial, const capacities& caps) {
    guarded_array<break_period> breaks(caps.breaks);
    guarded_array<uint32_t> colours(caps.combo_colours);
    guarded_array<timing_point> timing(caps.timing_points);
    guarded_array<hit_object> hits(caps.hit_objects);
    guarded_array<slider> sliders(caps.sliders);
    guarded_array<slider_segment> segments(caps.slider_segments);
    guarded_array<control_point> points(caps.control_points);
    guarded_array<double> presets(caps.velocity_presets);

    // A copy, so every run starts from the same record, its text defaults and counters included;
    // the bind calls then replace the arrays it carried.
    beatmap map = initial;
    map.breaks = breaks.bind();
    map.combo_colours = colours.bind();
    map.timing_points = timing.bind();
    map.hit_objects = hits.bind();
    map.sliders = sliders.bind();
    map.slider_segments = segments.bind();
    map.control_points = points.bind();
    map.velocity_presets = presets.bind();

    // Only region.length() bytes are passed as input; the padding after them is what parse_guarded
    // varies between calls.
    quarn::parse(region.data(), region.length(), &map, flags);

    // Checked before anything is copied out, so an overrun is reported even when the counts look
    // right.
    EXPECT_TRUE(breaks.canaries_intact() && colours.canaries_intact() && timing.canaries_intact() &&
                hits.canaries_intact() && sliders.canaries_intact() && segments.canaries_intact() &&
                points.canaries_intact() && presets.canaries_intact())
        << "an element was written past an array's capacity";

    parse_result r;
    // A count above the capacity copies nothing, so take stays inside the storage, and the
    // EXPECT_LE checks below report it. With caps.breaks 64 and a count of 65, breaks comes out
    // empty.
    r.breaks = breaks.take(map.breaks.count <= caps.breaks ? map.breaks.count : 0);
    r.combo_colours = colours.take(map.combo_colours.count <= caps.combo_colours ? map.combo_colours.count : 0);
    r.timing_points = timing.take(map.timing_points.count <= caps.timing_points ? map.timing_points.count : 0);
    r.hit_objects = hits.take(map.hit_objects.count <= caps.hit_objects ? map.hit_objects.count : 0);
    r.sliders = sliders.take(map.sliders.count <= caps.sliders ? map.sliders.count : 0);
    r.slider_segments = segments.take(map.slider_segments.count <= caps.slider_segments ? map.slider_segments.count : 0);
    r.control_points = points.take(map.control_points.count <= caps.control_points ? map.control_points.count : 0);
    r.velocity_presets =
        presets.take(map.velocity_presets.count <= caps.velocity_presets ? map.velocity_presets.count : 0);
    EXPECT_LE(map.breaks.count, caps.breaks);
    EXPECT_LE(map.combo_colours.count, caps.combo_colours);
    EXPECT_LE(map.timing_points.count, caps.timing_points);
    EXPECT_LE(map.hit_objects.count, caps.hit_objects);
    EXPECT_LE(map.sliders.count, caps.sliders);
    EXPECT_LE(map.slider_segments.count, caps.slider_segments);
    EXPECT_LE(map.control_points.count, caps.control_points);
    EXPECT_LE(map.velocity_presets.count, caps.velocity_presets);

    // Pointers to storage differ per run; only counts are compared.
    for (out_array* a : {&map.breaks, &map.combo_colours, &map.timing_points, &map.hit_objects, &map.sliders,
                         &map.slider_segments, &map.control_points, &map.velocity_presets})
        a->data = nullptr;
    // The record's own text fields are rebased against this region's input, so both placements
    // yield the same offsets.
    const uint8_t* base = region.data();
    const uint64_t length = region.length();
    for (text_ref* t : {&map.audio_filename, &map.overlay_position, &map.skin_preference, &map.bookmarks, &map.title,
                        &map.title_unicode, &map.artist, &map.artist_unicode, &map.creator, &map.version,
                        &map.source, &map.tags, &map.background_file, &map.video_file})
        rebase(*t, base, length);
    // Among the elements only hit samples and slider edge fields hold text references; the other
    // arrays are copied unchanged.
    for (auto& h : r.hit_objects) rebase(h.hit_sample, base, length);
    for (auto& s : r.sliders) {
        rebase(s.edge_sounds, base, length);
        rebase(s.edge_sets, base, length);
    }
    // Stored after its array pointers were cleared and its text rebased, so it holds nothing tied
    // to this run's storage or placement.
    r.map = map;
    return r;
}

// Compares the object's bytes: 0.0 and -0.0 differ, two NaNs with the same bits agree, and padding
// bytes inside T are compared as well.
template <typename T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// After rebasing both fields hold offsets or outside pointers, so equal values name the same span
// of the input.
bool same_text(const text_ref& a, const text_ref& b) { return a.data == b.data && a.length == b.length; }

}  // namespace

// Undoes rebase: a pointer value of offset + 1 inside the input yields that substring, e.g. data 1
// and length 8 give input.substr(0, 8). Any other value is read as a real pointer, which is how a
// reference that kept a caller's default is shown. input must hold the parsed text, as
// parse_guarded leaves it.
std::string parse_result::text(const text_ref& ref) const {
    if (ref.data == nullptr) return "<null>";
    const uintptr_t offset = reinterpret_cast<uintptr_t>(ref.data) - 1;
    if (offset <= input.size() && ref.length <= input.size() - offset) return input.substr(offset, ref.length);
    return std::string(reinterpret_cast<const char*>(ref.data), ref.length);  // the caller's own default
}

// Zeroes every byte, padding included, so two blank records compare equal bytewise; text
// references are then null with length 0, which text() shows as "<null>".
beatmap blank_beatmap() {
    beatmap m;
    std::memset(&m, 0, sizeof m);
    return m;
}

// Checks fields in a fixed order and returns the first that differs, so a failure names one field.
// Elements are compared only up to the shorter array; different lengths are caught earlier through
// the count fields. An empty string means the records agree.
std::string first_difference(const parse_result& a, const parse_result& b) {
    std::ostringstream out;
#define QUARN_DIFF_FIELD(name)                                              \
    if (!same_bits(a.map.name, b.map.name)) {                               \
        out << "beatmap." #name;                                            \
        return out.str();                                                   \
    }
#define QUARN_DIFF_TEXT(name)                                               \
    if (!same_text(a.map.name, b.map.name)) return "beatmap." #name;
    QUARN_DIFF_FIELD(format_version)
    QUARN_DIFF_TEXT(audio_filename)
    QUARN_DIFF_FIELD(audio_lead_in)
    QUARN_DIFF_FIELD(preview_time)
    QUARN_DIFF_FIELD(countdown)
    QUARN_DIFF_FIELD(sample_set)
    QUARN_DIFF_FIELD(sample_volume)
    QUARN_DIFF_FIELD(stack_leniency)
    QUARN_DIFF_FIELD(mode)
    QUARN_DIFF_FIELD(letterbox_in_breaks)
    QUARN_DIFF_FIELD(widescreen_storyboard)
    QUARN_DIFF_FIELD(epilepsy_warning)
    QUARN_DIFF_FIELD(special_style)
    QUARN_DIFF_FIELD(use_skin_sprites)
    QUARN_DIFF_FIELD(samples_match_playback_rate)
    QUARN_DIFF_FIELD(countdown_offset)
    QUARN_DIFF_TEXT(overlay_position)
    QUARN_DIFF_TEXT(skin_preference)
    QUARN_DIFF_TEXT(bookmarks)
    QUARN_DIFF_FIELD(distance_spacing)
    QUARN_DIFF_FIELD(beat_divisor)
    QUARN_DIFF_FIELD(grid_size)
    QUARN_DIFF_FIELD(timeline_zoom)
    QUARN_DIFF_TEXT(title)
    QUARN_DIFF_TEXT(title_unicode)
    QUARN_DIFF_TEXT(artist)
    QUARN_DIFF_TEXT(artist_unicode)
    QUARN_DIFF_TEXT(creator)
    QUARN_DIFF_TEXT(version)
    QUARN_DIFF_TEXT(source)
    QUARN_DIFF_TEXT(tags)
    QUARN_DIFF_FIELD(beatmap_id)
    QUARN_DIFF_FIELD(beatmap_set_id)
    QUARN_DIFF_FIELD(hp_drain_rate)
    QUARN_DIFF_FIELD(circle_size)
    QUARN_DIFF_FIELD(overall_difficulty)
    QUARN_DIFF_FIELD(approach_rate)
    QUARN_DIFF_FIELD(slider_multiplier)
    QUARN_DIFF_FIELD(slider_tick_rate)
    QUARN_DIFF_TEXT(background_file)
    QUARN_DIFF_TEXT(video_file)
    QUARN_DIFF_FIELD(breaks.count)
    QUARN_DIFF_FIELD(combo_colours.count)
    QUARN_DIFF_FIELD(timing_points.count)
    QUARN_DIFF_FIELD(hit_objects.count)
    QUARN_DIFF_FIELD(sliders.count)
    QUARN_DIFF_FIELD(slider_segments.count)
    QUARN_DIFF_FIELD(control_points.count)
    QUARN_DIFF_FIELD(velocity_presets.count)
    QUARN_DIFF_FIELD(fast_path_count)
    QUARN_DIFF_FIELD(general_path_count)
    QUARN_DIFF_FIELD(invalid_line_count)
    QUARN_DIFF_FIELD(ignored_event_line_count)
#undef QUARN_DIFF_FIELD
#undef QUARN_DIFF_TEXT

    auto element = [&out](const char* array, size_t i, const char* field) {
        // Builds a name such as "hit_objects[3].time"; out is still empty here, because every
        // earlier path that wrote to it returned.
        out << array << "[" << i << "]." << field;
        return out.str();
    };
#define QUARN_DIFF_ELEMENTS(array, ...)                                                          \
    for (size_t i = 0; i < a.array.size() && i < b.array.size(); ++i) {                          \
        const auto& x = a.array[i];                                                              \
        const auto& y = b.array[i];                                                              \
        for (auto [field, same] : std::initializer_list<std::pair<const char*, bool>>{__VA_ARGS__}) \
            if (!same) return element(#array, i, field);                                         \
    }
#define F(name) std::pair<const char*, bool>{#name, same_bits(x.name, y.name)}
#define T(name) std::pair<const char*, bool>{#name, same_text(x.name, y.name)}
    QUARN_DIFF_ELEMENTS(breaks, F(start), F(end))
    for (size_t i = 0; i < a.combo_colours.size() && i < b.combo_colours.size(); ++i)
        if (a.combo_colours[i] != b.combo_colours[i]) return element("combo_colours", i, "value");
    QUARN_DIFF_ELEMENTS(timing_points, F(time), F(beat_length), F(meter), F(sample_set), F(sample_index), F(volume),
                        F(uninherited), F(effects))
    QUARN_DIFF_ELEMENTS(hit_objects, F(x), F(y), F(type), F(hit_sound), F(time), F(end_time), F(slider_index),
                        F(new_combo), F(combo_offset), T(hit_sample))
    QUARN_DIFF_ELEMENTS(sliders, F(first_point), F(point_count), F(first_segment), F(segment_count),
                        F(repeat_count), F(curve_type), F(length), T(edge_sounds), T(edge_sets))
    QUARN_DIFF_ELEMENTS(slider_segments, F(curve_type), F(degree), F(has_degree), F(first_point), F(point_count))
    QUARN_DIFF_ELEMENTS(control_points, F(x), F(y))
    for (size_t i = 0; i < a.velocity_presets.size() && i < b.velocity_presets.size(); ++i)
        if (!same_bits(a.velocity_presets[i], b.velocity_presets[i])) return element("velocity_presets", i, "value");
#undef F
#undef T
#undef QUARN_DIFF_ELEMENTS
    return "";
}

// The reference run has zero padding, and every later run must match it through first_difference.
// Failures are reported with EXPECT, so the reference is returned even after a failed check.
parse_result parse_guarded(std::string_view input, uint32_t flags, const beatmap& initial, const capacities& caps) {
    // Seeded from the input length, so the random fill is the same every time the same input is
    // run.
    std::mt19937 random(static_cast<uint32_t>(input.size() * 2654435761u));
    // A 20-byte pattern of characters the format gives meaning to, repeated over the padding: byte
    // i gets pattern[i % 20], so byte 21 gets ','.
    const std::string delimiter_pattern = "0,1:2|9\r\n[ ]5.e-,:|";

    guarded_region end_aligned(input, true);
    // The mapping filled the body with 0xEE; the padding is zeroed for the reference run.
    std::memset(end_aligned.padding_bytes(), 0, padding);
    parse_result reference = run_once(end_aligned, flags, initial, caps);

    // Variant 0 fills with 0xFF, variant 1 with random bytes, variant 2 with the delimiter
    // pattern.
    for (int variant = 0; variant < 3; ++variant) {
        uint8_t* pad = end_aligned.padding_bytes();
        for (size_t i = 0; i < padding; ++i) {
            if (variant == 0) pad[i] = 0xFF;
            else if (variant == 1) pad[i] = static_cast<uint8_t>(random());
            else pad[i] = static_cast<uint8_t>(delimiter_pattern[i % delimiter_pattern.size()]);
        }
        // Same region, so only the padding bytes differ from the reference run.
        const parse_result other = run_once(end_aligned, flags, initial, caps);
        const std::string diff = first_difference(reference, other);
        EXPECT_EQ(diff, "") << "the record depends on the padding bytes (padding variant " << variant << ")";
    }

    // Start-aligned: a read before the input's first byte faults, and the bytes after the padding
    // hold 0xEE instead of a guard page.
    guarded_region start_aligned(input, false);
    std::memset(start_aligned.padding_bytes(), 0, padding);
    const parse_result other = run_once(start_aligned, flags, initial, caps);
    EXPECT_EQ(first_difference(reference, other), "") << "the record depends on where the input lies";

    // Set last, so the runs above compare records whose input is empty; the caller's text() calls
    // can then resolve rebased references.
    reference.input = std::string(input);
    return reference;
}

}  // namespace quarn::test
