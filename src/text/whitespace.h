// Unicode white-space trimming.
#pragma once

#include "quarn_engine.h"

namespace quarn {

// The sub-range of `text` left after Unicode white space (the 25 code points
// listed in whitespace.cpp's notes, in UTF-8) is removed from both ends. All
// white space gives an empty range at the end of `text`.
text_ref trim_whitespace(text_ref text);

}  // namespace quarn
