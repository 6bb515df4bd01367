// The [Events] line walk and the object, loop and trigger lines (command
// lines are in commands.cpp).
#include "storyboard/reader.h"

#include <algorithm>

#include "engine/lines.h"
#include "sections/events.h"
#include "simd/search.h"
#include "storyboard/fields.h"
#include "storyboard/tables.h"
#include "text/integers.h"
#include "text/whitespace.h"

namespace quarn::storyboard {

namespace {

uint32_t saturated_line(uint64_t number) {
    return number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
}

// Spaces and underscores both add depth; a tab is no depth byte, so a line that starts with a tab
// has depth 0.
bool is_depth_byte(uint8_t c) { return c == ' ' || c == '_'; }

// A failed field read: a field that is not there (an empty last field
// neither), or one that is no number (an empty one in the middle too).
uint32_t failure_code(field_status status, const field_cursor& f) {
    return status == field_status::missing && f.at_end() ? QUARN_SB_WRONG_VALUE_COUNT : QUARN_SB_BAD_NUMBER;
}

}  // namespace

// Each content line goes by its depth to object_line or member_line with its 1-based number and
// byte offset; the walk stops at a header line and returns its start for the caller to read.
const uint8_t* events_reader::read_section(const uint8_t* data, const uint8_t* start, const uint8_t* end,
                                           uint64_t line_number) {
    const uint8_t* pos = start;
    // The next '$' at or after the current line: one search over the
    // section finds every line that has variables.
    const uint8_t* next_dollar = simd::find_byte(pos, end, '$');
    while (pos < end) {
        const uint8_t first = *pos;
        if (first == '\r' || first == '\n') {
            pos = after_break(pos, end);
            ++line_number;
            continue;
        }
        const line_span l = event_line(pos, end);
        if (first == '[' && is_section_header(l.begin, static_cast<size_t>(l.end - l.begin))) return pos;
        const line_place at{line_number, static_cast<uint64_t>(pos - data)};
        pos = l.next;
        ++line_number;
        // Whitespace is skipped only to find blank and comment lines, which are passed over
        // without closing anything; depth is still counted from the raw line start.
        const uint8_t* content = is_ascii_whitespace(first) ? skip_ascii_whitespace(l.begin, l.end) : l.begin;
        if (content == l.end || is_comment(content, l.end)) continue;

        const uint8_t* body = l.begin;
        while (body < l.end && is_depth_byte(*body)) ++body;
        // Depth counts the leading depth bytes: " _M,0,0,500" has depth 2 and body "M,0,0,500".
        const uint32_t depth = static_cast<uint32_t>(std::min<uint64_t>(body - l.begin, UINT32_MAX));
        line_body b{body, l.end, false};
        // The cached '$' is searched for again only once the walk has passed it, so one search
        // serves every line up to the next '$'.
        if (next_dollar < l.begin) next_dollar = simd::find_byte(l.begin, end, '$');
        if (next_dollar < l.end) {
            // Only the body after the depth prefix is substituted, so a variable cannot change a
            // line's depth; an undefined variable is noted and the line is still read.
            const substituted_line s = substitute(variables_, body, l.end, next_dollar);
            if (s.undefined_field != QUARN_SB_NO_FIELD) note(at, QUARN_SB_UNDEFINED_VARIABLE, s.undefined_field);
            if (s.too_long) {
                // Unreadable: dropped as a line of its depth is.
                if (depth == 0) {
                    // As for an unreadable object line, the previous object closes first and this
                    // drop becomes the diagnostic that counts the member lines after it.
                    close_object();
                    orphans_ = drop(at, QUARN_SB_LINE_TOO_LONG, QUARN_SB_NO_FIELD);
                    group_orphans_ = none;
                } else if (object_open_ && depth == 1) {
                    close_group();
                    group_orphans_ = drop(at, QUARN_SB_LINE_TOO_LONG, QUARN_SB_NO_FIELD);
                } else {
                    drop(at, QUARN_SB_LINE_TOO_LONG, QUARN_SB_NO_FIELD);
                }
                continue;
            }
            b = {s.begin, s.end, s.rewritten};
        }
        if (depth == 0)
            object_line(at, b);
        else
            member_line(at, depth, b);
    }
    return end;
}

void events_reader::object_line(const line_place& at, const line_body& body) {
    // The previous object and its group close before this line is read, even if it then fails;
    // both orphan counters restart so later lines are not counted under an earlier drop.
    close_object();
    orphans_ = none;
    group_orphans_ = none;

    field_cursor f(body.begin, body.end);
    const text_ref type = f.text();
    const auto* entry = keyed_table_find(object_type_table, type.data, type.length);
    if (entry == nullptr) {
        orphans_ = drop(at, QUARN_SB_UNKNOWN_EVENT_TYPE, 0);
        return;
    }
    if (entry->payload == parser_event) return;  // parse() reads it; commands after it have no object

    quarn_sb_object o{};
    o.kind = static_cast<uint8_t>(entry->payload);
    o.line = saturated_line(at.number);
    // Every failure below drops the line the same way: nothing is pushed and the member lines
    // after it count under the drop.
    auto fail = [&](uint32_t code, uint32_t field) { orphans_ = drop(at, code, field); };
    // Reads a layer or origin word, or its number via parse_enum, rejecting anything outside
    // 0..limit; an absent field is a wrong value count, not an unknown word.
    auto enum_field = [&](const auto& table, int32_t limit, uint32_t code, uint8_t& out) {
        if (f.done()) {
            fail(QUARN_SB_WRONG_VALUE_COUNT, f.index());
            return false;
        }
        const uint32_t field = f.index();
        const int_result r = parse_enum(f.text(), table);
        if (!r.ok || r.value < 0 || r.value > limit) {
            fail(code, field);
            return false;
        }
        out = static_cast<uint8_t>(r.value);
        return true;
    };
    auto number_field = [&](double& out) {
        const uint32_t field = f.index();
        const field_status s = f.number(out);
        if (s != field_status::ok) fail(failure_code(s, f), field);
        return s == field_status::ok;
    };
    // The path, read as parse() reads a background's file name: the field
    // after the comma that ends the field before it.
    auto path_field = [&]() {
        if (f.done()) {
            fail(QUARN_SB_WRONG_VALUE_COUNT, f.index());
            return false;
        }
        // kept_text copies the name when the body lies in the variable buffer, which the next
        // substituted line overwrites.
        o.path = kept_text(read_event_file_name(f.position() - 1, body.end).name, body);
        f.skip();
        return true;
    };
    auto no_more_fields = [&]() {
        if (!f.done()) fail(QUARN_SB_WRONG_VALUE_COUNT, f.index());
        return f.done();
    };

    // Only a sample has a time of its own; for other kinds this 0 seeds a lifetime that counts
    // only once has_lifetime_ is set.
    double sample_time = 0;
    if (o.kind == QUARN_SB_SAMPLE) {
        if (!number_field(sample_time) || !enum_field(layer_table, 4, QUARN_SB_UNKNOWN_LAYER, o.layer) ||
            !path_field())
            return;
        // Volume is optional: "Sample,500,0,x.wav" keeps 100, "Sample,500,0,x.wav,70" gives 70.
        o.volume = 100;
        if (!f.done() && !number_field(o.volume)) return;
        if (!no_more_fields()) return;
    } else {
        if (!enum_field(layer_table, 4, QUARN_SB_UNKNOWN_LAYER, o.layer) ||
            !enum_field(origin_table, 9, QUARN_SB_UNKNOWN_ORIGIN, o.origin) || !path_field() ||
            !number_field(o.x) || !number_field(o.y))
            return;
        if (o.kind == QUARN_SB_ANIMATION) {
            int64_t frames = 0;
            const uint32_t frames_field = f.index();
            const field_status s = f.integer(frames);
            if (s != field_status::ok) {
                fail(failure_code(s, f), frames_field);
                return;
            }
            o.frame_count = frames < 1 ? 1u : static_cast<uint32_t>(frames);
            if (!number_field(o.frame_delay)) return;
            // The loop type is optional, and a bad one is only noted: the object is kept with its
            // zero-initialised loop_type.
            if (!f.done()) {
                const uint32_t field = f.index();
                const int_result r = parse_enum(f.text(), loop_type_table);
                if (r.ok && (r.value == 0 || r.value == 1))
                    o.loop_type = static_cast<uint8_t>(r.value);
                else
                    note(at, QUARN_SB_UNKNOWN_LOOP_TYPE, field);
            }
        }
        if (!no_more_fields()) return;
    }

    // The object's commands, loops and triggers are the records appended from here until it
    // closes, so the current counts mark where its ranges begin.
    o.first_command = static_cast<uint32_t>(out_.commands.count);
    o.first_loop = static_cast<uint32_t>(out_.loops.count);
    o.first_trigger = static_cast<uint32_t>(out_.triggers.count);
    object_ = o;
    object_open_ = true;
    // The pushed record is a placeholder; close_object writes the finished copy in object_ over it
    // once counts and lifetime are known.
    object_index_ = out_.objects.push(o);
    has_lifetime_ = o.kind == QUARN_SB_SAMPLE;
    first_start_ = last_end_ = sample_time + time_offset_;
}

void events_reader::member_line(const line_place& at, uint32_t depth, const line_body& body) {
    // Lines with no open object are reported once: the first is dropped as outside any object, and
    // each later one is only counted under that drop or under a dropped object line.
    if (!object_open_) {
        if (orphans_ != none)
            out_.count_under(orphans_);
        else
            orphans_ = drop(at, QUARN_SB_COMMAND_OUTSIDE_OBJECT, QUARN_SB_NO_FIELD);
        return;
    }
    // A line of nothing but its depth prefix ("___") has no letter: an
    // unknown command (the byte after it is never looked at).
    const bool empty = body.begin == body.end;
    const uint8_t letter = empty ? 0 : *body.begin;
    const bool opens_group =
        (letter == 'L' || letter == 'T') && (body.end - body.begin == 1 || body.begin[1] == ',');
    if (depth == 1) {
        close_group();
        group_orphans_ = none;
        if (!opens_group)
            command_line(at, body, false);
        else if (letter == 'L')
            loop_line(at, body);
        else
            trigger_line(at, body);
        return;
    }
    if (group_orphans_ != none) {
        out_.count_under(group_orphans_);
        return;
    }
    // A nested group is dropped without setting group_orphans_, so the deeper lines after it are
    // read as members of the outer open group.
    if (opens_group) {
        drop(at, QUARN_SB_NESTED_GROUP, 0);
        return;
    }
    // Deeper lines with no open group are noted but kept as commands of the object itself.
    if (group_ == group::none) {
        note(at, QUARN_SB_COMMAND_OUTSIDE_GROUP, QUARN_SB_NO_FIELD);
        command_line(at, body, false);
        return;
    }
    command_line(at, body, true);
}

void events_reader::loop_line(const line_place& at, const line_body& body) {
    // Reads "L,start,count"; field tracks the field being read so a failure names it, and any drop
    // here counts the deeper lines under it.
    field_cursor f(body.begin, body.end);
    f.skip();
    double start = 0;
    int64_t count = 0;
    uint32_t field = f.index();
    field_status s = f.number(start);
    if (s == field_status::ok) {
        field = f.index();
        s = f.integer(count);
    }
    if (s != field_status::ok) {
        group_orphans_ = drop(at, failure_code(s, f), field);
        return;
    }
    if (!f.done()) {
        group_orphans_ = drop(at, QUARN_SB_WRONG_VALUE_COUNT, f.index());
        return;
    }
    // The end time waits for the body span, so close_group rewrites the pushed record; the body
    // counters restart for the commands that follow.
    loop_ = {};
    loop_.start_time = start + time_offset_;
    loop_.loop_count = count < 1 ? 1u : static_cast<uint32_t>(count);
    loop_.object = static_cast<uint32_t>(object_index_);
    loop_.first_command = static_cast<uint32_t>(out_.commands.count);
    loop_.line = saturated_line(at.number);
    group_ = group::loop;
    group_index_ = out_.loops.push(loop_);
    body_commands_ = 0;
}

void events_reader::trigger_line(const line_place& at, const line_body& body) {
    field_cursor f(body.begin, body.end);
    f.skip();
    auto fail = [&](uint32_t code, uint32_t field) { group_orphans_ = drop(at, code, field); };
    if (f.done()) return fail(QUARN_SB_WRONG_VALUE_COUNT, f.index());
    const text_ref name = trim_whitespace(f.text());
    double times[2] = {0, 0};
    for (double& t : times) {
        const uint32_t field = f.index();
        const field_status s = f.number(t);
        if (s != field_status::ok) return fail(failure_code(s, f), field);
    }
    int64_t group_number = 0;
    if (!f.done()) {
        const uint32_t field = f.index();
        const field_status s = f.integer(group_number);
        if (s != field_status::ok) return fail(failure_code(s, f), field);
    }
    if (!f.done()) return fail(QUARN_SB_WRONG_VALUE_COUNT, f.index());
    // An end before its start is noted against field 3, the end time, and raised to the start:
    // "T,HitSound,500,200" runs from 500 to 500.
    if (times[1] < times[0]) {
        note(at, QUARN_SB_END_BEFORE_START, 3);
        times[1] = times[0];
    }
    trigger_ = {};
    trigger_.name = kept_text(name, body);
    trigger_.start_time = times[0] + time_offset_;
    trigger_.end_time = times[1] + time_offset_;
    trigger_.object = static_cast<uint32_t>(object_index_);
    trigger_.first_command = static_cast<uint32_t>(out_.commands.count);
    trigger_.line = saturated_line(at.number);
    trigger_.group_number = static_cast<int32_t>(group_number);
    group_ = group::trigger;
    group_index_ = out_.triggers.push(trigger_);
}

void events_reader::close_group() {
    // The group's final record overwrites the slot pushed when it opened; its command count is the
    // commands appended since then.
    const uint32_t commands = static_cast<uint32_t>(out_.commands.count);
    if (group_ == group::loop) {
        loop_.command_count = commands - loop_.first_command;
        if (body_commands_ != 0) {
            loop_.body_start = body_first_;
            loop_.body_length = body_last_ - body_first_;
            // The body repeats loop_count times from the loop's first command: start 1000, body
            // span 0 to 500 and count 3 give end 1000 + 3 × 500 = 2500.
            const double first = loop_.start_time + loop_.body_start;
            loop_.end_time = first + static_cast<double>(loop_.loop_count) * loop_.body_length;
            // The loop widens the object's lifetime, or becomes it when the object had none; an
            // empty loop leaves the lifetime untouched.
            first_start_ = has_lifetime_ ? std::min(first_start_, first) : first;
            last_end_ = has_lifetime_ ? std::max(last_end_, loop_.end_time) : loop_.end_time;
            has_lifetime_ = true;
        } else {
            loop_.end_time = loop_.start_time;
        }
        if (quarn_sb_loop* slot = out_.loops.at(group_index_)) *slot = loop_;
    } else if (group_ == group::trigger) {
        trigger_.command_count = commands - trigger_.first_command;
        if (quarn_sb_trigger* slot = out_.triggers.at(group_index_)) *slot = trigger_;
    }
    group_ = group::none;
}

void events_reader::close_object() {
    // The group closes first so its commands and loop span are in before the object's totals and
    // lifetime are taken; it runs even with no object open.
    close_group();
    if (!object_open_) return;
    quarn_sb_object& o = object_;
    o.command_count = static_cast<uint32_t>(out_.commands.count - o.first_command);
    o.loop_count = static_cast<uint32_t>(out_.loops.count - o.first_loop);
    o.trigger_count = static_cast<uint32_t>(out_.triggers.count - o.first_trigger);
    if (has_lifetime_) {
        o.start_time = first_start_;
        o.end_time = last_end_;
    } else {
        o.flags |= QUARN_SB_OBJECT_NO_LIFETIME;
    }
    if (o.trigger_count != 0) o.flags |= QUARN_SB_OBJECT_TRIGGERS;
    if (quarn_sb_object* slot = out_.objects.at(object_index_)) *slot = o;
    object_open_ = false;
}

}  // namespace quarn::storyboard
