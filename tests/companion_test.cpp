// quarn_engine.hpp: the padded input, the safe capacities and the owning
// result. Results are compared field by field with parse_guarded() over the
// same input, defaults and capacities.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness/guarded_input.h"
#include "quarn_engine.hpp"

namespace fs = std::filesystem;
using quarn::test::first_difference;
using quarn::test::parse_guarded;
using quarn::test::parse_result;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, which is
// why the example-based test asserts the text is not empty before using it.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks the quarn_engine::padding bytes just past size(), which padded_input must keep readable
// and zero. For an empty input that means data()[0] onward. Returns false at the first nonzero
// byte.
bool padding_is_zero(const quarn_engine::padded_input& input) {
    for (size_t i = 0; i < quarn_engine::padding; ++i)
        if (input.data()[input.size() + i] != 0) return false;
    return true;
}

// A scratch directory removed with the test.
struct scratch_dir {
    fs::path path;
    // mkdtemp replaces the trailing six X's in place with a unique suffix and creates the
    // directory, so the name must be a writable std::string rather than a literal.
    scratch_dir() {
        std::string name = (fs::temp_directory_path() / "quarn_companion_XXXXXX").string();
        path = mkdtemp(name.data());
    }
    // remove_all deletes the directory with everything the test put in it, written files and the
    // fifo alike.
    ~scratch_dir() { fs::remove_all(path); }
    // The unnamed ofstream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before its path is returned for reading.
    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return path / name;
    }
};

// Copies each of the eight capacities into the harness's own struct, so parse_guarded bounds its
// arrays exactly as the companion's parse did.
quarn::test::capacities harness_capacities(const quarn_engine::capacities& c) {
    quarn::test::capacities h;
    h.breaks = c.breaks;
    h.combo_colours = c.combo_colours;
    h.timing_points = c.timing_points;
    h.hit_objects = c.hit_objects;
    h.sliders = c.sliders;
    h.slider_segments = c.slider_segments;
    h.control_points = c.control_points;
    h.velocity_presets = c.velocity_presets;
    return h;
}

// The companion's result in the harness's form: arrays copied out, texts
// rebased to offsets into the input (+1, so that 0 stays "null").
parse_result as_harness_result(const quarn_engine::parsed_beatmap& parsed) {
    // Texts are rebased against the input the result owns, because that is the buffer the
    // companion's text_refs point into.
    const uint8_t* base = parsed.input().data();
    const uint64_t length = parsed.input().size();
    // Only pointers inside [base, base + length] are rewritten; the closed upper end keeps an
    // empty text that sits at the very end of the input. An offset of 0 becomes 1, so a text at
    // the first byte stays distinct from an absent one: a title starting at byte 5 is stored as 6.
    auto rebase = [&](text_ref& ref) {
        if (ref.data >= base && ref.data <= base + length)
            ref.data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(ref.data - base) + 1);
    };
    // r.map starts as a full copy of the companion's record, pointers included, which the loops
    // below then clear or rebase.
    parse_result r;
    r.map = parsed.record();
    // Elements are copied out of the result's spans, so the harness result holds the contents
    // itself and no longer depends on the parsed_beatmap's storage.
    r.breaks.assign(parsed.breaks().begin(), parsed.breaks().end());
    r.combo_colours.assign(parsed.combo_colours().begin(), parsed.combo_colours().end());
    r.timing_points.assign(parsed.timing_points().begin(), parsed.timing_points().end());
    r.hit_objects.assign(parsed.hit_objects().begin(), parsed.hit_objects().end());
    r.sliders.assign(parsed.sliders().begin(), parsed.sliders().end());
    r.slider_segments.assign(parsed.slider_segments().begin(), parsed.slider_segments().end());
    r.control_points.assign(parsed.control_points().begin(), parsed.control_points().end());
    r.velocity_presets.assign(parsed.velocity_presets().begin(), parsed.velocity_presets().end());
    // Array pointers in the copied record name the companion's storage, so they are cleared. The
    // counts stay, and the contents travel in the vectors filled above.
    for (out_array* a : {&r.map.breaks, &r.map.combo_colours, &r.map.timing_points, &r.map.hit_objects,
                         &r.map.sliders, &r.map.slider_segments, &r.map.control_points, &r.map.velocity_presets})
        a->data = nullptr;
    // The fourteen text fields of the record are rebased to input offsets, matching the harness
    // form.
    for (text_ref* t : {&r.map.audio_filename, &r.map.overlay_position, &r.map.skin_preference, &r.map.bookmarks,
                        &r.map.title, &r.map.title_unicode, &r.map.artist, &r.map.artist_unicode, &r.map.creator,
                        &r.map.version, &r.map.source, &r.map.tags, &r.map.background_file, &r.map.video_file})
        rebase(*t);
    // Texts stored inside array elements are rebased too: each hit object's sample text and each
    // slider's edge sounds and sets. These are the copies in r, so the parsed result itself is
    // left untouched.
    for (hit_object& h : r.hit_objects) rebase(h.hit_sample);
    for (slider& s : r.sliders) {
        rebase(s.edge_sounds);
        rebase(s.edge_sets);
    }
    // The input bytes are copied into the result alongside the offsets that refer to them.
    r.input = std::string(parsed.input().text());
    return r;
}

