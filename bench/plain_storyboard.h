// The storyboard reader a user would write without the library, the yardstick
// of the storyboard rows as bench/plain_parser.h is of the parse: split the
// text into lines and fields, replace variables with std::string, convert
// numbers with std::from_chars, push objects, commands (one per step), loops
// and triggers into std::vectors. It reads the same lines as the library, with
// the same depth, shorthand and step rules, but none of its diagnostics.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/plain_parser.h"

namespace quarn::bench::plain_storyboard {

// Each object records the index of nothing else: commands, loops and triggers point back to it by
// position in objects. Sample objects (kind 5) fill only layer, path and time, so origin stays
// empty and x and y stay zero. frame_count and frame_delay are set only for animations.
struct object {
    int kind;  // 4 sprite, 5 sample, 6 animation
    std::string layer, origin, path;
    double x = 0, y = 0, time = 0, frame_delay = 0;
    int frame_count = 0;
};
// Holds one step of a command line. from and to use only the first k slots, where k comes from
// values_per_set; P commands leave both all zero. group stays -1 unless the command sits inside an
// open loop or trigger, and in_trigger says which vector group indexes.
struct command {
    std::string letter;
    int easing = 0;
    double start = 0, end = 0;
    double from[3] = {}, to[3] = {};
    size_t object = 0;
    int group = -1;  // index into loops or triggers
    bool in_trigger = false;
};
struct loop {
    double start;
    int count;
    size_t object;
};
struct trigger {
    std::string name;
    double start, end;
    size_t object;
};
// invalid_lines counts the [Events] lines that read rejected. variables keeps the [Variables]
// entries in file order, with each name including its leading '$'.
struct storyboard {
    std::vector<object> objects;
    std::vector<command> commands;
    std::vector<loop> loops;
    std::vector<trigger> triggers;
    std::vector<std::pair<std::string, std::string>> variables;
    int invalid_lines = 0;
};

namespace detail {

using plain::detail::number;
using plain::detail::split;
using plain::detail::trim;

// Gives the number of values in one set of a command. M and V take two and C takes three; every
// other letter takes one.
inline size_t values_per_set(std::string_view letter) {
    if (letter == "M" || letter == "V") return 2;
    if (letter == "C") return 3;
    return 1;
}

// Returns false without pushing anything when the line has fewer than five fields, any number
// fails to convert, or the value count is not a multiple of the set size.
inline bool command_line(storyboard& sb, std::string_view body, bool in_group, bool trigger,
                         std::vector<std::string_view>& f) {
    split(body, ',', f);
    if (f.size() < 5) return false;
    command c;
    c.letter = std::string(f[0]);
    // read calls this only while has_object is true, so objects is non-empty and this is the
    // latest object.
    c.object = sb.objects.size() - 1;
    if (in_group) {
        c.in_trigger = trigger;
        // The group index points at the latest loop or trigger, which read pushes before the lines
        // nested under it.
        c.group = static_cast<int>(trigger ? sb.triggers.size() : sb.loops.size()) - 1;
    }
    if (!number(f[1], c.easing) || !number(f[2], c.start)) return false;
    // An empty end field makes the command instantaneous: end equals start.
    if (trim(f[3]).empty()) c.end = c.start;
    else if (!number(f[3], c.end)) return false;
    // P lines need a fifth field to pass the size check, but no value after the fourth field is
    // converted.
    if (c.letter == "P") {
        sb.commands.push_back(c);
        return true;
    }
    const size_t k = values_per_set(c.letter);
    const size_t n = f.size() - 4;
    // For example, M with five values gives n=5 and k=2, so the line is rejected.
    if (n % k != 0) return false;
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        if (!number(f[4 + i], v[i])) return false;
    // A single set gives one step whose from and to are both that set. Otherwise each pair of
    // neighbouring sets is one step, so n=6 with k=2 is three sets and two steps.
    const size_t steps = n == k ? 1 : n / k - 1;
    const double duration = c.end - c.start;
    for (size_t s = 0; s < steps; ++s) {
        command step = c;
        for (size_t i = 0; i < k; ++i) {
            step.from[i] = v[s * k + i];
            step.to[i] = n == k ? v[i] : v[(s + 1) * k + i];
        }
        // Step s is shifted by s durations. With start 100 and end 200, step 1 runs from 200 to
        // 300. A zero duration puts every step at the same time.
        step.start = c.start + static_cast<double>(s) * duration;
        step.end = c.end + static_cast<double>(s) * duration;
        sb.commands.push_back(step);
    }
    return true;
}

inline bool object_line(storyboard& sb, std::string_view line, std::vector<std::string_view>& f) {
    split(line, ',', f);
    object o;
    if (f[0] == "Sprite" || f[0] == "4") o.kind = 4;
    else if (f[0] == "Animation" || f[0] == "6") o.kind = 6;
    else if (f[0] == "Sample" || f[0] == "5") o.kind = 5;
    else return false;
    // Trims the field and strips a single pair of surrounding quotes. layer and origin are copied
    // untrimmed.
    auto unquote = [](std::string_view s) {
        s = trim(s);
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
        return std::string(s);
    };
    // Fields beyond the ones read here are ignored. Animations additionally need the frame count
    // at field 6 and the delay at field 7.
    if (o.kind == 5) {
        if (f.size() < 4 || !number(f[1], o.time)) return false;
        o.layer = std::string(f[2]);
        o.path = unquote(f[3]);
    } else {
        if (f.size() < 6 || !number(f[4], o.x) || !number(f[5], o.y)) return false;
        o.layer = std::string(f[1]);
        o.origin = std::string(f[2]);
        o.path = unquote(f[3]);
        if (o.kind == 6 && (f.size() < 8 || !number(f[6], o.frame_count) || !number(f[7], o.frame_delay)))
            return false;
    }
    sb.objects.push_back(std::move(o));
    return true;
}

}  // namespace detail

// Any line starting with '[' sets both section flags. An unknown header therefore turns both off,
// and lines are skipped until [Events] or [Variables] appears.
inline storyboard read(std::string_view text) {
    storyboard sb;
    std::vector<std::string_view> f;
    bool events = false, variables = false, has_object = false, in_group = false, in_trigger = false;
    std::string replaced;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A final line with no newline consumes the rest of the text.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines and // comment lines are skipped in every section and never counted as
        // invalid.
        if (detail::trim(line).empty() || detail::trim(line).substr(0, 2) == "//") continue;
        if (line.front() == '[') {
            events = detail::trim(line) == "[Events]";
            variables = detail::trim(line) == "[Variables]";
            continue;
        }
        if (variables) {
            const size_t eq = line.find('=');
            // The value is everything after the first '=', untrimmed. Lines not starting with '$'
            // are dropped silently.
            if (line.front() == '$' && eq != std::string_view::npos)
                sb.variables.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
            continue;
        }
        if (!events) continue;
        // Longer names go first so that $ab is not consumed by $a. The search resumes after the
        // inserted value, so a value that contains its own name cannot loop.
        if (line.find('$') != std::string_view::npos && !sb.variables.empty()) {
            replaced = std::string(line);
            std::vector<std::pair<std::string, std::string>> by_length = sb.variables;
            std::sort(by_length.begin(), by_length.end(),
                      [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
            for (const auto& [name, value] : by_length)
                for (size_t at = replaced.find(name); at != std::string::npos; at = replaced.find(name, at + value.size()))
                    replaced.replace(at, name.size(), value);
            // line now views replaced, which stays unchanged until the next line that needs
            // substitution.
            line = replaced;
        }
        size_t depth = 0;
        while (depth < line.size() && (line[depth] == ' ' || line[depth] == '_')) ++depth;
        const std::string_view body = line.substr(depth);
        bool ok = true;
        if (depth == 0) {
            in_group = false;
            has_object = detail::object_line(sb, body, f);
            // A depth-0 line that is not an object is valid only as one of these kinds. It still
            // clears has_object, so the lines nested under it are rejected.
            ok = has_object || f[0] == "0" || f[0] == "1" || f[0] == "2" || f[0] == "Video" || f[0] == "Break";
        } else if (!has_object) {
            ok = false;
        } else if (body.substr(0, 2) == "L,") {
            detail::split(body, ',', f);
            loop l{0, 0, sb.objects.size() - 1};
            ok = f.size() == 3 && detail::number(f[1], l.start) && detail::number(f[2], l.count);
            if (ok) sb.loops.push_back(l);
            // A rejected loop closes the group, so the commands below it attach only to the
            // object.
            in_group = ok;
            in_trigger = false;
        } else if (body.substr(0, 2) == "T,") {
            detail::split(body, ',', f);
            trigger t{"", 0, 0, sb.objects.size() - 1};
            ok = f.size() >= 4 && detail::number(f[2], t.start) && detail::number(f[3], t.end);
            t.name = std::string(f[1]);
            if (ok) sb.triggers.push_back(std::move(t));
            in_group = ok;
            in_trigger = true;
        } else {
            // A depth-1 command closes any open group. Commands at depth 2 or more join a group
            // only while one is still open.
            if (depth == 1) in_group = false;
            ok = detail::command_line(sb, body, in_group && depth > 1, in_trigger, f);
        }
        sb.invalid_lines += !ok;
    }
    return sb;
}

}  // namespace quarn::bench::plain_storyboard
