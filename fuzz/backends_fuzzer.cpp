// libFuzzer target that parses every input with two builds of the library in
// one process, the vector backend of this machine and the scalar backend, and
// aborts when their records differ in any bit. Each build is a shared library
// whose only export is quarn_engine_v2; both are loaded with dlopen, local to
// themselves, and reached through their descriptors as any host would. Both
// calls also go through every check of the parse target (invariants, padding,
// placement, a second call into the filled record).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checked_parse.h"

namespace {

quarn::fuzz::parse_function load_parse(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "backends_fuzzer: %s\n", dlerror());
        std::abort();
    }
    using entry = const engine_descriptor* (*)();
    const auto get = reinterpret_cast<entry>(dlsym(library, "quarn_engine_v2"));
    if (get == nullptr || get()->interface_version != QUARN_INTERFACE_VERSION) {
        std::fprintf(stderr, "backends_fuzzer: %s has no usable quarn_engine_v2\n", path);
        std::abort();
    }
    return get()->parse;
}

[[noreturn]] void fail(const char* what, const std::string& detail, const quarn::fuzz::fuzz_case& c) {
    std::fprintf(stderr, "backends_fuzzer: %s: %s (flags 0x%x, format_version %d)\n", what, detail.c_str(), c.flags,
                 c.format_version);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const quarn::fuzz::parse_function vector = load_parse(QUARN_VECTOR_LIBRARY);
    static const quarn::fuzz::parse_function scalar = load_parse(QUARN_SCALAR_LIBRARY);
    static quarn::fuzz::checked_parse_workspace vector_workspace, scalar_workspace;

    const quarn::fuzz::fuzz_case c = quarn::fuzz::decode_fuzz_case(data, size);
    std::string failure;
    const std::string a = quarn::fuzz::checked_parse(vector, c, vector_workspace, failure);
    if (!failure.empty()) fail("vector backend", failure, c);
    const std::string b = quarn::fuzz::checked_parse(scalar, c, scalar_workspace, failure);
    if (!failure.empty()) fail("scalar backend", failure, c);
    if (a != b) {
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
        fail("the backends disagree", "vector '" + a.substr(from, at - from + 40) + "' scalar '" +
                                          b.substr(from, at - from + 40) + "'", c);
    }
    return 0;
}