// Inputs that fill arrays as densely as the format allows: every line an
// element, long point lists, curve letters on every item, long preset lists.
std::string dense_hit_objects(size_t lines) {
    // Each line is "x,1,time,1,0", with x cycling through 0..511 and time equal to the line index,
    // so element i has time i. Version 14 is not below 5, so times are not shifted;
    // ExplicitCapacitiesBoundTheArrays relies on this.
    std::string s = "osu file format v14\n[HitObjects]\n";
    for (size_t i = 0; i < lines; ++i) {
        s += std::to_string(i % 512);
        s += ",1,";
        s += std::to_string(i);
        s += ",1,0\n";
    }
    return s;
}

// Each slider line is "1,2,time,2,0,B" followed by one "|k:1|letter" per k, with letters cycling
// P, L, C, B, then a closing "|9:9". With letters = 2 this gives B|0:1|P|1:1|L|9:9: each letter's
// junction point closes a segment, giving letters + 1 points and letters + 1 segments, hence 40 *
// 10 for 40 sliders with 9 letters. Version 128 is what enables segments.
std::string segment_sliders(size_t sliders, size_t letters) {
    std::string s = "osu file format v128\r\n[HitObjects]\r\n";
    for (size_t i = 0; i < sliders; ++i) {
        s += "1,2,";
        s += std::to_string(100 * i);
        s += ",2,0,B";
        for (size_t k = 0; k < letters; ++k) {
            s += '|';
            s += std::to_string(k);
            s += ":1|";
            s += "PLCB"[k % 4];
        }
        s += "|9:9,1,50\r\n";
    }
    return s;
}

std::string many_presets(size_t values) {
    std::string s = "[Editor]\nVelocityPresets:";
    for (size_t i = 0; i < values; ++i) {
        if (i != 0) s += ',';
        s += std::to_string(i % 7 + 1);
    }
    return s + "\n";
}

// The header, then n copies of one line, each ended by LF. The line-based bound is therefore n +
// 2: the header, n element lines and the empty text after the last LF.
std::string one_per_line(const char* header, const char* line, size_t n) {
    std::string s = header;
    s += '\n';
    for (size_t i = 0; i < n; ++i) {
        s += line;
        s += '\n';
    }
    return s;
}

}  // namespace

