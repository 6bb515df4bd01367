// The native contender of the Node benchmark (bench/wasm_bench.mjs): writes
// the benchmark's generated corpora as files, and times the native library
// (the product's shared library, loaded through its descriptor) over those
// files, so that Node's contenders and this one read the same bytes in the
// same run.
//
//   quarn_bench_native --write-corpora DIR
//       DIR/<corpus>/<n>.beatmap for realistic, hit-objects, storyboard and
//       v128-segments
//   quarn_bench_native --time CORPUS_DIR [--min-ms M] [--library LIB]
//       passes over the corpus's files (all sections, arrays as large as any
//       file needs) until M ms (default 25) have gone by; prints
//       "bytes B passes P nanoseconds N"
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/corpus.h"
#include "bench/engine_loader.h"
#include "quarn_engine.h"

namespace {

using namespace quarn::bench;

int write_corpora(const std::string& dir) {
    mkdir(dir.c_str(), 0777);
    for (const corpus& c : {realistic_corpus(), hit_object_corpus(), storyboard_corpus(), segmented_corpus()}) {
        const std::string sub = dir + "/" + c.name;
        mkdir(sub.c_str(), 0777);
        for (size_t i = 0; i < c.files.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/%03zu.beatmap", i);
            std::ofstream(sub + name, std::ios::binary) << c.files[i];
        }
    }
    return 0;
}

std::vector<std::vector<uint8_t>> read_padded_files(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strstr(e->d_name, ".beatmap")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::vector<uint8_t>> files;
    for (const auto& name : names) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() + QUARN_PADDING, 0);
        files.push_back(std::move(bytes));
    }
    return files;
}

int time_corpus(const std::string& dir, double min_ms, const std::string& library) {
    const engine e = load_engine(library);
    const auto files = read_padded_files(dir);
    if (files.empty()) {
        std::fprintf(stderr, "no .beatmap files in %s\n", dir.c_str());
        return 1;
    }
    // Lines, '|' and ',' bound every array of a file (the companion's safe
    // capacities); the largest bound serves every array of every file.
    size_t most = 0, bytes = 0;
    for (const auto& f : files) {
        size_t bound = 4;
        for (size_t i = 0; i + QUARN_PADDING < f.size(); ++i)
            bound += f[i] == '\n' || f[i] == '\r' || f[i] == '|' || f[i] == ',';
        most = std::max(most, bound);
        bytes += f.size() - QUARN_PADDING;
    }
    std::vector<uint8_t> storage(most * (16 + 4 + 40 + 56 + 64 + 20 + 8 + 8) + 64);
    auto run_pass = [&] {
        uint64_t sink = 0;
        for (const auto& f : files) {
            beatmap m{};
            uint8_t* at = storage.data();
            out_array* arrays[] = {&m.breaks,  &m.combo_colours,   &m.timing_points,  &m.hit_objects,
                                   &m.sliders, &m.slider_segments, &m.control_points, &m.velocity_presets};
            const size_t sizes[] = {16, 4, 40, 56, 64, 20, 8, 8};
            for (int i = 0; i < 8; ++i) {
                *arrays[i] = {at, most};
                at += (most * sizes[i] + 7) / 8 * 8;
            }
            e.parse(f.data(), f.size() - QUARN_PADDING, &m, QUARN_PARSE_ALL);
            sink += m.hit_objects.count + m.invalid_line_count;
        }
        return sink;
    };
    run_pass();  // warm-up
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    uint64_t passes = 0, sink = 0;
    do {
        sink += run_pass();
        ++passes;
    } while (std::chrono::duration<double, std::milli>(clock::now() - start).count() < min_ms);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count();
    std::printf("bytes %zu passes %llu nanoseconds %lld sink %llu\n", bytes, static_cast<unsigned long long>(passes),
                static_cast<long long>(ns), static_cast<unsigned long long>(sink));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-corpora") == 0) return write_corpora(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--time") == 0) {
        double min_ms = 25;
        std::string library = QUARN_BENCH_VECTOR_LIB;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--min-ms") == 0) min_ms = std::atof(argv[i + 1]);
            else if (std::strcmp(argv[i], "--library") == 0) library = argv[i + 1];
        }
        return time_corpus(argv[2], min_ms, library);
    }
    std::fprintf(stderr, "usage: %s --write-corpora DIR | --time CORPUS_DIR [--min-ms M] [--library LIB]\n", argv[0]);
    return 2;
}
