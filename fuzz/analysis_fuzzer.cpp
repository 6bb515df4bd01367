// libFuzzer target over the companion library's timing, path and statistics
// functions: the input is parsed as the parse fuzzer does (support/fuzz_case.h),
// then every function runs over the record and over a hostile copy of it
// (support/analysis_run.h) with storage of exactly the sizes asked for; a
// broken check aborts with its reason, and the sanitizers catch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis_run.h"
#include "engine/parse.h"
#include "parse_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarn::fuzz;
    static array_storage storage;
    const fuzz_case c = decode_fuzz_case(data, size);
    std::vector<uint8_t> input(c.text, c.text + c.text_length);
    input.resize(c.text_length + QUARN_PADDING, 0);
    const parse_outcome parsed = run_parse(&quarn::parse, c, input.data(), c.text_length, storage);

    owned_record record(parsed.after);
    std::string failure;
    analysis_text(record.bind(), failure);
    if (failure.empty()) {
        hostile_record(record, analysis_detail::fnv(data, size));
        analysis_text(record.map, failure);
        if (!failure.empty()) failure += " (hostile copy)";
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "analysis_fuzzer: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
