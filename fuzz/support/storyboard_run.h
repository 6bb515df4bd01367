// The storyboard functions of the companion library as a host calls them:
// a sizing read (capacities 0), a read into storage of exactly the sizes
// asked for (so that AddressSanitizer sees any write past it), the index,
// and states at a few times, one object at a time and as frames; then the
// checks that must hold for any input, and a canonical text of everything
// (floats as hex bit patterns) that must be the same on every target. Used by
// the storyboard tests, the analysis fuzzer, the analysis dump that the test
// command compares across targets, and the concurrency test.
#pragma once

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quarn_storyboard.h"

namespace quarn::fuzz {

// A storyboard read from its own padded copy of the input, with the storage
// the read asked for.
struct read_storyboard {
    // Empty when read_shared was called directly; data and size then point at the caller's bytes.
    std::vector<uint8_t> input;  // the padded copy read (unless read_shared was given the bytes)
    // Start of the bytes that were read. size counts them without the padding, and text_inside
    // measures input refs against these two.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Held as 64-bit words so the work area is 8-byte aligned. The byte count asked for is rounded
    // up to whole words.
    std::vector<uint64_t> work;
    std::vector<quarn_sb_object> objects;
    std::vector<quarn_sb_command> commands;
    std::vector<quarn_sb_loop> loops;
    std::vector<quarn_sb_trigger> triggers;
    std::vector<quarn_sb_variable> variables;
    std::vector<quarn_sb_diagnostic> diagnostics;
    std::vector<uint8_t> text;
    std::vector<uint64_t> index;
    // The full read's header. Its pointers refer to this object's vectors, so resizing any vector
    // after the read leaves sb pointing at freed storage.
    quarn_storyboard sb{};
    quarn_storyboard sizes{};  // what the sizing call wrote
    int32_t sizing_status = 0;
    int32_t status = 0;        // of the second read
    int32_t index_status = 0;
    // Only the first broken expectation is kept; later ones are dropped.
    std::string failure;       // the first broken expectation

