// What quarn-dump --derived adds to a record's JSON: the values the companion
// library computes from it (libquarn_analysis, through quarn_engine.hpp),
// worked out before the JSON is written so that an error stops the file
// before any of its output.
#ifndef QUARN_DUMP_DERIVED_VALUES_H
#define QUARN_DUMP_DERIVED_VALUES_H

#include <cstdint>
#include <vector>

#include "quarn_analysis.h"
#include "quarn_engine.h"

namespace quarn_dump {

// When and where one slider ends.
struct slider_end {
    uint32_t object_index = 0;  // the hit object the slider is
    double end_time = 0;        // its end_time in the object timings
    double x = 0, y = 0;        // where it ends after all its slides (its path at the default tolerance)
};

struct derived_values {
    std::vector<quarn_object_timing> object_timings;  // one per hit object
    std::vector<slider_end> slider_ends;               // one per slider, in the order of the sliders
    quarn_map_statistics statistics{};
};

// Computes the members asked for (the others stay empty). Throws the
// exceptions of quarn_engine.hpp with the library's error text.
derived_values derive(const beatmap& m, bool object_timings, bool slider_ends, bool statistics);

}  // namespace quarn_dump

#endif  // QUARN_DUMP_DERIVED_VALUES_H
