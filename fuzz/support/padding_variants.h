// The padding contents a parse must not depend on: zeros (the reference),
// 0xFF, and a pattern of the format's own delimiters, digits and line breaks
// that would change a result if a kernel let a byte past the end count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn_engine.h"

namespace quarn::fuzz {

enum class padding_fill { zeros, ones, delimiters };

inline void fill_padding(uint8_t* padding, padding_fill fill) {
    static constexpr char pattern[] = "0,1:2|9\r\n[ ]5.e-,:|B|3:4,\n";
    for (size_t i = 0; i < QUARN_PADDING; ++i) {
        switch (fill) {
            case padding_fill::zeros: padding[i] = 0; break;
            case padding_fill::ones: padding[i] = 0xFF; break;
            case padding_fill::delimiters:
                padding[i] = static_cast<uint8_t>(pattern[i % (sizeof pattern - 1)]);
                break;
        }
    }
}

}  // namespace quarn::fuzz
