// libFuzzer target over the storyboard reader and evaluator: the input is the
// file (so that the storyboard seeds are read as they stand), and its length
// picks the default format version from fuzz_case.h's choices. It is read as a host reads it (sizing call, then storage of exactly
// the sizes asked for), indexed and evaluated at a few times with every check
// of support/storyboard_run.h; then read again into storage one element (or
// byte) short of each size, which must not be overrun and must report what
// it needs. A broken invariant aborts with its reason; the sanitizers catch
// the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_case.h"
#include "storyboard_run.h"

namespace {

using namespace quarn::fuzz;

// Everything read again with one element less of each kind.
std::string short_storage_failure(const read_storyboard& r, size_t text_length, int32_t version) {
    const uint8_t* data = r.data;
    std::vector<uint64_t> work(r.work);
    auto shorter = [](uint64_t n) { return n == 0 ? 0 : n - 1; };
    std::vector<quarn_sb_object> objects(shorter(r.sizes.object_count));
    std::vector<quarn_sb_command> commands(shorter(r.sizes.command_count));
    std::vector<quarn_sb_loop> loops(shorter(r.sizes.loop_count));
    std::vector<quarn_sb_trigger> triggers(shorter(r.sizes.trigger_count));
    std::vector<quarn_sb_variable> variables(shorter(r.sizes.variable_count));
    std::vector<quarn_sb_diagnostic> diagnostics(shorter(r.sizes.diagnostic_count));
    std::vector<uint8_t> text(shorter(r.sizes.text_size));
    quarn_storyboard sb{};
    sb.objects = objects.data();
    sb.object_capacity = objects.size();
    sb.commands = commands.data();
    sb.command_capacity = commands.size();
    sb.loops = loops.data();
    sb.loop_capacity = loops.size();
    sb.triggers = triggers.data();
    sb.trigger_capacity = triggers.size();
    sb.variables = variables.data();
    sb.variable_capacity = variables.size();
    sb.diagnostics = diagnostics.data();
    sb.diagnostic_capacity = diagnostics.size();
    sb.text = text.data();
    sb.text_capacity = text.size();
    sb.format_version = version;
    const int32_t status = quarn_storyboard_read(data, text_length, work.empty() ? nullptr : work.data(),
                                                 work.size() * 8, &sb);
    const bool anything = r.sizes.object_count + r.sizes.command_count + r.sizes.loop_count + r.sizes.trigger_count +
                              r.sizes.variable_count + r.sizes.diagnostic_count + r.sizes.text_size !=
                          0;
    if (status != (anything ? QUARN_STORYBOARD_INCOMPLETE : 0)) return "short storage: an unexpected status";
    if (sb.object_count != r.sizes.object_count || sb.command_count != r.sizes.command_count ||
        sb.diagnostic_count != r.sizes.diagnostic_count || sb.text_size != r.sizes.text_size)
        return "short storage: other counts than with room for everything";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t version = version_choices[size & 15];
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const read_storyboard r = read_text(text, version);
    std::string failure;
    storyboard_text(r, failure);
    if (failure.empty() && r.status == 0) failure = short_storage_failure(r, text.size(), version);
    if (!failure.empty()) {
        std::fprintf(stderr, "storyboard_fuzzer: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
