// quarn_storyboard_read and its work size: the [Variables] sections first
// (wherever they stand), then every [Events] section, line by line.
#include <cstdint>

#include "quarn_storyboard.h"
#include "storyboard/output.h"
#include "storyboard/reader.h"
#include "storyboard/sections.h"
#include "storyboard/variables.h"

namespace quarn::storyboard {

namespace {

// Any element count above this makes the read fail with QUARN_ANALYSIS_ERROR_TOO_LARGE.
constexpr uint64_t max_elements = INT32_MAX;

// The lines of every [Variables] section (the entries the table may need).
uint64_t count_variable_lines(const storyboard_input& in) {
    // Counts every line for_each_section_line yields in each [Variables] section, which is the
    // table's size before anything is read; other sections are passed over to their next header.
    uint64_t n = 0;
    for_each_storyboard_section(in, [&](storyboard_section kind, const uint8_t* header, const uint8_t* body) {
        if (kind != storyboard_section::variables) return quarn::skip_to_next_header(body, in.end);
        (void)header;
        return for_each_section_line(body, in.end, [&](const line_span&, const uint8_t*) { ++n; });
    });
    return n;
}

// Line numbers of header lines, counted forward from the last one asked for.
class line_numbers {
public:
    explicit line_numbers(const storyboard_input& in) : in_(in), pos_(in.body) {}
    uint64_t of(const uint8_t* line_start) {
        if (line_start < pos_) {
            pos_ = in_.body;
            number_ = 1;
        }
        number_ += lines_between(pos_, line_start, in_.end);
        pos_ = line_start;
        return number_;
    }

private:
    const storyboard_input& in_;
    const uint8_t* pos_;
    uint64_t number_ = 1;
};

void read_variables(const storyboard_input& in, const uint8_t* data, storyboard_output& out, variable_table& table,
                    line_numbers& lines, uint32_t& flags) {
    uint32_t order = 0;
    for_each_storyboard_section(in, [&](storyboard_section kind, const uint8_t* header, const uint8_t* body) {
        if (kind != storyboard_section::variables) return quarn::skip_to_next_header(body, in.end);
        flags |= QUARN_SB_HAS_VARIABLES;
        const uint8_t* line_start = body;
        // The body's first line is the one after its header.
        uint64_t number = lines.of(header) + 1;
        return for_each_section_line(body, in.end, [&](const line_span& l, const uint8_t*) {
            // Lines between the previous yielded line and this one are counted too, so numbers
            // stay true to the file across any lines the walk passes over.
            number += lines_between(line_start, l.begin, in.end);
            line_start = l.begin;
            const uint64_t offset = static_cast<uint64_t>(l.begin - data);
            const variable_line v = read_variable_line(l.begin, l.end);
            // A line that does not read as a variable is reported as dropped and enters neither
            // the output nor the table.
            if (!v.ok) {
                out.report(number, offset, QUARN_SB_BAD_VARIABLE, QUARN_SB_NO_FIELD, true, QUARN_SB_SECTION_VARIABLES);
                return;
            }
            // Line numbers past UINT32_MAX are clamped for the 32-bit fields.
            const uint32_t line = number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
            out.variables.push({v.name, v.value, line, 0});
            // order numbers the entries in reading order across every [Variables] section.
            table.add({v.name.data, v.value.data, v.value.length, offset, static_cast<uint32_t>(v.name.length), line,
                       order++, 0});
        });
    });
    // Called once, after every [Variables] section has been added and before any [Events] line is
    // read through the same table.
    table.finish(out);
}

}  // namespace

}  // namespace quarn::storyboard

using namespace quarn::storyboard;

// Gives 0 when there is no data; otherwise the work bytes for a table of one entry per [Variables]
// line, the amount quarn_storyboard_read will ask for.
extern "C" uint64_t quarn_storyboard_work_size(const uint8_t* data, uint64_t length) {
    if (data == nullptr || length == 0) return 0;
    return variable_work_bytes(count_variable_lines(open_input(data, length, 14)));
}

