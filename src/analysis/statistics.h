// Map statistics (documented with quarn_map_statistics in quarn_analysis.h).
#pragma once

#include <cstdint>

#include "analysis/record_view.h"

namespace quarn::analysis {

// Work bytes the statistics need after the timing index (also enough for the
// objects' timing, which the statistics run).
uint64_t statistics_scratch_bytes(const record_view& r);

}  // namespace quarn::analysis
