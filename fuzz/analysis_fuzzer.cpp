// libFuzzer target over the companion library: the input is parsed as the
// parse fuzzer does (support/fuzz_case.h), then every timing, path and
// statistics function runs over the record and over a hostile copy of it
// (support/analysis_run.h), and the check and the storyboard reader and
// evaluator (support/storyboard_run.h) run over the same bytes, each with
// storage of exactly the sizes asked for; a broken invariant aborts with its
// reason, and the sanitizers catch the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis_run.h"
#include "engine/parse.h"
#include "parse_run.h"
#include "storyboard_run.h"

namespace {

// The check with the work storage it asks for: the same count whatever the
// capacity, and every finding inside the input with a known code.
std::string check_failure(const quarn::fuzz::fuzz_case& c, const uint8_t* input) {
    std::vector<uint8_t> work(quarn_check_work_size(input, c.text_length));
    const auto run = [&](quarn_finding* findings, uint64_t capacity) {
        return quarn_check(input, c.text_length, c.flags, c.format_version, work.data(), work.size(), findings,
                           capacity);
    };
    const uint64_t total = run(nullptr, 0);
    if (total == QUARN_CHECK_NEEDS_WORK) return "check: the work storage it asked for is too small";
    std::vector<quarn_finding> findings(total);
    if (run(findings.data(), findings.size()) != total) return "check: another count with room for every finding";
    for (const quarn_finding& f : findings) {
        if (quarn_check_code_name(f.code) == nullptr || f.severity > QUARN_CHECK_ERROR)
            return "check: a finding with an unknown code or severity";
        if (f.offset > c.text_length || f.text_length > QUARN_CHECK_TEXT_MAX || f.text_offset > c.text_length ||
            f.text_length > c.text_length - f.text_offset)
            return "check: a finding outside the input";
        if (std::memchr(f.message, 0, sizeof f.message) == nullptr) return "check: a message without its end";
    }
    return {};
}

}  // namespace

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
    if (failure.empty()) failure = check_failure(c, input.data());
    if (failure.empty()) {
        quarn::fuzz::storyboard_text(
            quarn::fuzz::read_text({reinterpret_cast<const char*>(c.text), c.text_length}, c.format_version), failure);
        if (!failure.empty()) failure = "storyboard: " + failure;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "analysis_fuzzer: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