// Covers the empty input, one byte, a size just under 64 and a long run of '|'. Each copy must
// hold the same bytes at a different address and be followed by zeroed padding.
TEST(PaddedInput, CopiesBytesAndAppendsZeroPadding) {
    for (const std::string& text : {std::string(), std::string("a"), std::string(63, 'x'), std::string(1000, '|')}) {
        const quarn_engine::padded_input input(text);
        EXPECT_EQ(input.size(), text.size());
        EXPECT_EQ(input.text(), text);
        EXPECT_NE(static_cast<const void*>(input.data()), static_cast<const void*>(text.data()));
        EXPECT_TRUE(padding_is_zero(input));
    }
    // A default-constructed input is empty yet must still carry readable zero padding.
    EXPECT_EQ(quarn_engine::padded_input().size(), 0u);
    EXPECT_TRUE(padding_is_zero(quarn_engine::padded_input()));
}

TEST(PaddedInput, AdoptsAVectorWithoutCopyingWhenItsCapacityHasRoom) {
    std::vector<uint8_t> roomy = {'a', 'b', 'c'};
    // Reserving size + padding leaves exactly the room the padding needs, so the move can keep the
    // vector's buffer; the address taken before the move must survive.
    roomy.reserve(roomy.size() + quarn_engine::padding);
    const uint8_t* where = roomy.data();
    const quarn_engine::padded_input adopted(std::move(roomy));
    EXPECT_EQ(adopted.data(), where) << "a vector with room for the padding was copied";
    EXPECT_EQ(adopted.text(), "abc");
    EXPECT_TRUE(padding_is_zero(adopted));

    // Without room it grows (and so copies) but still holds the input.
    std::vector<uint8_t> tight(100, '7');
    // shrink_to_fit is only a request, so the checks below are on content and padding, not on
    // whether a copy happened.
    tight.shrink_to_fit();
    const quarn_engine::padded_input grown(std::move(tight));
    EXPECT_EQ(grown.text(), std::string(100, '7'));
    EXPECT_TRUE(padding_is_zero(grown));

    // Elements past the input that the vector already had become padding.
    std::vector<uint8_t> with_garbage(10, 'z');
    // The capacity is far beyond the ten bytes. The size must still be 10, and the bytes after it
    // must read as zero.
    with_garbage.reserve(200);
    const quarn_engine::padded_input zeroed(std::move(with_garbage));
    EXPECT_EQ(zeroed.size(), 10u);
    EXPECT_TRUE(padding_is_zero(zeroed));
}

TEST(PaddedInput, ReadsFilesOfEverySizeAroundTheReadBuffer) {
    scratch_dir dir;
    // A fixed seed keeps the random bytes, zeros among them, the same on every run.
    std::mt19937 rng(11);
    // 65536 is the growth step used when the size is unknown; files of
    // exactly a guessed size must not be grown to find their end.
    for (size_t size : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65535}, size_t{65536}, size_t{65537},
                        size_t{300000}}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        const fs::path path = dir.write(std::to_string(size) + ".bin", bytes);
        const quarn_engine::padded_input input = quarn_engine::padded_input::read_file(path);
        EXPECT_EQ(input.size(), size);
        // Comparing inside EXPECT_TRUE limits a failure message to the size, instead of printing
        // up to 300000 random bytes.
        EXPECT_TRUE(input.text() == bytes) << "size " << size;
        EXPECT_TRUE(padding_is_zero(input)) << "size " << size;
    }
}

TEST(PaddedInput, ReadsAPipeWhoseSizeIsUnknown) {
    scratch_dir dir;
    const fs::path fifo = dir.path / "pipe";
    // A fifo has no size to read in advance, so read_file must read until end of stream. The
    // 200000 bytes written here take several 65536-byte growth steps.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string bytes;
    for (int i = 0; bytes.size() < 200000; ++i) {
        bytes += "line ";
        bytes += std::to_string(i);
        bytes += '\n';
    }
    // Opening a fifo blocks until both ends are open, so the writer runs on its own thread. Its
    // stream closes at the end of the lambda, which gives the reader end of file.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
    const quarn_engine::padded_input input = quarn_engine::padded_input::read_file(fifo);
    // The writer blocks while the pipe is full, so it can only complete as read_file drains it;
    // joining comes after the read.
    writer.join();
    EXPECT_TRUE(input.text() == bytes);
    EXPECT_TRUE(padding_is_zero(input));
}

