// parse never allocates. Every allocation function of the program is replaced
// by one that counts while a parse runs (fuzz/support/allocation_counter.cpp):
// operator new and delete in every build, and (QUARN_COUNT_MALLOC, dynamically
// linked builds without a sanitizer runtime) malloc, calloc, realloc, free and
// the aligned forms, which forward to the C library's own. The parses of a
// large realistic file, of hostile inputs and of arrays that fill up must
// count zero. Sanitizer builds, whose runtimes replace the allocator
// themselves, skip the test; the import check of the shared library (no
// allocation function among its undefined symbols) covers them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "engine/parse.h"
#include "generated_inputs.h"
#include "harness/guarded_input.h"
#include "parse_run.h"

namespace {

using namespace quarn::fuzz;

struct sample {
    std::string name;
    std::string bytes;  // settings bytes, then the text
};

std::vector<sample> samples() {
    std::vector<sample> out;
    // A large realistic map (about 600 KB): 6000 hit object lines, most of them
    // sliders, and every other section.
    {
        gen::random r(77);
        out.push_back({"large realistic map", gen::with_settings(full_settings, gen::beatmap_text(r, 0, 6000, 14, "\r\n"))});
    }
    std::ifstream example(std::filesystem::path(QUARN_EXAMPLES_DIR) / "complete.beatmap", std::ios::binary);
    out.push_back({"example", gen::with_settings(full_settings, std::string((std::istreambuf_iterator<char>(example)),
                                                                           std::istreambuf_iterator<char>()))});
    for (generated_input& g : generated_inputs())
        if (g.name.rfind("numbers-", 0) == 0 || g.name.rfind("capacity-", 0) == 0 || g.name.rfind("mutated-", 0) == 0)
            out.push_back({g.name, std::move(g.bytes)});
    return out;
}

// The counter itself works: an allocation inside the window is seen.
TEST(Allocation, TheCounterSeesAnAllocation) {
    if (!allocation_counting_available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
    std::vector<int>* volatile v = nullptr;
    EXPECT_GE(allocations_during([&] { v = new std::vector<int>(100); }), 2u);
    delete v;
    if (counts_malloc()) {
        void* volatile p = nullptr;
        EXPECT_EQ(allocations_during([&] { p = std::malloc(24); }), 1u);
        std::free(p);
    }
}

TEST(Allocation, ParseAllocatesNothing) {
    if (!allocation_counting_available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
    array_storage storage;
    for (const sample& s : samples()) {
        SCOPED_TRACE(s.name);
        fuzz_case c = decode_fuzz_case(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
        if (s.name == "large realistic map")
            for (uint64_t& capacity : c.capacity) capacity = 1 << 17;
        const quarn::test::guarded_bytes input(
            std::string_view(reinterpret_cast<const char*>(c.text), c.text_length), 0xFF);
        // The record and arrays are prepared outside the counted window.
        beatmap map = initial_record(c);
        storage.bind(map, c);
        const uint64_t counted =
            allocations_during([&] { quarn::parse(input.begin(), input.size(), &map, c.flags); });
        EXPECT_EQ(counted, 0u) << "allocation or release during parse";
        if (s.name == "large realistic map") {
            EXPECT_GT(map.hit_objects.count, 4000u);
            EXPECT_GT(map.control_points.count, 10000u);
        }
    }
}

}  // namespace
