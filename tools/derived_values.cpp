/*
 * Computes only the derived values that were asked for. Object timings are also computed when only
 * slider ends are wanted, because each slider end takes its end time from its hit object's timing.
 * They are discarded afterwards.
 */
#include "derived_values.h"

#include <cstddef>

#include "quarn_engine.hpp"

namespace quarn_dump {

derived_values derive(const beatmap& m, bool object_timings, bool slider_ends, bool statistics) {
    derived_values d;
    if (object_timings || slider_ends) d.object_timings = quarn_engine::object_timings(m);
    if (slider_ends) {
        const std::vector<quarn_engine::position> ends = quarn_engine::slider_end_positions(m);
        d.slider_ends.resize(ends.size());
        const auto* objects = static_cast<const hit_object*>(m.hit_objects.data);
        for (std::size_t i = 0; i < d.object_timings.size(); ++i) {
            const int32_t k = objects[i].slider_index;
            // A hit object whose slider_index is negative or past the end list is skipped. A
            // slider that no object names keeps its default slider_end.
            if (k < 0 || static_cast<std::size_t>(k) >= ends.size()) continue;
            const std::size_t slider = static_cast<std::size_t>(k);
            d.slider_ends[slider] = {static_cast<uint32_t>(i), d.object_timings[i].end_time, ends[slider].x,
                                     ends[slider].y};
        }
        // Swapping with an empty vector releases the timings' memory when they were needed only
        // for the slider ends.
        if (!object_timings) std::vector<quarn_object_timing>().swap(d.object_timings);
    }
    if (statistics) d.statistics = quarn_engine::statistics(m);
    return d;
}

}  // namespace quarn_dump
