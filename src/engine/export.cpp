// The library's one export.
#include "engine/parse.h"
#include "quarn_engine.h"

namespace {

constexpr engine_descriptor descriptor = {QUARN_INTERFACE_VERSION, &quarn::parse};

}  // namespace

// Hands out the address of one constant descriptor, so every call returns the same pointer.
extern "C" QUARN_API const engine_descriptor* quarn_engine_v2(void) { return &descriptor; }
