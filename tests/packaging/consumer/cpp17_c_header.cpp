// A C++17 host of the C header, linked through quarn_engine::quarn_engine:
// the C target must leave the host's language standard as the host set it
// (only quarn_engine::cpp asks for C++20).
#include <quarn_engine.h>

static_assert(__cplusplus == 201703L, "quarn_engine::quarn_engine changed the host's C++ standard");

int main() { return quarn_engine_v2()->interface_version == QUARN_INTERFACE_VERSION ? 0 : 1; }
