// Seeded, deterministic beatmap files of realistic shape for the benchmarks.
//
// Every file is drawn from its seed alone (a small xorshift generator and our
// own number formatting, so the bytes are the same with every compiler and
// standard library):
//
//   version line            mostly v14, some older versions, v128 on request
//   [General] [Editor]      the keys real files carry, typical values
//   [Metadata] [Difficulty]
//   [Events]                comment lines, a background, sometimes a video,
//                           0..3 breaks, a few storyboard lines; storyboard-
//                           heavy files hold tens of thousands of indented
//                           command lines here, before the timing points
//   [TimingPoints]          20..400 lines: uninherited ones such as
//                           "1234,333.333333333333,4,2,1,60,1,0", inherited
//                           ones such as "5000,-100,4,2,1,60,0,0"
//   [Colours]               3..8 combo colours (none in mode-3 files)
//   [HitObjects]            300..3000 objects: about 55 % circles, 42 %
//                           sliders with B/L/P/C paths of 1..12 points and
//                           lengths with up to 12 fraction digits, a few
//                           spinners; mode-3 files hold circles and hold notes
//
// Half of the files end their lines with CR LF. From version 128 on, some
// slider paths switch curve type in the middle and some coordinates carry
// fractions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::bench {

// xorshift64*: tiny, fast and the same everywhere.
class rng {
public:
    explicit rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        if (state_ == 0) state_ = 1;
    }
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform enough in [lo, hi] for test data.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool percent(int p) { return range(0, 99) < p; }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[next() % N];
    }

private:
    uint64_t state_;
};

struct beatmap_shape {
    uint32_t seed = 1;
    int format_version = 14;
    int mode = 0;               // 0 (circles, sliders, spinners) or 3 (columns, hold notes)
    int timing_points = 120;
    int combo_colours = 4;      // ignored in mode 3
    int hit_objects = 1500;
    int storyboard_lines = 0;   // indented storyboard command lines in [Events]
    size_t min_bytes = 0;       // when set, hit objects continue until the file is this long
    bool crlf = false;
    bool segmented_paths = false;  // multi-segment slider paths (version 128 and later)
};

// The shape of an ordinary file, drawn from its seed.
inline beatmap_shape realistic_shape(uint32_t seed) {
    rng r(seed ^ 0x5EEDu);
    beatmap_shape s;
    s.seed = seed;
    static constexpr int versions[] = {14, 14, 14, 14, 14, 14, 14, 12, 9, 4};
    s.format_version = r.pick(versions);
    s.mode = r.percent(12) ? 3 : 0;
    s.timing_points = r.range(20, 400);
    s.combo_colours = r.range(3, 8);
    s.hit_objects = r.range(300, 3000);
    s.crlf = seed % 2 == 1;
    return s;
}