TEST(PaddedInput, ReportsFilesThatCannotBeRead) {
    scratch_dir dir;
    // Three failures: a missing file, a directory, and a path below a missing directory. Each
    // carries the errc that both overloads must report.
    const struct {
        fs::path path;
        std::errc expected;
    } cases[] = {
        {dir.path / "missing", std::errc::no_such_file_or_directory},
        {dir.path, std::errc::is_a_directory},
        {dir.path / "missing" / "below", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        // The error_code overload reports through `error` and returns an empty input instead of
        // throwing.
        std::error_code error;
        const quarn_engine::padded_input input = quarn_engine::padded_input::read_file(c.path, error);
        EXPECT_EQ(error, std::make_error_code(c.expected)) << c.path;
        EXPECT_EQ(input.size(), 0u);
        // The throwing overload must raise filesystem_error carrying the same code and the path
        // exactly as given.
        try {
            quarn_engine::padded_input::read_file(c.path);
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::make_error_code(c.expected));
            EXPECT_EQ(e.path1(), c.path);
        }
    }
}

TEST(SafeCapacities, CountsLinesPipesAndCommas) {
    // Expected lines are the CR and LF bytes plus one: "\r\r\n\n" has four, so 5. The 1000
    // newlines give 1001 even though they fill three 255-byte blocks and part of a fourth.
    const struct {
        std::string text;
        uint64_t lines, pipes, commas;
    } cases[] = {
        {"", 1, 0, 0},
        {"a", 1, 0, 0},
        {"\n", 2, 0, 0},
        {"a\r\nb", 3, 0, 0},  // CR and LF each count: an upper bound, not the line count
        {"\r\r\n\n", 5, 0, 0},
        {"1,2,3|4:5|6:7,8", 1, 2, 3},
        {std::string(100, '|') + "\n" + std::string(50, ','), 2, 100, 50},
        // Counted in blocks of 255 bytes: full blocks of matches, runs across blocks.
        {std::string(1000, '\n'), 1001, 0, 0},
        {std::string(300, '|') + std::string(300, ',') + "\r", 2, 300, 300},
    };
    // Line-bound arrays get the line count. Slider segments get pipes plus lines, control points
    // the pipes, and velocity presets the commas plus 3. For "1,2,3|4:5|6:7,8" that is 1 line, 2
    // pipes and 3 commas: segments 3, points 2, presets 6.
    for (const auto& c : cases) {
        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        const quarn_engine::capacities all = quarn_engine::safe_capacities(bytes);
        EXPECT_EQ(all.breaks, c.lines) << c.text;
        EXPECT_EQ(all.combo_colours, c.lines);
        EXPECT_EQ(all.timing_points, c.lines);
        EXPECT_EQ(all.hit_objects, c.lines);
        EXPECT_EQ(all.sliders, c.lines);
        EXPECT_EQ(all.slider_segments, c.pipes + c.lines);
        EXPECT_EQ(all.control_points, c.pipes);
        EXPECT_EQ(all.velocity_presets, c.commas + 3);
    }
}

