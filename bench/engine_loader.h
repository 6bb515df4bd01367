// Loads a build of the library the way a host does: dlopen, the one export
// quarn_engine_v2, and parse through the descriptor. The benchmark loads the
// vector build and the scalar-backend build side by side in one process, so
// both are measured in the same run on the same buffers.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "quarn_engine.h"

namespace quarn::bench {

struct engine {
    std::string path;
    quarn_parse_fn parse = nullptr;
};

inline engine load_engine(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    using entry_fn = const engine_descriptor* (*)();
    auto entry = reinterpret_cast<entry_fn>(dlsym(handle, "quarn_engine_v2"));
    if (entry == nullptr || entry()->interface_version != QUARN_INTERFACE_VERSION) {
        std::fprintf(stderr, "%s does not export a usable quarn_engine_v2\n", path.c_str());
        std::exit(1);
    }
    return {path, entry()->parse};
}

}  // namespace quarn::bench
