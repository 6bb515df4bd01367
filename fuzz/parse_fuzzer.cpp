// libFuzzer target over parse(): the first eight bytes choose the flags, the
// starting format_version, the capacities and the caller's defaults (see
// support/fuzz_case.h), the rest is the beatmap text. Each input is parsed at
// both guard-page placements and with three padding contents; any broken
// invariant or padding dependence aborts with the reason, and the sanitizers
// catch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checked_parse.h"
#include "engine/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static quarn::fuzz::checked_parse_workspace workspace;
    const quarn::fuzz::fuzz_case c = quarn::fuzz::decode_fuzz_case(data, size);
    std::string failure;
    quarn::fuzz::checked_parse(&quarn::parse, c, workspace, failure);
    if (!failure.empty()) {
        std::fprintf(stderr, "parse_fuzzer: %s (flags 0x%x, format_version %d)\n", failure.c_str(), c.flags,
                     c.format_version);
        std::abort();
    }
    return 0;
}
