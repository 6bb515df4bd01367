// parse, and the storyboard reader and evaluator, never allocate. Every allocation function of the program is replaced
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
#include "corpus_files.h"
#include "engine/parse.h"
#include "generated_inputs.h"
#include "harness/guarded_input.h"
#include "parse_run.h"
#include "storyboard_inputs.h"
#include "storyboard_run.h"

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

// Reading a storyboard again into the storage its first read asked for,
// building its index and evaluating frames and single objects: nothing
// allocates. The storage is prepared outside the counted window.
TEST(Allocation, StoryboardReadIndexAndStatesAllocateNothing) {
    if (!allocation_counting_available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : regular_files(QUARN_STORYBOARD_CORPUS))
        files.emplace_back(name, read_file(std::string(QUARN_STORYBOARD_CORPUS) + "/" + name));
    files.emplace_back("large generated storyboard", generated_storyboard(5, 3000));
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        read_storyboard r = read_text(text);
        ASSERT_EQ(r.failure, "");
        ASSERT_EQ(r.index_status, 0);
        std::vector<quarn_sb_state> states(r.objects.size() + 1);
        const quarn_storyboard* boards[] = {&r.sb};
        const void* indexes[] = {r.index.data()};
        const uint64_t counted = allocations_during([&] {
            r.sb.format_version = 14;
            EXPECT_EQ(quarn_storyboard_read(r.data, r.size, r.work.empty() ? nullptr : r.work.data(), r.work.size() * 8,
                                            &r.sb),
                      0);
            EXPECT_EQ(quarn_storyboard_index(&r.sb, r.index.data(), r.index.size() * 8), 0);
            for (const double t : {0.0, 1000.0, 30000.0})
                EXPECT_GE(quarn_storyboard_frame(boards, indexes, 1, t, states.data(), states.size()), 0);
            for (uint32_t k = 0; k < r.objects.size(); ++k)
                EXPECT_EQ(quarn_storyboard_state_at(&r.sb, r.index.data(), k, 500.0, &states[0]), 0);
        });
        EXPECT_EQ(counted, 0u) << "allocation or release in the storyboard functions";
        if (name == "large generated storyboard") {
            EXPECT_GT(r.commands.size(), 10000u);
        }
    }
}

}  // namespace
