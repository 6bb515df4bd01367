// Beatmap files made by a fixed, seeded generator (the same bytes on every
// machine): realistic maps, maps whose every number is drawn from a list of
// hostile spellings (NaN with sign, infinities, negative zero, subnormals,
// overflow, bounds of every integer and float range, blanks and stray signs),
// slider paths with curve segments, byte-level mutations and truncations at
// every position near the end. They feed the record dumps compared across
// backends and, written out by quarn-record-dump --write-seeds, the seed
// corpus of the fuzzers. Each input starts with the eight settings bytes of
// fuzz_case.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_case.h"
#include "splitmix64.h"

// g++ 12 reports a false -Wrestrict overlap inside libstdc++ for
// `"literal" + std::string` once it inlines the generators (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace quarn::fuzz {

struct generated_input {
    std::string name;
    std::string bytes;  // settings bytes, then the beatmap text
};

namespace gen {

using random = splitmix64;

inline const char* const hostile_numbers[] = {
    "0", "1", "-1", "+1", "-0", "-0.0", "0.0", "00", "007", "1.5", "-1.5", ".5", "5.", "-.5", "1e3", "1E-3", "1e",
    "1e+", "e5", "nan", "NaN", "-nan", "+nan", "nan(123)", "-nan(0x7)", "inf", "-inf", "Infinity", "-infinity",
    "infinit", "1e309", "-1e309", "1e-320", "-1e-320", "4.9e-324", "2.4703282292062327e-324",
    "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623159e308", "3.4028235e38", "3.4028236e38",
    "1e39", "1e-46", "131072", "131072.5", "-131072", "131073", "-131073", "9999", "10000", "2147483647",
    "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296", "9223372036854775807",
    "18446744073709551616", "99999999999999999999", "0x1F", " 12", " 12 ", "12 ", "\t7", "1 2", "", "-", "+",
    "--1", "+-1", "1,5", "12abc", "0.30000000000000004", "123456789012345678901234567890",
    "1.00000000000000011102230246251565404236316680908203125", "0.1e-5", "1_000", "\xd9\xa3",
    "\xef\xbc\x91\xef\xbc\x92", "\xc2\xa0\x35", "5\xe3\x80\x80", "12.34.56", "1e-7", "255", "256", "-255",
};

// A plausible number most of the time, a hostile spelling otherwise.
inline std::string number(random& r, int64_t low, int64_t high, int hostile_percent) {
    if (r.chance(hostile_percent)) return r.pick(hostile_numbers);
    std::string s = std::to_string(r.range(low, high));
    if (r.chance(15)) {
        s += '.';
        s += std::to_string(r.range(0, 999999));
    }
    return s;
}

// Appends in the order written: the left operand of << is evaluated before
// the right one (C++17), unlike the operands of +, so each random draw
// happens in the same order under every compiler.
struct text {
    std::string s;
    text& operator<<(const std::string& v) { s += v; return *this; }
    text& operator<<(const char* v) { s += v; return *this; }
    text& operator<<(char v) { s += v; return *this; }
    text& operator<<(int64_t v) { s += std::to_string(v); return *this; }
};

inline std::string path(random& r, int hostile, bool segments) {
    static const char letters[] = {'B', 'C', 'L', 'P'};
    text t;
    t << r.pick(letters);
    if (segments && r.chance(20)) t << r.range(0, 6);
    const int64_t points = r.range(0, 14);
    for (int64_t p = 0; p < points; ++p) {
        if (segments && p > 0 && r.chance(20)) {
            t << '|' << r.pick(letters);
            if (r.chance(30)) t << r.range(0, 4);
        }
        const int64_t x_high = r.chance(70) ? 999 : 9999;
        const int64_t y_high = r.chance(70) ? 999 : 99;
        t << '|' << number(r, 0, x_high, hostile) << ':' << number(r, 0, y_high, hostile);
    }
    return t.s;
}

inline std::string hit_object_line(random& r, int hostile, bool segments, int64_t& time) {
    time += r.range(50, 400);
    text t;
    t << number(r, 0, 512, hostile / 2) << ',' << number(r, 0, 384, hostile / 2) << ',';
    if (r.chance(hostile / 2)) t << r.pick(hostile_numbers) << ',';
    else t << time << ',';
    static const char* const sample = "0:0:0:0:";
    switch (r.range(0, 9)) {
        case 0: case 1: case 2:
            t << (r.chance(20) ? "5" : "1") << ',' << number(r, 0, 14, hostile);
            if (r.chance(80)) t << ',' << sample;
            return t.s;
        case 3: case 4: case 5: case 6:
            t << (r.chance(20) ? "6" : "2") << ',' << number(r, 0, 8, hostile) << ',' << path(r, hostile, segments)
              << ',' << number(r, 1, 3, hostile) << ',' << number(r, 0, 400, hostile);
            if (r.chance(70)) t << ",2|0,0:0|0:0," << sample;
            return t.s;
        case 7:
            t << "12,0," << number(r, time, time + 3000, hostile) << ',' << sample;
            return t.s;
        case 8:
            t << "128,0," << number(r, time, time + 3000, hostile) << ":0:0:0:0:";
            return t.s;
        default: {
            static const char* const types[] = {"0", "4", "3", "9", "21", "112", "-1", "4294967297", "1.0", "2147483648", "129"};
            t << r.pick(types) << ',' << number(r, 0, 8, hostile);
            if (r.chance(50)) t << ",1:1:0:0:";
            return t.s;
        }
    }
}

// One whole beatmap; `hostile` is the percentage of hostile number spellings.
inline std::string beatmap_text(random& r, int hostile, int hit_objects, int version, const char* newline) {
    text out;
    auto line = [&](const text& t) { out << t.s << newline; };
    auto key = [&](const char* name, const char* separator, int64_t low, int64_t high) {
        line(text() << name << separator << number(r, low, high, hostile));
    };
    line(text() << "osu file format v" << int64_t{version});
    line(text());
    line(text() << "[General]");
    line(text() << "AudioFilename: song " << r.range(0, 99) << ".mp3");
    for (const char* name : {"AudioLeadIn", "PreviewTime", "SampleVolume", "CountdownOffset"}) key(name, ": ", -100, 100000);
    static const char* const countdowns[] = {"None", "Normal", "HalfSpeed", "DoubleSpeed", "0", "3", "4", "-1", "normal"};
    static const char* const sample_sets[] = {"None", "Normal", "Soft", "Drum", "1", "5", "Soft,", "drum"};
    line(text() << "Countdown: " << r.pick(countdowns));
    line(text() << "SampleSet: " << r.pick(sample_sets));
    key("StackLeniency", ": ", 0, 1);
    key("Mode", ": ", 0, 3);
    for (const char* name : {"LetterboxInBreaks", "WidescreenStoryboard", "EpilepsyWarning", "SpecialStyle",
                             "UseSkinSprites", "SamplesMatchPlaybackRate"})
        key(name, ": ", 0, 1);
    line(text() << "OverlayPosition: Above");
    line(text() << "SkinPreference:" << (r.chance(50) ? " classic " : ""));
    line(text());
    line(text() << "[Editor]");
    line(text() << "Bookmarks: 100,2000,30000");
    for (const char* name : {"DistanceSpacing", "TimelineZoom"}) key(name, ": ", 0, 4);
    for (const char* name : {"BeatDivisor", "GridSize"}) key(name, ": ", 1, 32);
    if (r.chance(70)) {
        text presets;
        presets << "VelocityPresets: ";
        const int64_t n = r.range(0, 20);
        for (int64_t i = 0; i < n; ++i) presets << (i ? "," : "") << number(r, 0, 3, hostile);
        line(presets);
    }
    line(text());
    line(text() << "[Metadata]");
    line(text() << "Title:Generated " << r.range(0, 9999));
    line(text() << "TitleUnicode:\xe7\x94\x9f\xe6\x88\x90");
    line(text() << "Artist: An Artist ");
    line(text() << "Creator:gen");
    line(text() << "Version:Hard");
    line(text() << "Source:");
    line(text() << "Tags:a b c");
    key("BeatmapID:", "", -5, 4000000);
    key("BeatmapSetID:", "", -5, 2000000);
    line(text());
    line(text() << "[Difficulty]");
    for (const char* name : {"HPDrainRate", "CircleSize", "OverallDifficulty", "ApproachRate"}) key(name, ":", 0, 11);
    key("SliderMultiplier", ":", 0, 3);
    key("SliderTickRate", ":", 0, 4);
    line(text());
    line(text() << "[Events]");
    line(text() << "//Background and Video events");
    line(text() << "0,0,\"bg " << r.range(0, 9) << ".jpg\"," << number(r, 0, 10, hostile) << ','
                << number(r, 0, 10, hostile));
    if (r.chance(50)) line(text() << "Video," << number(r, -500, 500, hostile) << ",\"intro.mp4\"");
    for (int64_t i = r.range(0, 4); i > 0; --i)
        line(text() << (r.chance(50) ? "2," : "Break,") << number(r, 0, 60000, hostile) << ','
                    << number(r, 0, 90000, hostile));
    line(text() << "Sprite,Background,Centre,\"sb/x.png\",320,240");
    line(text() << " F,0,100,200,0,1");
    line(text());
    line(text() << "[TimingPoints]");
    int64_t t = r.range(0, 2000);
    for (int64_t i = r.range(1, 30); i > 0; --i) {
        t += r.range(100, 4000);
        text tp;
        if (r.chance(hostile)) tp << r.pick(hostile_numbers);
        else tp << t;
        tp << ',';
        if (r.chance(50)) tp << number(r, 100, 1000, hostile);
        else tp << '-' << number(r, 10, 400, hostile);
        const int64_t fields = r.chance(80) ? 8 : r.range(0, 9);
        for (int64_t f = 2; f < fields; ++f) tp << ',' << number(r, 0, f == 5 ? 100 : 3, hostile);
        line(tp);
    }
    line(text());
    line(text() << "[Colours]");
    for (int64_t i = r.range(0, 9); i > 0; --i)
        line(text() << "Combo" << r.range(0, 9) << " : " << number(r, 0, 255, hostile) << ','
                    << number(r, 0, 255, hostile) << ',' << number(r, 0, 255, hostile));
    line(text() << "SliderBorder : 1,2,3");
    line(text());
    line(text() << "[HitObjects]");
    int64_t time = r.range(0, 3000);
    for (int i = 0; i < hit_objects; ++i) line(text() << hit_object_line(r, hostile, version >= 128, time));
    return out.s;
}

inline std::string with_settings(const uint8_t (&settings)[settings_bytes], const std::string& text) {
    return std::string(reinterpret_cast<const char*>(settings), settings_bytes) + text;
}

// Flips, inserts and deletes bytes, about one edit per `spacing` bytes.
inline std::string mutate(random& r, std::string s, int spacing) {
    static const char specials[] = {',', ':', '|', '\r', '\n', '[', ']', ' ', '\t', '/', '-', '.', '0', '9', 'e', '\0'};
    const size_t edits = s.size() / static_cast<size_t>(spacing) + 1;
    for (size_t e = 0; e < edits && !s.empty(); ++e) {
        const size_t at = static_cast<size_t>(r.next() % s.size());
        switch (r.range(0, 3)) {
            case 0: s[at] = r.pick(specials); break;
            case 1: s[at] = static_cast<char>(r.next()); break;
            case 2: s.insert(at, 1, r.pick(specials)); break;
            default: s.erase(at, 1); break;
        }
    }
    return s;
}

}  // namespace gen

