// The parsed record as JSON, written straight from the record: one member per
// field of the record in record order, arrays of objects for the arrays, and
// the counts that quarn-dump's summary prints. After the record's members come
// the derived ones (--derived): object_timings, slider_ends and statistics,
// written from values computed beforehand (derived_values.h).
#ifndef QUARN_DUMP_RECORD_JSON_H
#define QUARN_DUMP_RECORD_JSON_H

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "derived_values.h"
#include "json_text.h"
#include "quarn_engine.h"

namespace quarn_dump {

// The top-level members of the record's JSON, in the order they are written:
// the record's fields, then the derived members.
std::span<const std::string_view> record_field_names();

// A choice of top-level members (indices into record_field_names()).
using field_set = std::bitset<128>;
// The record's own members.
field_set all_fields();
// object_timings, slider_ends and statistics.
field_set derived_fields();
// The index of a member by name, if there is one.
std::optional<std::size_t> record_field_index(std::string_view name);

// Writes the members of `fields` into the object that is open in `out`; the
// derived ones from `derived`, which must then hold them (derive() with the
// same choice).
void write_record_fields(json_text& out, const beatmap& m, const field_set& fields,
                         const derived_values* derived = nullptr);

// The summary counts, as members of the open object, in the order the
// summary line prints them.
void write_counts(json_text& out, const beatmap& m);
// The summary counts as "name=value" words separated by single spaces.
std::string count_words(const beatmap& m);

}  // namespace quarn_dump

#endif  // QUARN_DUMP_RECORD_JSON_H
