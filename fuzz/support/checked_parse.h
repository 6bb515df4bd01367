// The checks every fuzzed or replayed input goes through, on one parse
// function: parse with the input placed against the trailing guard page and
// zero padding, check the invariants, parse once more into the record just
// filled (the counters add up, nothing else changes), then parse again with
// 0xFF padding and with the input placed against the leading guard page
// behind delimiter padding; all these records must have the same canonical
// text. Returns that text, or sets `failure` to what broke.
#pragma once

#include <string>

#include "fuzz_case.h"
#include "guarded_placement.h"
#include "padding_variants.h"
#include "parse_run.h"
#include "record_invariants.h"
#include "record_text.h"

namespace quarn::fuzz {

struct checked_parse_workspace {
    guarded_placement end_placement;
    guarded_placement start_placement;
    array_storage storage;
};

inline std::string checked_parse(parse_function parse, const fuzz_case& c, checked_parse_workspace& w,
                                 std::string& failure) {
    failure.clear();
    uint8_t* input = w.end_placement.place(c.text, c.text_length, guarded_placement::side::end, 0);
    const parse_outcome reference = run_parse(parse, c, input, c.text_length, w.storage);
    failure = check_invariants(reference);
    if (!failure.empty()) return "";
    const std::string text = record_text(reference);

    // The same input again into the record the first call filled: parse keeps
    // no state between calls and writes the same fields and elements, while
    // the counters grow by the same amounts once more.
    {
        const parse_outcome again = run_parse(parse, c, input, c.text_length, w.storage, &reference.after);
        parse_outcome expected = reference;
        expected.after.fast_path_count += reference.after.fast_path_count - reference.before.fast_path_count;
        expected.after.general_path_count += reference.after.general_path_count - reference.before.general_path_count;
        expected.after.invalid_line_count += reference.after.invalid_line_count - reference.before.invalid_line_count;
        expected.after.ignored_event_line_count +=
            reference.after.ignored_event_line_count - reference.before.ignored_event_line_count;
        if (record_text(again) != record_text(expected)) {
            failure = "a second call into the filled record gives a different record";
            return "";
        }
    }

    fill_padding(input + c.text_length, padding_fill::ones);
    if (record_text(run_parse(parse, c, input, c.text_length, w.storage)) != text) {
        failure = "the record depends on the padding bytes (0xFF instead of zeros)";
        return "";
    }
    input = w.start_placement.place(c.text, c.text_length, guarded_placement::side::start, 0);
    fill_padding(input + c.text_length, padding_fill::delimiters);
    if (record_text(run_parse(parse, c, input, c.text_length, w.storage)) != text) {
        failure = "the record depends on the padding bytes or the placement (delimiters after the input)";
        return "";
    }
    return text;
}

}  // namespace quarn::fuzz
