// The words of storyboard lines: object types, layers, origins and animation
// loop types, in the parser's keyed tables (exact, case-sensitive bytes).
// Layers, origins and loop types may also be written as their numbers; those
// go through parse_enum's integer form and are range-checked by the reader.
#pragma once

#include <cstdint>

#include "quarn_storyboard.h"
#include "text/keyed_table.h"

namespace quarn::storyboard {

// Depth-0 line types. The parser's own event types (background, video,
// break) are known here too, so that they are not reported as unknown:
// parse() reads them.
inline constexpr int32_t parser_event = 0;
inline constexpr keyed_word<int32_t> object_type_words[] = {
    {"Sprite", QUARN_SB_SPRITE},       {"4", QUARN_SB_SPRITE}, {"Animation", QUARN_SB_ANIMATION},
    {"6", QUARN_SB_ANIMATION},         {"Sample", QUARN_SB_SAMPLE}, {"5", QUARN_SB_SAMPLE},
    {"0", parser_event},               {"1", parser_event},    {"Video", parser_event},
    {"2", parser_event},               {"Break", parser_event},
};
inline constexpr auto object_type_table = make_keyed_table(object_type_words);

inline constexpr keyed_word<int32_t> layer_words[] = {
    {"Background", QUARN_SB_LAYER_BACKGROUND}, {"Fail", QUARN_SB_LAYER_FAIL},
    {"Pass", QUARN_SB_LAYER_PASS},             {"Foreground", QUARN_SB_LAYER_FOREGROUND},
    {"Overlay", QUARN_SB_LAYER_OVERLAY},
};
inline constexpr auto layer_table = make_keyed_table(layer_words);

inline constexpr keyed_word<int32_t> origin_words[] = {
    {"TopLeft", QUARN_SB_ORIGIN_TOP_LEFT},         {"Centre", QUARN_SB_ORIGIN_CENTRE},
    {"CentreLeft", QUARN_SB_ORIGIN_CENTRE_LEFT},   {"TopRight", QUARN_SB_ORIGIN_TOP_RIGHT},
    {"BottomCentre", QUARN_SB_ORIGIN_BOTTOM_CENTRE}, {"TopCentre", QUARN_SB_ORIGIN_TOP_CENTRE},
    {"Custom", QUARN_SB_ORIGIN_CUSTOM},            {"CentreRight", QUARN_SB_ORIGIN_CENTRE_RIGHT},
    {"BottomLeft", QUARN_SB_ORIGIN_BOTTOM_LEFT},   {"BottomRight", QUARN_SB_ORIGIN_BOTTOM_RIGHT},
};
inline constexpr auto origin_table = make_keyed_table(origin_words);

inline constexpr keyed_word<int32_t> loop_type_words[] = {
    {"LoopForever", QUARN_SB_LOOP_FOREVER}, {"LoopOnce", QUARN_SB_LOOP_ONCE}};
inline constexpr auto loop_type_table = make_keyed_table(loop_type_words);

// Values of one set per command type (index: QUARN_SB_FADE .. QUARN_SB_PARAMETER).
inline constexpr uint32_t values_per_set[] = {0, 1, 2, 1, 1, 1, 2, 1, 3, 1};

}  // namespace quarn::storyboard