namespace detail {

// Appends lines with the file's line break.
class writer {
public:
    explicit writer(bool crlf) : nl_(crlf ? "\r\n" : "\n") {}
    writer& operator<<(std::string_view text) {
        out_.append(text);
        return *this;
    }
    writer& operator<<(int64_t v) {
        char buf[24];
        const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        out_.append(buf, static_cast<size_t>(n));
        return *this;
    }
    writer& operator<<(int v) { return *this << static_cast<int64_t>(v); }
    writer& operator<<(char c) {
        out_.push_back(c);
        return *this;
    }
    // A decimal with exactly `digits` fraction digits, from integer parts (so
    // the text never depends on floating-point formatting).
    writer& fixed(int64_t whole, uint64_t fraction, int digits) {
        *this << whole;
        if (digits > 0) {
            char buf[24];
            const int n = std::snprintf(buf, sizeof buf, ".%0*llu", digits, static_cast<unsigned long long>(fraction));
            out_.append(buf, static_cast<size_t>(n));
        }
        return *this;
    }
    void end_line() { out_.append(nl_); }
    void line(std::string_view text) {
        out_.append(text);
        end_line();
    }
    size_t size() const { return out_.size(); }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    const char* nl_;
};

inline uint64_t pow10(int n) {
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A random fraction of `digits` digits.
inline uint64_t fraction(rng& r, int digits) { return r.next() % pow10(digits); }

// 60000 / bpm printed with 12 fraction digits, as editors write beat lengths
// ("333.333333333333"); some bpm give whole numbers ("500").
inline void beat_length(writer& w, int bpm) {
    const uint64_t scaled = 60000ull * 1000000000000ull / static_cast<uint64_t>(bpm);
    const uint64_t whole = scaled / 1000000000000ull;
    const uint64_t frac = scaled % 1000000000000ull;
    if (frac == 0) w << static_cast<int64_t>(whole);
    else w.fixed(static_cast<int64_t>(whole), frac, 12);
}

inline void header(writer& w, rng& r, const beatmap_shape& s) {
    w << "osu file format v" << s.format_version;
    w.end_line();
    w.end_line();
    w.line("[General]");
    static constexpr const char* audio[] = {"audio.mp3", "song.ogg", "Track 01.mp3", "music.mp3"};
    w << "AudioFilename: " << audio[r.next() % 4];
    w.end_line();
    w.line("AudioLeadIn: 0");
    w << "PreviewTime: " << r.range(1000, 120000);
    w.end_line();
    w.line("Countdown: 0");
    static constexpr const char* sets[] = {"Normal", "Soft", "Drum"};
    w << "SampleSet: " << sets[r.next() % 3];
    w.end_line();
    w << "StackLeniency: 0." << r.range(2, 7);
    w.end_line();
    w << "Mode: " << s.mode;
    w.end_line();
    w.line("LetterboxInBreaks: 0");
    if (s.format_version >= 14) {
        w.line("WidescreenStoryboard: 1");
        w.line("SamplesMatchPlaybackRate: 0");
    }
    w.end_line();

    w.line("[Editor]");
    w << "Bookmarks: ";
    const int bookmarks = r.range(0, 6);
    for (int i = 0, t = r.range(500, 5000); i < bookmarks; ++i, t += r.range(5000, 30000)) {
        if (i != 0) w << ',';
        w << t;
    }
    w.end_line();
    w << "DistanceSpacing: " << r.range(5, 20) / 10 << '.' << r.range(0, 9);
    w.end_line();
    w << "BeatDivisor: " << (r.percent(80) ? 4 : 8);
    w.end_line();
    w << "GridSize: " << (r.percent(70) ? 32 : 16);
    w.end_line();
    w << "TimelineZoom: " << r.range(1, 3) << '.' << r.range(0, 9);
    w.end_line();
    w.end_line();

    w.line("[Metadata]");
    w << "Title:Generated Song " << static_cast<int64_t>(s.seed);
    w.end_line();
    w << "TitleUnicode:Generated Song " << static_cast<int64_t>(s.seed) << " (\xE7\x94\x9F\xE6\x88\x90)";
    w.end_line();
    w.line("Artist:Benchmark Ensemble");
    w.line("ArtistUnicode:Benchmark Ensemble");
    w.line("Creator:generator");
    static constexpr const char* names[] = {"Easy", "Normal", "Hard", "Insane", "Expert", "Another"};
    w << "Version:" << names[r.next() % 6];
    w.end_line();
    w.line("Source:");
    w.line("Tags:generated benchmark corpus stream jump technical vocal electronic anime");
    w << "BeatmapID:" << r.range(1, 4000000);
    w.end_line();
    w << "BeatmapSetID:" << r.range(1, 2000000);
    w.end_line();
    w.end_line();

    w.line("[Difficulty]");
    w << "HPDrainRate:" << r.range(2, 8);
    w.end_line();
    w << "CircleSize:" << (s.mode == 3 ? r.range(4, 7) : r.range(2, 6));
    w.end_line();
    w << "OverallDifficulty:" << r.range(3, 9) << (r.percent(40) ? ".5" : "");
    w.end_line();
    w << "ApproachRate:" << r.range(4, 10);
    w.end_line();
    w << "SliderMultiplier:" << r.range(1, 2) << '.' << r.range(0, 9);
    w.end_line();
    w << "SliderTickRate:" << (r.percent(80) ? 1 : 2);
    w.end_line();
    w.end_line();
}

inline void storyboard_command(writer& w, rng& r, int t) {
    const int kind = r.range(0, 9);
    w << (r.percent(15) ? "__" : " ");
    const int t2 = t + r.range(100, 4000);
    switch (kind) {
        case 0:
        case 1:
            w << "F," << r.range(0, 2) << ',' << t << ',' << t2 << ",0,1";
            break;
        case 2:
        case 3:
        case 4:
            w << "M," << r.range(0, 2) << ',' << t << ',' << t2 << ',' << r.range(-100, 740) << ','
              << r.range(-50, 530) << ',' << r.range(-100, 740) << ',';
            w.fixed(r.range(-50, 530), fraction(r, 2), 2);
            break;
        case 5:
            w << "S," << r.range(0, 2) << ',' << t << ',' << t2 << ",0.";
            w << r.range(1, 99) << ",1." << r.range(0, 9);
            break;
        case 6:
            w << "R," << r.range(0, 2) << ',' << t << ',' << t2 << ",0,";
            w.fixed(r.range(-3, 3), fraction(r, 6), 6);
            break;
        case 7:
            w << "C,0," << t << ',' << t2 << ',' << r.range(0, 255) << ',' << r.range(0, 255) << ','
              << r.range(0, 255);
            break;
        case 8:
            w << "V,0," << t << ",," << "1,1,0.5,2";
            break;
        default:
            w << "MX,1," << t << ',' << t2 << ',' << r.range(0, 640) << ',' << r.range(0, 640);
            break;
    }
    w.end_line();
}

inline void events(writer& w, rng& r, const beatmap_shape& s) {
    w.line("[Events]");
    w.line("//Background and Video events");
    static constexpr const char* backgrounds[] = {"bg.jpg", "background.png", "BG 1.jpg", "cover.jpg"};
    w << "0,0,\"" << backgrounds[r.next() % 4] << "\",0,0";
    w.end_line();
    if (r.percent(15)) w.line("Video,-120,\"video.avi\"");
    w.line("//Break Periods");
    const int breaks = r.range(0, 3);
    for (int i = 0, t = r.range(30000, 60000); i < breaks; ++i, t += r.range(40000, 90000)) {
        w << "2," << t << ',' << t + r.range(5000, 15000);
        w.end_line();
    }
    w.line("//Storyboard Layer 0 (Background)");
    // Most files carry a handful of storyboard lines; heavy ones tens of
    // thousands, grouped under sprite lines.
    const int commands = s.storyboard_lines > 0 ? s.storyboard_lines : (r.percent(30) ? r.range(1, 40) : 0);
    int t = r.range(0, 2000);
    for (int i = 0; i < commands; ++i) {
        if (i % 24 == 0) {
            static constexpr const char* layers[] = {"Background", "Foreground", "Overlay"};
            w << "Sprite," << layers[r.next() % 3] << ",Centre,\"sb/p" << r.range(0, 60) << ".png\","
              << r.range(0, 640) << ',' << r.range(0, 480);
            w.end_line();
        }
        t += r.range(0, 60);
        storyboard_command(w, r, t);
    }
    w.line("//Storyboard Layer 1 (Fail)");
    w.line("//Storyboard Layer 2 (Pass)");
    w.line("//Storyboard Layer 3 (Foreground)");
    w.line("//Storyboard Sound Samples");
    w.end_line();
}

inline void timing_points(writer& w, rng& r, const beatmap_shape& s) {
    w.line("[TimingPoints]");
    static constexpr int bpms[] = {120, 128, 140, 150, 160, 170, 175, 180, 185, 190, 200, 210, 222, 240};
    int bpm = r.pick(bpms);
    int t = r.range(0, 2000);
    for (int i = 0; i < s.timing_points; ++i) {
        const bool uninherited = i == 0 || r.percent(12);
        if (r.percent(2)) {
            w.fixed(t, fraction(r, 1), 1);  // an older editor's fractional time: the general reader's case
        } else {
            w << t;
        }
        w << ',';
        if (uninherited) {
            if (i != 0 && r.percent(30)) bpm = r.pick(bpms);
            beat_length(w, bpm);
        } else {
            static constexpr const char* svs[] = {"-100", "-100", "-50", "-200", "-66.6666666666667",
                                                  "-133.333333333333", "-83.3333333333333", "-125", "-80"};
            w << svs[r.next() % 9];
        }
        w << ',' << (r.percent(95) ? 4 : 3) << ',' << r.range(1, 3) << ',' << r.range(0, 2) << ','
          << r.range(5, 20) * 5 << ',' << (uninherited ? 1 : 0) << ',' << (r.percent(85) ? 0 : r.percent(50) ? 1 : 8);
        w.end_line();
        t += r.range(1, 16) * 250 + r.range(0, 3);
    }
    w.end_line();
}

inline void colours(writer& w, rng& r, const beatmap_shape& s) {
    if (s.mode == 3) return;
    w.line("[Colours]");
    for (int i = 1; i <= s.combo_colours; ++i) {
        w << "Combo" << i << " : " << r.range(0, 255) << ',' << r.range(0, 255) << ',' << r.range(0, 255);
        w.end_line();
    }
    w.end_line();
}

// A coordinate: mostly on the playfield, sometimes off it (sliders may leave
// it), from version 128 on sometimes fractional.
inline void coordinate(writer& w, rng& r, int limit, bool fractional) {
    if (fractional && r.percent(20)) {
        w.fixed(r.range(0, limit), fraction(r, 2), 2);
        return;
    }
    if (r.percent(3)) {
        w << (r.percent(50) ? -r.range(1, 60) : limit + r.range(1, 60));
        return;
    }
    w << r.range(0, limit);
}

inline void hit_sample(writer& w, rng& r) {
    if (r.percent(90)) {
        w << "0:0:0:0:";
    } else if (r.percent(80)) {
        w << r.range(0, 3) << ':' << r.range(0, 3) << ':' << r.range(0, 2) << ':' << '0' << ':';
    } else {
        w << r.range(0, 3) << ":0:0:" << r.range(20, 100) << ":soft-hitclap" << r.range(1, 9) << ".wav";
    }
}

inline void slider_path(writer& w, rng& r, const beatmap_shape& s) {
    const int k = r.range(0, 99);
    const char curve = k < 60 ? 'B' : k < 80 ? 'P' : k < 95 ? 'L' : 'C';
    int points = curve == 'P' ? 2 : curve == 'L' ? (r.percent(80) ? 1 : r.range(2, 3)) : r.range(1, 12);
    if (curve == 'B' && r.percent(50)) points = r.range(1, 4);
    const bool fractional = s.format_version >= 128;
    w << curve;
    if (s.segmented_paths && curve == 'B' && r.percent(5)) w << r.range(2, 5);  // a degree
    for (int p = 0; p < points; ++p) {
        // A new segment starts at a letter item, followed by its first point.
        if (s.segmented_paths && p > 0 && p + 1 < points && r.percent(25)) {
            static constexpr char letters[] = {'B', 'L', 'P', 'C'};
            w << '|' << letters[r.next() % 4];
        }
        w << '|';
        coordinate(w, r, 512, fractional);
        w << ':';
        coordinate(w, r, 384, fractional);
    }
}

inline void slider_length(writer& w, rng& r) {
    const int k = r.range(0, 99);
    if (k < 45) {
        w.fixed(r.range(20, 400), fraction(r, 12), 12);  // "104.999996795654"
    } else if (k < 55) {
        w.fixed(r.range(20, 400), fraction(r, 8), 8);
    } else if (k < 80) {
        w << r.range(20, 400);
    } else {
        w.fixed(r.range(20, 400), fraction(r, 1), 1);
    }
}

inline void standard_object(writer& w, rng& r, const beatmap_shape& s, int t, int index) {
    const int kind = r.range(0, 99);
    const bool with_sample = s.format_version >= 12;
    const int combo = index % 8 == 0 ? 4 + (r.percent(5) ? 16 * r.range(1, 7) : 0) : 0;
    static constexpr int sounds[] = {0, 0, 0, 0, 0, 2, 4, 8, 6, 10};
    if (kind < 55) {
        coordinate(w, r, 512, false);
        w << ',';
        coordinate(w, r, 384, false);
        w << ',' << t << ',' << 1 + combo << ',' << r.pick(sounds);
        if (with_sample) {
            w << ',';
            hit_sample(w, r);
        }
    } else if (kind < 97) {
        w << r.range(0, 512) << ',' << r.range(0, 384) << ',' << t << ',' << 2 + combo << ',' << r.pick(sounds)
          << ',';
        slider_path(w, r, s);
        const int repeats = r.percent(80) ? 1 : r.range(2, 4);
        w << ',' << repeats << ',';
        slider_length(w, r);
        if (with_sample && r.percent(60)) {
            w << ',';
            for (int i = 0; i <= repeats; ++i) w << (i ? "|" : "") << r.pick(sounds);
            w << ',';
            for (int i = 0; i <= repeats; ++i) w << (i ? "|" : "") << r.range(0, 2) << ':' << r.range(0, 2);
            w << ',';
            hit_sample(w, r);
        }
    } else {
        w << "256,192," << t << ',' << 8 + (combo ? 4 : 0) << ',' << r.pick(sounds) << ',' << t + r.range(500, 4000);
        if (with_sample) {
            w << ',';
            hit_sample(w, r);
        }
    }
    w.end_line();
}

inline void column_object(writer& w, rng& r, int t) {
    static constexpr int columns[] = {64, 192, 320, 448};
    w << r.pick(columns) << ",192," << t << ',';
    if (r.percent(30)) {
        w << "128,0," << t + r.range(100, 1500) << ':';
    } else {
        w << "1,0,";
    }
    hit_sample(w, r);
    w.end_line();
}

inline void hit_objects(writer& w, rng& r, const beatmap_shape& s) {
    w.line("[HitObjects]");
    static constexpr int gaps[] = {75, 100, 150, 150, 200, 300, 300, 400, 600};
    int t = r.range(500, 3000);
    for (int i = 0; i < s.hit_objects || (s.min_bytes != 0 && w.size() < s.min_bytes); ++i) {
        t += r.pick(gaps) + r.range(0, 2);
        if (s.mode == 3) column_object(w, r, t);
        else standard_object(w, r, s, t, i);
    }
}

}  // namespace detail

inline std::string generate_beatmap(const beatmap_shape& shape) {
    rng r(shape.seed);
    detail::writer w(shape.crlf);
    detail::header(w, r, shape);
    detail::events(w, r, shape);
    detail::timing_points(w, r, shape);
    detail::colours(w, r, shape);
    detail::hit_objects(w, r, shape);
    return w.take();
}

// ---- the corpora --------------------------------------------------------------

struct corpus {
    std::string name;
    std::vector<std::string> files;
    size_t bytes() const {
        size_t n = 0;
        for (const auto& f : files) n += f.size();
        return n;
    }
};

// Ordinary files of every shape above.
inline corpus realistic_corpus(int count = 64) {
    corpus c{"realistic", {}};
    for (int i = 1; i <= count; ++i) c.files.push_back(generate_beatmap(realistic_shape(static_cast<uint32_t>(i))));
    return c;
}

// Files dominated by their hit objects: 2500..3000 objects, few timing points.
inline corpus hit_object_corpus(int count = 16) {
    corpus c{"hit-objects", {}};
    for (int i = 1; i <= count; ++i) {
        beatmap_shape s = realistic_shape(static_cast<uint32_t>(1000 + i));
        s.format_version = 14;
        s.mode = 0;
        s.timing_points = 20;
        s.hit_objects = 2500 + 30 * i;
        c.files.push_back(generate_beatmap(s));
    }
    return c;
}

// Files whose [Events] holds tens of thousands of storyboard lines.
inline corpus storyboard_corpus(int count = 6) {
    corpus c{"storyboard", {}};
    for (int i = 1; i <= count; ++i) {
        beatmap_shape s = realistic_shape(static_cast<uint32_t>(2000 + i));
        s.storyboard_lines = 20000 + 12000 * i;
        c.files.push_back(generate_beatmap(s));
    }
    return c;
}

// Version-128 files with multi-segment paths and fractional coordinates.
inline corpus segmented_corpus(int count = 16) {
    corpus c{"v128-segments", {}};
    for (int i = 1; i <= count; ++i) {
        beatmap_shape s = realistic_shape(static_cast<uint32_t>(3000 + i));
        s.format_version = 128;
        s.mode = 0;
        s.segmented_paths = true;
        c.files.push_back(generate_beatmap(s));
    }
    return c;
}

// One file of about `bytes` bytes, with the header of every other file of
// the same seed: the metadata-only parse of a 50 KB and a 64 MB file reads
// the same sections.
inline std::string sized_beatmap(size_t bytes, uint32_t seed = 4242) {
    beatmap_shape s = realistic_shape(seed);
    s.mode = 0;
    s.format_version = 14;
    s.hit_objects = 0;
    s.min_bytes = bytes;
    return generate_beatmap(s);
}

}  // namespace quarn::bench
