// The stable names of the storyboard's diagnostic codes.
#include "quarn_storyboard.h"

namespace {

// Each entry's position is its diagnostic code, so the order must follow the code numbering; code
// 0 has no name.
constexpr const char* diagnostic_names[] = {
    nullptr,
    "unknown-event-type",
    "command-outside-object",
    "unknown-command",
    "wrong-value-count",
    "bad-number",
    "unknown-layer",
    "unknown-origin",
    "undefined-variable",
    "unknown-easing",
    "unknown-parameter",
    "end-before-start",
    "nested-group",
    "command-outside-group",
    "bad-variable",
    "duplicate-variable",
    "line-too-long",
    "unknown-loop-type",
};
// Ties the table's length to the last code, so a code added without a name here stops the build.
static_assert(sizeof(diagnostic_names) / sizeof(diagnostic_names[0]) == QUARN_SB_UNKNOWN_LOOP_TYPE + 1);

}  // namespace

extern "C" const char* quarn_storyboard_diagnostic_name(uint32_t code) {
    // Codes past the table give nullptr, as code 0 does.
    return code < sizeof(diagnostic_names) / sizeof(diagnostic_names[0]) ? diagnostic_names[code] : nullptr;
}
