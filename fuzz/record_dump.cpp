// quarn-record-dump: parses the seed corpus and the generated inputs, checks
// every record (invariants, independence from padding and placement) and
// writes the canonical text of every record to one file. The test command
// builds it for every backend and compiler and compares the files byte for
// byte, so any difference between the SSE, NEON and scalar backends shows up
// as a diff naming the input and the field.
//
//   quarn-record-dump CORPUS_DIR OUTPUT_FILE   check and dump
//   quarn-record-dump --write-seeds DIR        write the generated seed files
//
// Each corpus file is parsed with its own settings bytes and again with two
// fixed settings (every section with large arrays; every section with arrays
// of two elements), so that files the fuzzer saved under narrow settings
// still cover every section.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "checked_parse.h"
#include "corpus_files.h"
#include "engine/parse.h"
#include "generated_inputs.h"

namespace {

using namespace quarn::fuzz;

struct dumper {
    checked_parse_workspace workspace;
    std::string out;
    int inputs = 0;
    int failures = 0;

    void dump(const std::string& name, const std::string& bytes) {
        dump_with(name, bytes, nullptr);
        const std::string body = bytes.size() > settings_bytes ? bytes.substr(settings_bytes) : std::string();
        uint8_t two[settings_bytes];
        std::memcpy(two, full_settings, settings_bytes);
        std::memset(two + 3, 0x22, 4);
        dump_with(name + " [all sections, large arrays]", body, full_settings);
        dump_with(name + " [all sections, two elements each]", body, two);
    }

    void dump_with(const std::string& name, const std::string& bytes, const uint8_t* settings) {
        std::string framed = bytes;
        if (settings != nullptr) framed.insert(0, reinterpret_cast<const char*>(settings), settings_bytes);
        const fuzz_case c = decode_fuzz_case(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
        std::string failure;
        const std::string text = checked_parse(&quarn::parse, c, workspace, failure);
        ++inputs;
        out += "== " + name + "\n";
        if (!failure.empty()) {
            ++failures;
            std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.c_str());
            out += "FAILED: " + failure + "\n";
        } else {
            out += text;
        }
    }
};

int write_seeds(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::perror(dir.c_str());
        return 1;
    }
    for (const generated_input& g : generated_inputs(true)) {
        // Every tenth truncation is enough as a seed: the fuzzer makes the rest.
        if (g.name.rfind("truncated-", 0) == 0 && std::stoi(g.name.substr(10)) % 10 != 0) continue;
        std::ofstream(dir + "/generated-" + g.name, std::ios::binary) << g.bytes;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return write_seeds(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR OUTPUT_FILE | --write-seeds DIR\n", argv[0]);
        return 2;
    }
    const std::string corpus = argv[1];
    const std::vector<std::string> files = regular_files(corpus);
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
        return 1;
    }

    dumper d;
    for (const auto& file : files) d.dump("corpus/" + file, read_file(corpus + "/" + file));
    for (const generated_input& g : generated_inputs()) d.dump("generated/" + g.name, g.bytes);

    std::ofstream(argv[2], std::ios::binary) << d.out;
    std::printf("%d records checked and written to %s; %d failed\n", d.inputs, argv[2], d.failures);
    return d.failures == 0 ? 0 : 1;
}