extern "C" int32_t quarn_storyboard_read(const uint8_t* data, uint64_t length, void* work, uint64_t work_bytes,
                                         quarn_storyboard* sb) {
    // Null data is allowed only with a length of 0.
    if (sb == nullptr || (data == nullptr && length != 0)) return QUARN_ANALYSIS_ERROR_NULL;
    // Any array given capacity but no storage is refused; a null array with capacity 0 is fine, as
    // a first sizing call uses.
    const bool storage_missing = (sb->objects == nullptr && sb->object_capacity != 0) ||
                                 (sb->commands == nullptr && sb->command_capacity != 0) ||
                                 (sb->loops == nullptr && sb->loop_capacity != 0) ||
                                 (sb->triggers == nullptr && sb->trigger_capacity != 0) ||
                                 (sb->variables == nullptr && sb->variable_capacity != 0) ||
                                 (sb->diagnostics == nullptr && sb->diagnostic_capacity != 0) ||
                                 (sb->text == nullptr && sb->text_capacity != 0);
    if (storage_missing) return QUARN_ANALYSIS_ERROR_NULL;

    const storyboard_input in = open_input(data, length, sb->format_version);
    const uint64_t variable_lines = length == 0 ? 0 : count_variable_lines(in);
    // Work may be null or unaligned only when there are no variable lines to hold.
    if (work_bytes < variable_work_bytes(variable_lines) ||
        (variable_lines != 0 && (work == nullptr || reinterpret_cast<uintptr_t>(work) % 8 != 0)))
        return QUARN_ANALYSIS_ERROR_WORK;

    storyboard_output out(*sb);
    uint32_t flags = in.has_version ? QUARN_SB_HAS_VERSION : 0u;
    variable_table table(work, variable_lines);
    line_numbers lines(in);
    // Runs for any non-empty input, so QUARN_SB_HAS_VARIABLES is set even for a [Variables]
    // section with no lines.
    if (variable_lines != 0 || length != 0) read_variables(in, data, out, table, lines, flags);

    events_reader reader(out, table, in.format_version < 5 ? 24 : 0);
    for_each_storyboard_section(in, [&](storyboard_section kind, const uint8_t* header, const uint8_t* body) {
        if (kind != storyboard_section::events) return quarn::skip_to_next_header(body, in.end);
        flags |= QUARN_SB_HAS_EVENTS;
        return reader.read_section(data, body, in.end, lines.of(header) + 1);
    });
    // Called once, after every [Events] section has been read.
    reader.finish();

    const uint64_t counts[] = {out.objects.count, out.commands.count, out.loops.count,
                               out.triggers.count, out.variables.count, out.diagnostics.count};
    // Checked before any count is written back, so on this error the storyboard's counts stay as
    // they were, though its arrays may already hold elements; the text size is not checked here.
    for (const uint64_t n : counts)
        if (n > max_elements) return QUARN_ANALYSIS_ERROR_TOO_LARGE;
    sb->object_count = out.objects.count;
    sb->command_count = out.commands.count;
    sb->loop_count = out.loops.count;
    sb->trigger_count = out.triggers.count;
    sb->variable_count = out.variables.count;
    sb->diagnostic_count = out.diagnostics.count;
    sb->text_size = out.text.count;
    sb->format_version = in.format_version;
    sb->flags = flags;
    const bool complete = out.objects.complete() && out.commands.complete() && out.loops.complete() &&
                          out.triggers.complete() && out.variables.complete() && out.diagnostics.complete() &&
                          out.text.complete();
    // On QUARN_STORYBOARD_INCOMPLETE the counts and text size written above are the sizes needed,
    // so a second call with that much room gets the whole result.
    return complete ? 0 : QUARN_STORYBOARD_INCOMPLETE;
}