    // at() throws on a bad index instead of reading past the vector.
    const quarn_sb_object& object(size_t i) const { return objects.at(i); }
    const quarn_sb_command& command(size_t i) const { return commands.at(i); }
    // The view points into the input or the text storage, so it is valid only while this object
    // and the bytes it read are alive.
    std::string_view path(size_t i) const {
        const text_ref t = objects.at(i).path;
        return {reinterpret_cast<const char*>(t.data), static_cast<size_t>(t.length)};
    }
};

// Reads the `size` bytes at `data` (followed by QUARN_PADDING readable bytes)
// the way a host does, without copying them.
inline void read_shared(read_storyboard& r, const uint8_t* data, size_t size, int32_t default_version = 14) {
    r.data = data;
    r.size = size;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const uint64_t work_bytes = quarn_storyboard_work_size(data, text.size());
    // Rounds up to whole words and zero-fills: 13 bytes asked for gives 2 words (16 bytes).
    r.work.assign((work_bytes + 7) / 8, 0);
    // When no work bytes are needed, a null pointer is passed instead of data() of an empty
    // vector.
    void* work = r.work.empty() ? nullptr : r.work.data();
    auto fail = [&](const std::string& why) {
        if (r.failure.empty()) r.failure = why;
    };

    // Sizing read: a zeroed header, so every pointer is null and every capacity is 0. Only
    // format_version is set, with the same default as the second read, so the two reads start
    // alike.
    r.sizes = quarn_storyboard{};
    r.sizes.format_version = default_version;
    r.sizing_status = quarn_storyboard_read(data, text.size(), work, work_bytes, &r.sizes);
    // A negative status ends the run with every vector still empty; sb stays zeroed and no index
    // is built.
    if (r.sizing_status < 0) {
        fail(std::string("sizing read failed: ") + quarn_analysis_error_text(r.sizing_status));
        return;
    }
    // Each vector gets exactly the count the sizing read reported, with no slack.
    r.objects.resize(r.sizes.object_count);
    r.commands.resize(r.sizes.command_count);
    r.loops.resize(r.sizes.loop_count);
    r.triggers.resize(r.sizes.trigger_count);
    r.variables.resize(r.sizes.variable_count);
    r.diagnostics.resize(r.sizes.diagnostic_count);
    r.text.resize(r.sizes.text_size);
    quarn_storyboard& sb = r.sb;
    // Clears anything left from a previous use of r before the storage is attached.
    sb = quarn_storyboard{};
    sb.objects = r.objects.data();
    sb.object_capacity = r.objects.size();
    sb.commands = r.commands.data();
    sb.command_capacity = r.commands.size();
    sb.loops = r.loops.data();
    sb.loop_capacity = r.loops.size();
    sb.triggers = r.triggers.data();
    sb.trigger_capacity = r.triggers.size();
    sb.variables = r.variables.data();
    sb.variable_capacity = r.variables.size();
    sb.diagnostics = r.diagnostics.data();
    sb.diagnostic_capacity = r.diagnostics.size();
    sb.text = r.text.data();
    sb.text_capacity = r.text.size();
    sb.format_version = default_version;
    r.status = quarn_storyboard_read(data, text.size(), work, work_bytes, &sb);
    if (r.status != 0) fail("the read with the sizes asked for returned " + std::to_string(r.status));
    // The two reads must agree on every count, on flags and on the version. A mismatch means the
    // sizing read reported sizes the full read did not use.
    const bool same_sizes = sb.object_count == r.sizes.object_count && sb.command_count == r.sizes.command_count &&
                            sb.loop_count == r.sizes.loop_count && sb.trigger_count == r.sizes.trigger_count &&
                            sb.variable_count == r.sizes.variable_count &&
                            sb.diagnostic_count == r.sizes.diagnostic_count && sb.text_size == r.sizes.text_size &&
                            sb.flags == r.sizes.flags && sb.format_version == r.sizes.format_version;
    if (!same_sizes) fail("the sizing read and the full read disagree on the counts");
    // The sizing read must return QUARN_STORYBOARD_INCOMPLETE when any count is nonzero, and 0
    // only when every count is zero, since it had no room at all.
    const bool needs_room = r.sizes.object_count + r.sizes.command_count + r.sizes.loop_count +
                                r.sizes.trigger_count + r.sizes.variable_count + r.sizes.diagnostic_count +
                                r.sizes.text_size !=
                            0;
    if (r.sizing_status != (needs_room ? QUARN_STORYBOARD_INCOMPLETE : 0))
        fail("the sizing read's status does not say whether room was missing");

    // A negative size is an error code. It is kept as index_status and the index stays empty,
    // which storyboard_text then reports as a failure.
    const int64_t index_bytes = quarn_storyboard_index_size(&sb);
    if (index_bytes < 0) {
        r.index_status = static_cast<int32_t>(index_bytes);
        return;
    }
    // Rounded up to whole 64-bit words like the work area, so the index storage is 8-byte aligned.
    r.index.assign(static_cast<size_t>(index_bytes + 7) / 8, 0);
    r.index_status = quarn_storyboard_index(&sb, r.index.data(), static_cast<uint64_t>(index_bytes));
}

// Reads a padded copy of `text` (a beatmap or storyboard file).
inline void read_into(read_storyboard& r, std::string_view text, int32_t default_version = 14) {
    // The text is copied and then zero-padded by QUARN_PADDING bytes. The size passed on excludes
    // the padding, so the reader may look past the end without leaving the buffer.
    r.input.assign(text.begin(), text.end());
    r.input.resize(text.size() + QUARN_PADDING, 0);
    read_shared(r, r.input.data(), text.size(), default_version);
}

inline read_storyboard read_text(std::string_view text, int32_t default_version = 14) {
    read_storyboard r;
    read_into(r, text, default_version);
    return r;
}

// A failed call is only printed to stderr. The returned state is the zeroed one unless the call
// filled it.
inline quarn_sb_state state_of(const read_storyboard& r, uint32_t object, double time) {
    quarn_sb_state s{};
    const int32_t status = quarn_storyboard_state_at(&r.sb, r.index.data(), object, time, &s);
    if (status != 0) std::fprintf(stderr, "quarn_storyboard_state_at: %s\n", quarn_analysis_error_text(status));
    return s;
}

// Calls quarn_storyboard_frame twice: first with no storage, to get the number of states, then
// with a vector of exactly that size. A negative count gives an empty vector, which looks the same
// as an empty frame. The second call's result is not checked.
inline std::vector<quarn_sb_state> frame_of(const std::vector<const read_storyboard*>& boards, double time) {
    std::vector<const quarn_storyboard*> sbs;
    std::vector<const void*> indexes;
    for (const read_storyboard* b : boards) {
        sbs.push_back(&b->sb);
        indexes.push_back(b->index.data());
    }
    const uint32_t n = static_cast<uint32_t>(boards.size());
    const int64_t count = quarn_storyboard_frame(sbs.data(), indexes.data(), n, time, nullptr, 0);
    if (count < 0) return {};
    std::vector<quarn_sb_state> states(static_cast<size_t>(count));
    quarn_storyboard_frame(sbs.data(), indexes.data(), n, time, states.data(), states.size());
    return states;
}

namespace storyboard_detail {

class text_writer {
public:
    void d(const char* name, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(name, "d%016" PRIx64, bits);
    }
    void u(const char* name, uint64_t v) { put(name, "%" PRIu64, v); }
    void i(const char* name, int64_t v) { put(name, "%" PRId64, v); }
    // Printable ASCII other than the quote and backslash is written as is. Every other byte
    // becomes \xNN, so a tab prints \x09 and a UTF-8 é prints \xc3\xa9. The output stays one line,
    // and the end of each value is unambiguous.
    void s(const char* name, text_ref t) {
        out += name;
        out += "=\"";
        for (uint64_t k = 0; k < t.length; ++k) {
            const uint8_t c = t.data[k];
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
        }
        out += "\" ";
    }
    void end() { out += '\n'; }
    std::string out;

private:
    template <typename V>
    void put(const char* name, const char* format, V v) {
        // 64 bytes holds any value these formats produce: a d plus 16 hex digits, or at most 20
        // decimal digits and a sign.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, v);
        out += name;
        out += '=';
        out += buffer;
        out += ' ';
    }
};

// Finite values give exactly 0. Infinities give inf - inf, which is NaN, and NaN gives NaN; both
// compare unequal to 0.
inline bool finite(double v) { return v - v == 0; }

// A text_ref must point into the input or the text storage.
inline bool text_inside(const read_storyboard& r, text_ref t) {
    // An empty ref counts as inside whatever its pointer, null included.
    if (t.length == 0) return true;
    const uint8_t* in = r.data;
    const uint64_t in_size = r.size;
    // The length is compared with the room left after the start, rather than adding it to the
    // pointer. With size 100 and data at in+90, length 10 passes and length 11 fails.
    const bool in_input = t.data >= in && t.data <= in + in_size && t.length <= in_size - (t.data - in);
    const bool in_text = !r.text.empty() && t.data >= r.text.data() && t.data <= r.text.data() + r.text.size() &&
                         t.length <= r.text.size() - static_cast<uint64_t>(t.data - r.text.data());
    return in_input || in_text;
}

}  // namespace storyboard_detail

// The canonical text of a read storyboard, its lifetimes and states at a few
// times, with the checks that hold for any input; `failure` gets the first
// that broke (or the read's own).
inline std::string storyboard_text(const read_storyboard& r, std::string& failure) {
    using namespace storyboard_detail;
    // Starts from the read's own failure, so a broken read expectation is reported ahead of
    // anything found here.
    failure = r.failure;
    auto fail = [&](const std::string& why) {
        if (failure.empty()) failure = why;
    };
    text_writer w;
    const quarn_storyboard& sb = r.sb;
    // The header line is written even for a failed read. The early return after it means that only
    // the header is compared in that case.
    w.i("status", r.status);
    w.u("objects", sb.object_count);
    w.u("commands", sb.command_count);
    w.u("loops", sb.loop_count);
    w.u("triggers", sb.trigger_count);
    w.u("variables", sb.variable_count);
    w.u("diagnostics", sb.diagnostic_count);
    w.u("text", sb.text_size);
    w.i("version", sb.format_version);
    w.u("flags", sb.flags);
    w.end();
    if (r.status != 0) return w.out;

    for (const quarn_sb_diagnostic& d : r.diagnostics) {
        w.u("diagnostic", d.code);
        w.u("line", d.line);
        w.u("offset", d.offset);
        w.u("count", d.count);
        w.u("field", d.field);
        w.u("dropped", d.dropped);
        w.u("section", d.section);
        w.end();
        if (quarn_storyboard_diagnostic_name(d.code) == nullptr) fail("a diagnostic with an unknown code");
        // A diagnostic must name a line from 1 on, start before the end of the input, and cover at
        // least one byte.
        if (d.line == 0 || d.offset >= r.size || d.count == 0)
            fail("a diagnostic outside the input");
    }
    for (const quarn_sb_variable& v : r.variables) {
        w.s("variable", v.name);
        w.s("value", v.value);
        w.u("line", v.line);
        w.end();
        if (!text_inside(r, v.name) || !text_inside(r, v.value)) fail("a variable's text outside the input");
    }
    for (size_t i = 0; i < r.objects.size(); ++i) {
        const quarn_sb_object& o = r.objects[i];
        w.u("object", i);
        w.u("kind", o.kind);
        w.u("layer", o.layer);
        w.u("origin", o.origin);
        w.s("path", o.path);
        w.d("x", o.x);
        w.d("y", o.y);
        w.d("start", o.start_time);
        w.d("end", o.end_time);
        w.u("frames", o.frame_count);
        w.d("delay", o.frame_delay);
        w.u("loop_type", o.loop_type);
        w.d("volume", o.volume);
        w.u("first_command", o.first_command);
        w.u("command_count", o.command_count);
        w.u("loops", o.loop_count);
        w.u("triggers", o.trigger_count);
        w.u("line", o.line);
        w.u("flags", o.flags);
        w.end();
        if (!text_inside(r, o.path)) fail("an object's path outside the input and the text storage");
        // Each start is widened to 64 bits before its count is added, so the sum cannot wrap in a
        // narrower type and slip under the total.
        if (uint64_t{o.first_command} + o.command_count > sb.command_count ||
            uint64_t{o.first_loop} + o.loop_count > sb.loop_count ||
            uint64_t{o.first_trigger} + o.trigger_count > sb.trigger_count)
            fail("an object's ranges outside the counts");
        // Objects flagged as having no lifetime are skipped. The negated comparison also fails
        // when either time is NaN.
        if (!(o.flags & QUARN_SB_OBJECT_NO_LIFETIME) && !(o.start_time <= o.end_time))
            fail("a lifetime that ends before it starts");
        if (!finite(o.start_time) || !finite(o.end_time) || !finite(o.x) || !finite(o.y)) fail("a non-finite object");
    }
    for (size_t i = 0; i < r.commands.size(); ++i) {
        const quarn_sb_command& c = r.commands[i];
        w.u("command", i);
        w.u("type", c.type);
        w.u("easing", c.easing);
        w.d("start", c.start_time);
        w.d("end", c.end_time);
        for (int k = 0; k < 3; ++k) w.d("from", c.start_values[k]);
        for (int k = 0; k < 3; ++k) w.d("to", c.end_values[k]);
        w.u("object", c.object);
        w.u("group", c.group);
        w.u("group_kind", c.group_kind);
        w.u("parameter", c.parameter);
        w.u("line", c.line);
        w.end();
        if (c.object >= sb.object_count) fail("a command of no object");
        const quarn_sb_object& o = r.objects[c.object];
        // A command's index must fall in its object's range [first_command, first_command +
        // command_count).
        if (i < o.first_command || i >= uint64_t{o.first_command} + o.command_count)
            fail("a command outside its object's range");
        // Written as !(start <= end) so that a NaN time fails too. The easing must be below
        // QUARN_SB_EASING_COUNT.
        if (!(c.start_time <= c.end_time) || c.easing >= QUARN_SB_EASING_COUNT) fail("a command out of its ranges");
        // The group index is bounds-checked before r.loops is indexed; the || stops at the first
        // true test.
        if (c.group_kind == QUARN_SB_IN_LOOP && (c.group >= sb.loop_count || r.loops[c.group].object != c.object))
            fail("a loop command of another object's loop");
        if (c.group_kind == QUARN_SB_IN_TRIGGER &&
            (c.group >= sb.trigger_count || r.triggers[c.group].object != c.object))
            fail("a trigger command of another object's trigger");
    }
    for (size_t i = 0; i < r.loops.size(); ++i) {
        const quarn_sb_loop& l = r.loops[i];
        w.u("loop", i);
        w.d("start", l.start_time);
        w.d("body_start", l.body_start);
        w.d("body_length", l.body_length);
        w.d("end", l.end_time);
        w.u("count", l.loop_count);
        w.u("object", l.object);
        w.u("first_command", l.first_command);
        w.u("command_count", l.command_count);
        w.end();
        // A loop must run at least once. Its body length must be zero or more, which also rules
        // out NaN, and its end time must be finite.
        if (l.loop_count < 1 || !(l.body_length >= 0) || !finite(l.end_time)) fail("a loop out of its ranges");
    }
    for (size_t i = 0; i < r.triggers.size(); ++i) {
        const quarn_sb_trigger& t = r.triggers[i];
        w.u("trigger", i);
        w.s("name", t.name);
        w.d("start", t.start_time);
        w.d("end", t.end_time);
        w.i("group", t.group_number);
        w.u("object", t.object);
        w.u("command_count", t.command_count);
        w.end();
        if (!text_inside(r, t.name)) fail("a trigger's name outside the input and the text storage");
    }

    // The index status is part of the compared text, so a target that fails to build the index
    // differs from one that succeeds.
    w.i("index", r.index_status);
    w.end();
    if (r.index_status != 0) {
        fail(std::string("the index of a complete read failed: ") + quarn_analysis_error_text(r.index_status));
        return w.out;
    }
    // States at a few times over the storyboard's span: each frame must hold
    // exactly the states that state_at gives for its active objects.
    double first = 0, last = 0;
    bool any = false;
    // The span runs from the earliest start to the latest end among objects that have a lifetime.
    // When no object has one, first and last both stay 0.
    for (const quarn_sb_object& o : r.objects) {
        if (o.flags & QUARN_SB_OBJECT_NO_LIFETIME) continue;
        first = any ? std::fmin(first, o.start_time) : o.start_time;
        last = any ? std::fmax(last, o.end_time) : o.end_time;
        any = true;
    }
    // Six times: just before the span, its start, a quarter, a half, 0.999 of the way and its end.
    // For example, first 1000 and last 5000 give 999, 1000, 2000, 3000, 4996 and 5000.
    const double times[] = {first - 1, first, first + (last - first) * 0.25, first + (last - first) * 0.5,
                            first + (last - first) * 0.999, last};
    for (const double t : times) {
        const std::vector<quarn_sb_state> frame = frame_of({&r}, t);
        w.d("time", t);
        w.u("frame", frame.size());
        w.end();
        uint32_t layer = 0;
        for (const quarn_sb_state& s : frame) {
            w.u("state", s.object);
            w.d("x", s.x);
            w.d("y", s.y);
            w.d("sx", s.scale_x);
            w.d("sy", s.scale_y);
            w.d("r", s.rotation);
            w.d("a", s.opacity);
            w.d("red", s.red);
            w.d("green", s.green);
            w.d("blue", s.blue);
            w.u("frame", s.frame);
            w.u("flags", s.flags);
            w.end();
            // Every frame entry is recomputed on its own with state_at and compared byte by byte.
            // A -0.0 against 0.0, or two NaN payloads, therefore count as a difference.
            const quarn_sb_state single = state_of(r, s.object, t);
            if (std::memcmp(&single, &s, sizeof s) != 0) fail("a frame's state differs from state_at's");
            if (!(s.flags & QUARN_SB_STATE_ACTIVE)) fail("an inactive object in a frame");
            // Layers must not decrease through a frame; the first state is compared against 0.
            if (s.layer < layer) fail("a frame out of layer order");
            layer = s.layer;
            // Each range is written negated, so a NaN value fails it. Opacity must lie in [0, 1]
            // and each colour channel in [0, 255].
            if (!(s.opacity >= 0 && s.opacity <= 1) || !(s.red >= 0 && s.red <= 255) || !(s.green >= 0 && s.green <= 255) ||
                !(s.blue >= 0 && s.blue <= 255))
                fail("opacity or colour out of its range");
            if (!finite(s.x) || !finite(s.y) || !finite(s.scale_x) || !finite(s.scale_y) || !finite(s.rotation))
                fail("a state that is not finite");
            // For animations, the frame number must be below the object's frame_count.
            if (s.kind == QUARN_SB_ANIMATION && s.frame >= r.objects[s.object].frame_count)
                fail("an animation frame past the frame count");
        }
    }
    return w.out;
}

}  // namespace quarn::fuzz