TEST(SafeCapacities, UnrequestedSectionsGetNoStorage) {
    // The text holds a pipe, a comma and a line break, so every array would get a nonzero bound
    // whenever its section is requested.
    const std::string text = "a|b,c\nd";
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const struct {
        uint32_t flags;
        bool events, colours, timing, hits, editor;
    } cases[] = {
        {0, false, false, false, false, false},
        {QUARN_PARSE_EVENTS, true, false, false, false, false},
        {QUARN_PARSE_COLOURS | QUARN_PARSE_UNKNOWN_SECTIONS, false, true, false, false, false},
        {QUARN_PARSE_TIMING_POINTS, false, false, true, false, false},
        {QUARN_PARSE_HIT_OBJECTS, false, false, false, true, false},
        {QUARN_PARSE_EDITOR | QUARN_PARSE_GENERAL | QUARN_PARSE_METADATA | QUARN_PARSE_DIFFICULTY, false, false,
         false, false, true},
        {QUARN_PARSE_ALL, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        // Unknown sections and the general, metadata and difficulty flags add no array storage.
        // Editor alone gives velocity presets.
        const quarn_engine::capacities room = quarn_engine::safe_capacities(bytes, c.flags);
        EXPECT_EQ(room.breaks != 0, c.events) << std::hex << c.flags;
        EXPECT_EQ(room.combo_colours != 0, c.colours) << std::hex << c.flags;
        EXPECT_EQ(room.timing_points != 0, c.timing) << std::hex << c.flags;
        // The four hit-object arrays go together: all nonzero with QUARN_PARSE_HIT_OBJECTS and all
        // zero without it, which the two expectations check from both sides.
        EXPECT_EQ(room.hit_objects != 0 && room.sliders != 0 && room.slider_segments != 0 && room.control_points != 0,
                  c.hits)
            << std::hex << c.flags;
        EXPECT_EQ(room.hit_objects == 0 && room.sliders == 0 && room.slider_segments == 0 && room.control_points == 0,
                  !c.hits);
        EXPECT_EQ(room.velocity_presets != 0, c.editor) << std::hex << c.flags;
    }
}

// The bounds hold where the format packs elements most densely: with safe
// capacities nothing is rejected, and the record is the one parse_guarded
// gives with the same capacities.
TEST(Parse, SafeCapacitiesRejectNothingOnTheDensestInputs) {
    const struct {
        const char* name;
        std::string text;
        // Selects which count of the parse the case checks, through the capacities struct built
        // below.
        uint64_t quarn_engine::capacities::*array;
        uint64_t expected;
    } cases[] = {
        {"hit objects", dense_hit_objects(700), &quarn_engine::capacities::hit_objects, 700},
        {"segments", segment_sliders(40, 9), &quarn_engine::capacities::slider_segments, 40 * 10},
        {"points", segment_sliders(40, 9), &quarn_engine::capacities::control_points, 40 * 10},
        {"presets", many_presets(500), &quarn_engine::capacities::velocity_presets, 500},
        {"one preset", many_presets(1), &quarn_engine::capacities::velocity_presets, 1},
        {"colours", one_per_line("[Colours]", "Combo1: 1,2,3", 300), &quarn_engine::capacities::combo_colours, 300},
        {"timing", one_per_line("[TimingPoints]", "0,500,4,1,0,100,1,0", 300),
         &quarn_engine::capacities::timing_points, 300},
        {"breaks", one_per_line("[Events]", "2,100,200", 300), &quarn_engine::capacities::breaks, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // parse is called with no flags, defaults or capacities given. Zero invalid lines shows
        // every element found room.
        const quarn_engine::parsed_beatmap parsed = quarn_engine::parse(quarn_engine::padded_input(c.text));
        EXPECT_EQ(parsed->invalid_line_count, 0u);
        // Counts are packed in the capacities field order, so the member pointer in the case can
        // select one.
        const quarn_engine::capacities counts{parsed->breaks.count,          parsed->combo_colours.count,
                                              parsed->timing_points.count,   parsed->hit_objects.count,
                                              parsed->sliders.count,         parsed->slider_segments.count,
                                              parsed->control_points.count,  parsed->velocity_presets.count};
        EXPECT_EQ(counts.*(c.array), c.expected);

        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        // The guarded harness parses the same text with all sections, the same defaults and the
        // safe bounds. Its record must match field by field, arrays and rebased texts included.
        const parse_result reference = parse_guarded(c.text, QUARN_PARSE_ALL, quarn_engine::default_beatmap(),
                                                     harness_capacities(quarn_engine::safe_capacities(bytes)));
        EXPECT_EQ(first_difference(reference, as_harness_result(parsed)), "");
    }
}

TEST(Parse, MatchesTheGuardedParseOfTheExampleForEverySectionChoice) {
    const std::string text = read_text(fs::path(QUARN_EXAMPLES_DIR) / "complete.beatmap");
    ASSERT_FALSE(text.empty());
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Five section choices, from everything to nothing, each crossed with defaults for versions 14
    // and 3.
    for (uint32_t flags : {uint32_t{QUARN_PARSE_ALL}, uint32_t{0}, uint32_t{QUARN_PARSE_METADATA},
                           uint32_t{QUARN_PARSE_HIT_OBJECTS | QUARN_PARSE_EDITOR},
                           uint32_t{QUARN_PARSE_EVENTS | QUARN_PARSE_COLOURS | QUARN_PARSE_TIMING_POINTS}}) {
        for (int32_t version : {14, 3}) {
            SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags << std::dec << " version " << version);
            const beatmap defaults = quarn_engine::default_beatmap(version);
            const quarn_engine::parsed_beatmap parsed =
                quarn_engine::parse(quarn_engine::padded_input(text), flags, defaults);
            const parse_result reference =
                parse_guarded(text, flags, defaults, harness_capacities(quarn_engine::safe_capacities(bytes, flags)));
            EXPECT_EQ(first_difference(reference, as_harness_result(parsed)), "");
        }
    }
}

TEST(Parse, ExposesTheRecordThroughSpansAndStringViews) {
    const quarn_engine::parsed_beatmap parsed =
        quarn_engine::parse_file(fs::path(QUARN_EXAMPLES_DIR) / "complete.beatmap");
    EXPECT_EQ(parsed.title(), "Harbour Lights");
    EXPECT_EQ(parsed.title_unicode(), "\xE3\x83\x8F\xE3\x83\xBC\xE3\x83\x90\xE3\x83\xBC\xE3\x83\xBB\xE3\x83\xA9\xE3\x82"
                                      "\xA4\xE3\x83\x84");
    EXPECT_EQ(parsed.audio_filename(), "harbour_lights.mp3");
    EXPECT_EQ(parsed.background_file(), "harbour_night.jpg");
    // Present but empty versus absent.
    EXPECT_TRUE(parsed.source().empty());
    EXPECT_NE(parsed.source().data(), nullptr);
    // The example's skin_preference may or may not be set; only its presence must agree between
    // the view and the raw record.
    EXPECT_EQ(parsed.skin_preference().data() != nullptr, parsed->skin_preference.data != nullptr);

    EXPECT_EQ(parsed.hit_objects().size(), 11u);
    EXPECT_EQ(parsed.hit_objects().data(), parsed->hit_objects.data);
    EXPECT_EQ(parsed.timing_points().size(), parsed->timing_points.count);
    EXPECT_EQ(parsed.combo_colours()[0], 0xFFBA5Eu);
    ASSERT_EQ(parsed.sliders().size(), 4u);
    for (const hit_object& h : parsed.hit_objects()) {
        EXPECT_EQ(quarn_engine::text(h.hit_sample).data() == nullptr, h.hit_sample.data == nullptr);
        // A negative slider_index marks a hit object that is not a slider.
        if (h.slider_index < 0) continue;
        const slider& s = parsed.sliders()[static_cast<size_t>(h.slider_index)];
        // points(s) must be the span of control_points() starting at first_point, point_count
        // long. segments(s) likewise must hold segment_count entries.
        const auto points = parsed.points(s);
        EXPECT_EQ(points.size(), s.point_count);
        EXPECT_EQ(points.data(), parsed.control_points().data() + s.first_point);
        EXPECT_EQ(parsed.segments(s).size(), s.segment_count);
    }
    // Every text points into the input the result owns.
    const std::string_view input = parsed.input().text();
    for (std::string_view t : {parsed.title(), parsed.tags(), parsed.bookmarks(), parsed.version()})
        EXPECT_TRUE(t.data() >= input.data() && t.data() + t.size() <= input.data() + input.size());
}

TEST(Parse, AResultStaysValidWhenMoved) {
    std::string text = read_text(fs::path(QUARN_EXAMPLES_DIR) / "complete.beatmap");
    // The text is copied into the padded input, so the result owns its bytes independently of this
    // string.
    quarn_engine::parsed_beatmap first = quarn_engine::parse(quarn_engine::padded_input(text));
    const auto* hits = first.hit_objects().data();
    const std::string_view title = first.title();
    std::vector<quarn_engine::parsed_beatmap> kept;
    kept.push_back(std::move(first));
    // Twenty more results make the vector reallocate, moving kept[0] each time. The array and
    // title addresses taken before the first move must still hold afterwards.
    for (int i = 0; i < 20; ++i) kept.push_back(quarn_engine::parse(quarn_engine::padded_input(text)));  // regrows
    EXPECT_EQ(kept[0].hit_objects().data(), hits);
    EXPECT_EQ(kept[0].title().data(), title.data());
    EXPECT_EQ(kept[0].title(), "Harbour Lights");
    EXPECT_EQ(kept[0].hit_objects().size(), 11u);
}

TEST(Parse, ExplicitCapacitiesBoundTheArrays) {
    const std::string text = dense_hit_objects(50);
    quarn_engine::capacities room;
    // Only hit objects get a bound here: room for 20 against 50 lines.
    room.hit_objects = 20;
    const quarn_engine::parsed_beatmap parsed =
        quarn_engine::parse(quarn_engine::padded_input(text), QUARN_PARSE_ALL, quarn_engine::default_beatmap(), room);
    EXPECT_EQ(parsed.hit_objects().size(), 20u);
    // The 30 lines past the bound count as invalid. The first 20 are kept in order, so element 19
    // has time 19.
    EXPECT_EQ(parsed->invalid_line_count, 30u);
    EXPECT_EQ(parsed.hit_objects()[19].time, 19.0);
}

TEST(Parse, DefaultsFillWhatTheFileDoesNotSet) {
    const quarn_engine::parsed_beatmap parsed =
        quarn_engine::parse(quarn_engine::padded_input("[HitObjects]\n1,2,10,1,0\n"), QUARN_PARSE_ALL,
                            quarn_engine::default_beatmap(4));
    const beatmap expected = quarn_engine::default_beatmap(4);
    // The file sets no version, so the default's 4 stands, along with its preview time and slider
    // multiplier; the title stays null.
    EXPECT_EQ(parsed->format_version, 4);
    EXPECT_EQ(parsed->preview_time, expected.preview_time);
    EXPECT_EQ(parsed->slider_multiplier, expected.slider_multiplier);
    EXPECT_EQ(parsed.title().data(), nullptr);
    ASSERT_EQ(parsed.hit_objects().size(), 1u);
    EXPECT_EQ(parsed.hit_objects()[0].time, 10.0 + 24.0);  // versions below 5 shift times by 24
    // Editor was asked for but the file has none: the three default presets.
    EXPECT_EQ(std::vector<double>(parsed.velocity_presets().begin(), parsed.velocity_presets().end()),
              (std::vector<double>{0.75, 1.0, 1.5}));
}

TEST(Version, ConstantsAgreeWithTheHeaderMacros) {
    EXPECT_EQ(quarn_engine::version_string, std::to_string(quarn_engine::version_major) + "." +
                                                std::to_string(quarn_engine::version_minor) + "." +
                                                std::to_string(quarn_engine::version_patch));
    // engine() must return the same object as the C entry point quarn_engine_v2().
    EXPECT_EQ(&quarn_engine::engine(), quarn_engine_v2());
}