// `small` leaves out the large realistic maps (for the seed corpus).
inline std::vector<generated_input> generated_inputs(bool small = false) {
    std::vector<generated_input> out;
    const uint8_t* const full = full_settings;
    uint8_t settings[settings_bytes];
    auto settings_with = [&](uint8_t version_choice, uint8_t capacity_nibble) -> const uint8_t (&)[settings_bytes] {
        for (size_t i = 0; i < settings_bytes; ++i) settings[i] = full[i];
        settings[2] = version_choice;
        const uint8_t both = static_cast<uint8_t>(capacity_nibble | (capacity_nibble << 4));
        settings[3] = settings[4] = settings[5] = settings[6] = both;
        return settings;
    };
    static const char* const newlines[] = {"\n", "\r\n", "\r"};

    // Realistic maps: line break styles, versions around the thresholds.
    const int versions[] = {14, 4, 5, 128, 127, 129};
    for (int i = 0; i < 6; ++i) {
        gen::random r(100 + static_cast<uint64_t>(i));
        const std::string text = gen::beatmap_text(r, 0, small ? 40 : 400, versions[i], newlines[i % 3]);
        out.push_back({"realistic-" + std::to_string(i), gen::with_settings(settings_with(0, 15), text)});
    }
    // Hostile numbers in every numeric field.
    for (int i = 0; i < 24; ++i) {
        gen::random r(200 + static_cast<uint64_t>(i));
        const std::string text = gen::beatmap_text(r, 35, 30, i % 2 ? 128 : 14, newlines[i % 3]);
        out.push_back({"numbers-" + std::to_string(i), gen::with_settings(settings_with(0, 15), text)});
    }
    // Small capacities: arrays fill up and lines are rejected.
    for (int i = 0; i < 6; ++i) {
        gen::random r(300 + static_cast<uint64_t>(i));
        const std::string text = gen::beatmap_text(r, 10, 40, 128, "\n");
        out.push_back({"capacity-" + std::to_string(i),
                       gen::with_settings(settings_with(3, static_cast<uint8_t>(i + 1)), text)});
    }
    // Byte-level mutations.
    for (int i = 0; i < 16; ++i) {
        gen::random r(400 + static_cast<uint64_t>(i));
        const std::string text = gen::mutate(r, gen::beatmap_text(r, 5, 30, i % 3 ? 14 : 128, newlines[i % 3]), 20 + 10 * i);
        out.push_back({"mutated-" + std::to_string(i), gen::with_settings(settings_with(static_cast<uint8_t>(i), 14), text)});
    }
    // Negative zeros, NaNs (with sign and payload spellings), subnormals and
    // the smallest and largest values in every field that takes them, and a
    // caller's circle_size that is a NaN with a payload.
    {
        const std::string text =
            "osu file format v128\n"
            "[General]\nStackLeniency: -0\nPreviewTime: -0\n"
            "[Editor]\nDistanceSpacing: -0.0\nTimelineZoom: 4.9e-324\n"
            "VelocityPresets: -0,0,1e-310,-1e-310,nan,-nan,inf,3.4028235e38,1.7976931348623157e308\n"
            "[Difficulty]\nHPDrainRate:-0\nOverallDifficulty:-0.0\nSliderMultiplier:-0\nSliderTickRate:1e-320\n"
            "[Events]\n2,-0,-0\nBreak,-0.0,1e-320\n2,-1e-320,0\n"
            "[TimingPoints]\n"
            "1000,NaN,4,2,1,60,0,0\n1001,nan,4,2,1,60,0,0\n1002,-nan,4,2,1,60,0,0\n1003,NAN  ,4,2,1,60,0,0\n"
            "1004,nan(123),4,2,1,60,0,0\n1005,-NaN\t,4,2,1,60,0,0\n-0,-0.0,4,2,1,60,0,0\n"
            "1e-320,4.9e-324,4,2,1,60,1,0\n-0.0,-1e-320,4,2,1,60,0,0\n2147483647,-2147483647,4,2,1,60,0,0\n"
            "[HitObjects]\n"
            "-0,-0,-0,1,0\n-0.0,-0.0,100,2,0,B|-0:-0|-0.0:1e-40|-1e-45:3,1,-0\n1e-46,-1e-46,200,1,0\n"
            "-0,-0,300,12,0,-0\n-0,-0,400,128,0,-0:0:0:0:0:\n131072,-131072,500,2,0,P|-131072:131072|-0:-0,1,0\n";
        uint8_t nan_circle_size[settings_bytes];
        for (size_t i = 0; i < settings_bytes; ++i) nan_circle_size[i] = full[i];
        nan_circle_size[7] = 0x0C;
        out.push_back({"unusual-values", gen::with_settings(nan_circle_size, text)});
        out.push_back({"unusual-values-version-4", gen::with_settings(settings_with(1, 15), "osu file format v4\n" + text.substr(21))});
    }
    // Truncations: a map cut at each of its last 80 bytes, so that lines and
    // fields end at every offset before the padding.
    {
        gen::random r(500);
        const std::string text = gen::beatmap_text(r, 0, 12, 128, "\n");
        for (size_t cut = 0; cut < 80 && cut < text.size(); ++cut)
            out.push_back({"truncated-" + std::to_string(cut),
                           gen::with_settings(settings_with(3, 15), text.substr(0, text.size() - cut))});
    }
    return out;
}

}  // namespace quarn::fuzz

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
