// The parsed record as JSON, written straight from the record: one member per
// field of the record in record order, arrays of objects for the arrays, and
// the counts that quarn-dump's summary prints.
#ifndef QUARN_DUMP_RECORD_JSON_H
#define QUARN_DUMP_RECORD_JSON_H

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json_text.h"
#include "quarn_engine.h"

namespace quarn_dump {

// The top-level members of the record's JSON, in the order they are written.
std::span<const std::string_view> record_field_names();

// A choice of top-level members (indices into record_field_names()).
using field_set = std::bitset<128>;
field_set all_fields();
// The set named by a comma-separated list; an unknown name is returned in
// `unknown` (and the result is empty).
std::optional<field_set> parse_field_list(std::string_view list, std::string& unknown);

// Writes the members of `fields` into the object that is open in `out`.
void write_record_fields(json_text& out, const beatmap& m, const field_set& fields);

// The summary counts, as members of the open object, in the order the
// summary line prints them.
void write_counts(json_text& out, const beatmap& m);
// The summary counts as "name=value" words separated by single spaces.
std::string count_words(const beatmap& m);

}  // namespace quarn_dump

#endif  // QUARN_DUMP_RECORD_JSON_H
