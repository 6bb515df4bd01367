// Storyboard files made by a fixed, seeded generator (the same bytes on every
// machine and compiler: each statement draws at most one number, since the
// order in which operands are evaluated differs between compilers): objects
// of every kind, layer and origin, every command and easing, steps, loops,
// triggers, variables, depth written with spaces or underscores, and now and
// then a line broken in one of the ways the reader reports. They feed the
// analysis dump compared across targets and the fuzzers' seeds.
#pragma once

#include <cstdint>
#include <string>

#include "splitmix64.h"

namespace quarn::fuzz {

inline std::string generated_storyboard(uint64_t seed, int objects = 40) {
    splitmix64 r(seed);
    std::string out;
    // Appends one drawn integer, or one drawn decimal (two draws, in order).
    auto number = [&](int64_t low, int64_t high) { out += std::to_string(r.range(low, high)); };
    auto decimal = [&](int64_t low, int64_t high) {
        number(low, high);
        out += '.';
        number(0, 999);
    };
    static const char* const layers[] = {"Background", "Fail", "Pass", "Foreground", "Overlay", "0", "3", "4"};
    static const char* const origins[] = {"TopLeft", "Centre", "CentreLeft", "TopRight", "BottomCentre",
                                          "TopCentre", "Custom", "CentreRight", "BottomLeft", "BottomRight", "1", "9"};
    static const char* const broken[] = {" Q,0,0,1,1", " F,0,0,1", " M,0,0,1,1,2,3", " F,0,x,1,1", "  L,0,1",
                                         " P,0,0,1,Z", "Sprite,Nowhere,Centre,a.png,0,0", " F,0,5,1,1",
                                         " F,40,0,1,1", " F,0,0,1,$nothing"};
    static const char* const letters[] = {"F", "M", "MX", "MY", "S", "V", "R", "C"};
    static const int per_set[] = {1, 2, 1, 1, 1, 2, 1, 3};
    static const char* const parameters[] = {"H", "V", "A"};

    if (r.chance(50)) out += "osu file format v14\n\n";
    out += "[Variables]\n$dur=";
    number(100, 900);
    out += "\n$pos=";
    number(0, 640);
    out += ",";
    number(0, 480);
    out += "\n$img=\"sb/";
    number(0, 9);
    out += ".png\"\n\n[Events]\n";
    for (int i = 0; i < objects; ++i) {
        const uint64_t kind = r.below(10);
        if (kind == 0) {
            out += "Sample,";
            number(0, 60000);
            out += ",";
            number(0, 4);
            out += ",s.wav";
            if (r.chance(50)) {
                out += ",";
                number(0, 100);
            }
            out += "\n";
            continue;
        }
        const bool animation = kind == 1;
        out += animation ? "Animation," : (r.chance(20) ? "4," : "Sprite,");
        out += r.pick(layers);
        out += ",";
        out += r.pick(origins);
        out += ",";
        if (r.chance(30)) {
            out += "$img";
        } else {
            out += "\"sb/p";
            number(0, 99);
            out += ".png\"";
        }
        if (r.chance(20)) {
            out += ",$pos";
        } else {
            out += ",";
            number(-100, 740);
            out += ",";
            decimal(-50, 530);
        }
        if (animation) {
            out += ",";
            number(1, 12);
            out += ",";
            decimal(10, 200);
            if (r.chance(50)) out += ",LoopOnce";
        }
        out += "\n";
        const uint64_t lines = r.below(12);
        int64_t t = r.range(0, 60000);
        bool in_group = false;
        for (uint64_t k = 0; k < lines; ++k) {
            if (r.chance(4)) {
                out += r.pick(broken);
                out += "\n";
                continue;
            }
            const uint64_t what = r.below(14);
            if (what == 0 || what == 1) {
                out += what == 0 ? " L," : (r.chance(50) ? " T,HitSoundClap," : " T,Passing,");
                out += std::to_string(t);
                out += ",";
                number(what == 0 ? 1 : t, what == 0 ? 5 : t + 5000);
                out += "\n";
                in_group = true;
                continue;
            }
            in_group = in_group && r.chance(70);
            if (in_group)
                out += r.chance(50) ? "  " : "__";
            else
                out += " ";
            const int64_t start = in_group ? r.range(0, 500) : (t += r.range(0, 800));
            if (what % 9 == 8) {
                out += "P,0,";
                out += std::to_string(start);
                out += ",";
                if (r.chance(60)) number(start, start + 2000);
                out += ",";
                out += r.pick(parameters);
                out += "\n";
                continue;
            }
            const size_t letter = static_cast<size_t>(what % 8);
            out += letters[letter];
            out += ",";
            number(0, 34);
            out += ",";
            out += std::to_string(start);
            out += ",";
            if (r.chance(85)) number(start, start + 2000);
            const uint64_t sets = r.chance(20) ? 3 : (r.chance(25) ? 1 : 2);
            for (uint64_t v = 0; v < sets * static_cast<uint64_t>(per_set[letter]); ++v) {
                out += ",";
                if (letter == 7)
                    number(0, 255);
                else
                    decimal(-3, 700);
            }
            out += r.chance(10) ? "\r\n" : "\n";
        }
    }
    return out;
}

}  // namespace quarn::fuzz
