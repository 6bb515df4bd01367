// quarn-analysis-dump: parses the seed corpus and the generated inputs, runs
// every timing, path and statistics function of the companion library over
// each record and over a hostile copy of it (fuzz/support/analysis_run.h),
// reads the storyboard of the same files, of the storyboard seeds and of
// generated storyboards and evaluates it at a few times
// (fuzz/support/storyboard_run.h), checks the results, and writes their
// canonical text to one file. The test
// command builds it for every backend and compiler and compares the files byte
// for byte, so any difference in the floating-point results between the SSE,
// NEON and scalar builds, or between compilers, shows up as a diff naming the
// input, the object and the field.
//
//   quarn-analysis-dump CORPUS_DIR STORYBOARD_DIR OUTPUT_FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analysis_run.h"
#include "corpus_files.h"
#include "engine/parse.h"
#include "generated_inputs.h"
#include "parse_run.h"
#include "storyboard_inputs.h"
#include "storyboard_run.h"

namespace {

using namespace quarn::fuzz;

struct dumper {
    array_storage storage;
    std::string out;
    int records = 0;
    int failures = 0;

    // The file of a seed (its settings bytes replaced by every section and
    // large arrays), parsed, then analysed as parsed and made hostile.
    void dump(const std::string& name, const std::string& bytes) {
        const std::string body = bytes.size() > settings_bytes ? bytes.substr(settings_bytes) : std::string();
        std::string framed(reinterpret_cast<const char*>(full_settings), settings_bytes);
        framed += body;
        const fuzz_case c = decode_fuzz_case(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
        std::vector<uint8_t> input(body.begin(), body.end());
        input.resize(body.size() + QUARN_PADDING, 0);
        const parse_outcome parsed = run_parse(&quarn::parse, c, input.data(), body.size(), storage);

        owned_record record(parsed.after);
        analyse(name, record.bind());
        hostile_record(record, analysis_detail::fnv(name.data(), name.size()));
        analyse(name + " [hostile]", record.map);
        storyboard(name + " [storyboard]", body);
    }

    void storyboard(const std::string& name, const std::string& text) {
        std::string failure;
        const std::string out_text = storyboard_text(read_text(text), failure);
        ++records;
        out += "== " + name + "\n" + out_text;
        if (!failure.empty()) {
            ++failures;
            std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.c_str());
            out += "FAILED: " + failure + "\n";
        }
    }

    void analyse(const std::string& name, const beatmap& map) {
        std::string failure;
        const std::string text = analysis_text(map, failure);
        ++records;
        out += "== " + name + "\n" + text;
        if (!failure.empty()) {
            ++failures;
            std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.c_str());
            out += "FAILED: " + failure + "\n";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR STORYBOARD_DIR OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> files = regular_files(argv[1]);
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
        return 1;
    }

    dumper d;
    for (const std::string& file : files) d.dump("corpus/" + file, read_file(std::string(argv[1]) + "/" + file));
    for (const generated_input& g : generated_inputs()) d.dump("generated/" + g.name, g.bytes);
    const std::vector<std::string> storyboards = regular_files(argv[2]);
    if (storyboards.empty()) {
        std::fprintf(stderr, "no storyboard files in %s\n", argv[2]);
        return 1;
    }
    for (const std::string& file : storyboards)
        d.storyboard("storyboard/" + file, read_file(std::string(argv[2]) + "/" + file));
    for (uint64_t seed = 1; seed <= 12; ++seed)
        d.storyboard("generated-storyboard/" + std::to_string(seed), generated_storyboard(seed));

    std::ofstream(argv[3], std::ios::binary) << d.out;
    std::printf("%d records analysed and written to %s; %d failed\n", d.records, argv[3], d.failures);
    return d.failures == 0 ? 0 : 1;
}
