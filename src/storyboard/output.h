// The caller's arrays of a read: elements are written while they fit and
// counted always, so that a first call with capacities of 0 learns every size
// and a second call with that much room gets the whole result.
#pragma once

#include <cstdint>
#include <cstring>

#include "quarn_storyboard.h"

namespace quarn::storyboard {

template <typename T>
struct output_array {
    T* data = nullptr;
    uint64_t capacity = 0;
    uint64_t count = 0;

    // Appends (when it fits) and returns the element's index.
    uint64_t push(const T& element) {
        if (count < capacity) data[count] = element;
        return count++;
    }
    T* at(uint64_t index) { return index < capacity ? data + index : nullptr; }
    bool complete() const { return count <= capacity; }
};

// Commands are stored field by field: a copy of the whole record, which the
// compiler may turn into a string move, costs several times as much in the
// read's innermost loop.
[[gnu::always_inline]] inline void store_command(quarn_sb_command& to, const quarn_sb_command& c) {
    to.start_time = c.start_time;
    to.end_time = c.end_time;
    for (int i = 0; i < 3; ++i) to.start_values[i] = c.start_values[i];
    for (int i = 0; i < 3; ++i) to.end_values[i] = c.end_values[i];
    to.object = c.object;
    to.group = c.group;
    to.line = c.line;
    to.type = c.type;
    to.easing = c.easing;
    to.group_kind = c.group_kind;
    to.parameter = c.parameter;
}

struct storyboard_output {
    output_array<quarn_sb_object> objects;
    output_array<quarn_sb_command> commands;
    output_array<quarn_sb_loop> loops;
    output_array<quarn_sb_trigger> triggers;
    output_array<quarn_sb_variable> variables;
    output_array<quarn_sb_diagnostic> diagnostics;
    output_array<uint8_t> text;

    void push_command(const quarn_sb_command& c) {
        if (commands.count < commands.capacity) store_command(commands.data[commands.count], c);
        ++commands.count;
    }

    explicit storyboard_output(const quarn_storyboard& sb)
        : objects{sb.objects, sb.object_capacity},
          commands{sb.commands, sb.command_capacity},
          loops{sb.loops, sb.loop_capacity},
          triggers{sb.triggers, sb.trigger_capacity},
          variables{sb.variables, sb.variable_capacity},
          diagnostics{sb.diagnostics, sb.diagnostic_capacity},
          text{sb.text, sb.text_capacity} {}

    // A copy of `bytes` in the text storage, or the empty text when it does
    // not fit (the size needed grows all the same).
    text_ref keep_text(text_ref bytes) {
        const uint64_t at = text.count;
        text.count += bytes.length;
        if (text.count > text.capacity || bytes.length == 0) return {nullptr, 0};
        std::memcpy(text.data + at, bytes.data, bytes.length);
        return {text.data + at, bytes.length};
    }

    // Diagnostics. Returns the new one's index.
    uint64_t report(uint64_t line, uint64_t offset, uint32_t code, uint32_t field, bool dropped, uint32_t section) {
        quarn_sb_diagnostic d{};
        d.line = line;
        d.offset = offset;
        d.count = 1;
        d.code = code;
        d.field = field;
        d.dropped = dropped ? 1u : 0u;
        d.section = section;
        return diagnostics.push(d);
    }
    // One more line that diagnostic `index` stands for.
    void count_under(uint64_t index) {
        if (quarn_sb_diagnostic* d = diagnostics.at(index)) ++d->count;
    }
};

}  // namespace quarn::storyboard
