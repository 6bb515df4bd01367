// Seeded, deterministic beatmap files of realistic shape for the benchmarks:
// a version line, the four key/value sections, events with a background and
// breaks, timing points, combo colours and hit objects (mostly circles and
// sliders, a few spinners).
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace quarn::bench {

struct corpus_shape {
    uint32_t seed = 1;
    int timing_points = 120;
    int hit_objects = 1500;
    bool crlf = false;
};

inline std::string generate_beatmap(const corpus_shape& shape) {
    std::mt19937 rng(shape.seed);
    auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    const char* nl = shape.crlf ? "\r\n" : "\n";
    std::string s;
    auto line = [&](const std::string& text) {
        s += text;
        s += nl;
    };
    line("osu file format v14");
    line("");
    line("[General]");
    line("AudioFilename: audio.mp3");
    line("AudioLeadIn: 0");
    line("PreviewTime: " + std::to_string(pick(1000, 90000)));
    line("Countdown: 0");
    line("SampleSet: Soft");
    line("StackLeniency: 0.7");
    line("Mode: 0");
    line("LetterboxInBreaks: 0");
    line("WidescreenStoryboard: 1");
    line("");
    line("[Editor]");
    line("Bookmarks: 1200,24000,48000");
    line("DistanceSpacing: 1.1");
    line("BeatDivisor: 4");
    line("GridSize: 32");
    line("TimelineZoom: 2");
    line("");
    line("[Metadata]");
    line("Title:Generated Song " + std::to_string(shape.seed));
    line("TitleUnicode:Generated Song " + std::to_string(shape.seed));
    line("Artist:Benchmark Ensemble");
    line("ArtistUnicode:Benchmark Ensemble");
    line("Creator:generator");
    line("Version:Hard");
    line("Source:");
    line("Tags:generated benchmark corpus fast slow stream jump");
    line("BeatmapID:" + std::to_string(pick(1, 4000000)));
    line("BeatmapSetID:" + std::to_string(pick(1, 2000000)));
    line("");
    line("[Difficulty]");
    line("HPDrainRate:5");
    line("CircleSize:4");
    line("OverallDifficulty:8");
    line("ApproachRate:9");
    line("SliderMultiplier:1.8");
    line("SliderTickRate:1");
    line("");
    line("[Events]");
    line("//Background and Video events");
    line("0,0,\"bg.jpg\",0,0");
    line("//Break Periods");
    line("2,60000,68000");
    line("//Storyboard Layer 0 (Background)");
    line("");
    line("[TimingPoints]");
    int t = pick(0, 2000);
    for (int i = 0; i < shape.timing_points; ++i) {
        t += pick(500, 4000);
        if (i % 4 == 0)
            line(std::to_string(t) + ",333.333333333333,4,2,1,60,1,0");
        else
            line(std::to_string(t) + ",-" + std::to_string(pick(50, 200)) + ",4,2,1," + std::to_string(pick(30, 90)) +
                 ",0,0");
    }
    line("");
    line("[Colours]");
    for (int i = 1; i <= 4; ++i)
        line("Combo" + std::to_string(i) + " : " + std::to_string(pick(0, 255)) + "," + std::to_string(pick(0, 255)) +
             "," + std::to_string(pick(0, 255)));
    line("");
    line("[HitObjects]");
    t = pick(1000, 3000);
    for (int i = 0; i < shape.hit_objects; ++i) {
        t += pick(100, 400);
        const std::string head = std::to_string(pick(0, 512)) + "," + std::to_string(pick(0, 384)) + "," +
                                 std::to_string(t) + ",";
        const int kind = pick(0, 99);
        if (kind < 55) {
            line(head + (i % 8 == 0 ? "5" : "1") + ",0,0:0:0:0:");
        } else if (kind < 97) {
            std::string path(1, "BLPC"[pick(0, 3)]);
            const int points = pick(1, 12);
            for (int p = 0; p < points; ++p) path += "|" + std::to_string(pick(0, 512)) + ":" + std::to_string(pick(0, 384));
            line(head + "2,0," + path + "," + std::to_string(pick(1, 3)) + "," + std::to_string(pick(20, 300)) +
                 "." + std::to_string(pick(0, 999999)) + ",2|0,0:0|0:0,0:0:0:0:");
        } else {
            line("256,192," + std::to_string(t) + ",12,0," + std::to_string(t + pick(500, 3000)) + ",0:0:0:0:");
        }
    }
    return s;
}

}  // namespace quarn::bench
