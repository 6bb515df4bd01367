// Command lines: letter,easing,startTime,endTime,values... (see
// include/quarn_storyboard.h). Each step of a line becomes one record; a line
// that fails anywhere leaves none.
#include <algorithm>

#include "storyboard/fields.h"
#include "storyboard/reader.h"
#include "storyboard/tables.h"
#include "text/whitespace.h"

namespace quarn::storyboard {

namespace {

// The command type of the letter field at `begin` (0 when it is none) and
// where the field after it starts. The letters are one or two bytes long.
struct letter_field {
    uint32_t type;
    const uint8_t* rest;
};

letter_field read_letter(const uint8_t* begin, const uint8_t* end) {
    if (begin == end) return {0, end};
    const uint8_t* after = begin + 1;
    uint32_t type = 0;
    if (after == end || *after == ',') {
        switch (*begin) {
            case 'F': type = QUARN_SB_FADE; break;
            case 'M': type = QUARN_SB_MOVE; break;
            case 'S': type = QUARN_SB_SCALE; break;
            case 'V': type = QUARN_SB_VECTOR_SCALE; break;
            case 'R': type = QUARN_SB_ROTATE; break;
            case 'C': type = QUARN_SB_COLOUR; break;
            case 'P': type = QUARN_SB_PARAMETER; break;
            default: break;
        }
    } else if (*begin == 'M' && (*after == 'X' || *after == 'Y') && (after + 1 == end || after[1] == ',')) {
        type = *after == 'X' ? QUARN_SB_MOVE_X : QUARN_SB_MOVE_Y;
        ++after;
    }
    return {type, after};
}

// The values of a command line: one set (start and end values equal), or a
// step for each set after the first, of the first step's duration, each
// from the previous end values. K values a set, so the reads unroll.
struct value_sets {
    field_cursor& f;
    quarn_sb_command& c;
    storyboard_output& out;
    double start;
    double end;
    double last_end = 0;
    field_status failure = field_status::ok;
    uint32_t failed_field = 0;

    template <uint32_t K>
    [[gnu::always_inline]] bool read_set(double (&values)[3]) {
        for (uint32_t i = 0; i < K; ++i) {
            const uint32_t field = f.index();
            if (const field_status s = f.number(values[i]); s != field_status::ok) {
                failure = s;
                failed_field = field;
                return false;
            }
        }
        return true;
    }

    template <uint32_t K>
    bool read() {
        last_end = end;
        if (!read_set<K>(c.start_values)) return false;
        if (f.done()) {
            for (uint32_t i = 0; i < K; ++i) c.end_values[i] = c.start_values[i];
            out.push_command(c);
            return true;
        }
        const uint64_t first = out.commands.count;
        const double duration = end - start;
        for (uint64_t step = 0; !f.done(); ++step) {
            if (!read_set<K>(c.end_values)) {
                out.commands.count = first;  // a line that fails leaves no step
                return false;
            }
            const double shift = static_cast<double>(step) * duration;
            c.start_time = start + shift;
            c.end_time = end + shift;
            out.push_command(c);
            for (uint32_t i = 0; i < K; ++i) c.start_values[i] = c.end_values[i];
        }
        last_end = c.end_time;
        return true;
    }
};

}  // namespace

void events_reader::command_line(const line_place& at, const line_body& body, bool in_group) {
    const letter_field letter = read_letter(body.begin, body.end);
    if (letter.type == 0) {
        drop(at, QUARN_SB_UNKNOWN_COMMAND, 0);
        return;
    }
    // The cursor starts at field 1; a line that is only a letter has none.
    field_cursor f(letter.rest == body.end ? body.end : letter.rest + 1, body.end, 1);
    if (letter.rest == body.end) {
        drop(at, QUARN_SB_WRONG_VALUE_COUNT, 1);
        return;
    }
    auto fail = [&](field_status s, uint32_t field) {
        drop(at, s == field_status::missing && f.at_end() ? QUARN_SB_WRONG_VALUE_COUNT : QUARN_SB_BAD_NUMBER, field);
    };

    int64_t easing = 0;
    if (const field_status s = f.integer(easing); s != field_status::ok) return fail(s, 1);
    double start = 0;
    if (const field_status s = f.number(start); s != field_status::ok) return fail(s, 2);
    double end = start;
    if (f.done()) return fail(field_status::missing, 3);
    if (f.next_is_empty()) {
        f.skip();
    } else if (const field_status s = f.number(end); s != field_status::ok) {
        return fail(s, 3);
    }
    if (easing < 0 || easing >= QUARN_SB_EASING_COUNT) {
        note(at, QUARN_SB_UNKNOWN_EASING, 1);
        easing = 0;
    }
    if (end < start) {
        note(at, QUARN_SB_END_BEFORE_START, 3);
        end = start;
    }
    if (!in_group) {
        start += time_offset_;
        end += time_offset_;
    }

    quarn_sb_command c{};
    c.object = static_cast<uint32_t>(object_index_);
    c.group = QUARN_SB_NONE;
    if (in_group) {
        c.group = static_cast<uint32_t>(group_index_);
        c.group_kind = group_ == group::loop ? QUARN_SB_IN_LOOP : QUARN_SB_IN_TRIGGER;
    }
    c.line = at.number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(at.number);
    c.type = static_cast<uint8_t>(letter.type);
    c.easing = static_cast<uint8_t>(easing);
    c.start_time = start;
    c.end_time = end;
    double last_end = end;

    if (letter.type == QUARN_SB_PARAMETER) {
        if (f.done()) return fail(field_status::missing, 4);
        const text_ref value = trim_whitespace(f.text());
        const uint8_t p = value.length == 1 ? *value.data : 0;
        if (p != 'H' && p != 'V' && p != 'A') {
            drop(at, value.length == 0 ? QUARN_SB_WRONG_VALUE_COUNT : QUARN_SB_UNKNOWN_PARAMETER, 4);
            return;
        }
        if (!f.done()) {
            drop(at, QUARN_SB_WRONG_VALUE_COUNT, f.index());
            return;
        }
        c.parameter = p;
        out_.push_command(c);
    } else {
        value_sets sets{f, c, out_, start, end};
        bool ok = false;
        switch (values_per_set[letter.type]) {
            case 1: ok = sets.read<1>(); break;
            case 2: ok = sets.read<2>(); break;
            default: ok = sets.read<3>(); break;
        }
        if (!ok) return fail(sets.failure, sets.failed_field);
        last_end = sets.last_end;
    }

    // The spans that lifetimes are made of (triggers have none).
    if (!in_group) {
        first_start_ = has_lifetime_ ? std::min(first_start_, start) : start;
        last_end_ = has_lifetime_ ? std::max(last_end_, last_end) : last_end;
        has_lifetime_ = true;
    } else if (group_ == group::loop) {
        body_first_ = body_commands_ != 0 ? std::min(body_first_, start) : start;
        body_last_ = body_commands_ != 0 ? std::max(body_last_, last_end) : last_end;
        ++body_commands_;
    }
}

}  // namespace quarn::storyboard
