// The timing, path and statistics functions may run on many threads at once
// over one shared record (each thread with its own output and work storage).
// Several threads released together analyse the same records over and over;
// every result must equal the single-threaded one. Built with
// ThreadSanitizer (the tsan leg of the test command), any data race inside the
// library fails the run as well.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis_run.h"
#include "engine/parse.h"
#include "generated_inputs.h"
#include "parse_run.h"
#include "storyboard_inputs.h"
#include "storyboard_run.h"
#include "corpus_files.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:abort_on_error=1:history_size=7"; }
#endif
#endif

namespace {

using namespace quarn::fuzz;

struct shared_record {
    std::string name;
    std::unique_ptr<owned_record> record;  // read by every thread
    std::string reference;                 // the single-threaded results
};

std::vector<shared_record> make_records() {
    std::vector<std::pair<std::string, std::string>> sources;
    std::ifstream example(std::filesystem::path(QUARN_EXAMPLES_DIR) / "complete.beatmap", std::ios::binary);
    sources.emplace_back("example", std::string((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>()));
    for (const generated_input& g : generated_inputs())
        if (g.name == "realistic-0" || g.name == "realistic-3" || g.name == "numbers-5" || g.name == "mutated-4")
            sources.emplace_back(g.name, g.bytes.substr(settings_bytes));

    std::vector<shared_record> records;
    array_storage storage;
    std::string framed(reinterpret_cast<const char*>(full_settings), settings_bytes);
    for (const auto& [name, text] : sources) {
        const fuzz_case c = decode_fuzz_case(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
        std::vector<uint8_t> input(text.begin(), text.end());
        input.resize(text.size() + QUARN_PADDING, 0);
        const parse_outcome parsed = run_parse(&quarn::parse, c, input.data(), text.size(), storage);
        for (const bool hostile : {false, true}) {
            shared_record r;
            r.name = hostile ? name + " [hostile]" : name;
            r.record = std::make_unique<owned_record>(parsed.after);
            if (hostile) hostile_record(*r.record, 7);
            std::string failure;
            r.reference = analysis_text(r.record->bind(), failure);
            EXPECT_EQ(failure, "") << r.name;
            records.push_back(std::move(r));
        }
    }
    return records;
}

TEST(AnalysisConcurrency, ThreadsAnalysingSharedRecordsAllGetTheSingleThreadedResults) {
    const std::vector<shared_record> records = make_records();
    ASSERT_EQ(records.size(), 10u);
    constexpr int threads = 4;
    constexpr int rounds = 3;

    // All threads wait at the gate so that their calls overlap.
    std::latch gate(threads);
    std::atomic<int> mismatches{0};
    std::vector<std::string> first_mismatch(threads);

    auto work = [&](int id) {
        gate.arrive_and_wait();
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k < records.size(); ++k) {
                const shared_record& r = records[(k + static_cast<size_t>(id)) % records.size()];
                std::string failure;
                if (analysis_text(r.record->map, failure) != r.reference || !failure.empty()) {
                    if (mismatches.fetch_add(1) == 0) first_mismatch[static_cast<size_t>(id)] = r.name;
                }
            }
    };
    std::vector<std::thread> pool;
    for (int id = 0; id < threads; ++id) pool.emplace_back(work, id);
    for (auto& t : pool) t.join();

    std::string names;
    for (const auto& n : first_mismatch) names += n + " ";
    EXPECT_EQ(mismatches.load(), 0) << "results that differ from the single-threaded ones, first in: " << names;
}

// Storyboards: threads read the same input buffers at once (each into its
// own storage) and evaluate shared read results through their shared
// indexes; everything must equal the single-threaded results.
TEST(AnalysisConcurrency, ThreadsReadingAndEvaluatingSharedStoryboardsAllGetTheSingleThreadedResults) {
    std::vector<std::string> texts;
    for (const std::string& name : regular_files(QUARN_STORYBOARD_CORPUS))
        texts.push_back(read_file(std::string(QUARN_STORYBOARD_CORPUS) + "/" + name));
    texts.push_back(generated_storyboard(3, 300));
    std::vector<std::unique_ptr<read_storyboard>> shared;
    std::vector<std::string> reference;
    for (const std::string& t : texts) {
        shared.push_back(std::make_unique<read_storyboard>(read_text(t)));
        std::string failure;
        reference.push_back(storyboard_text(*shared.back(), failure));
        ASSERT_EQ(failure, "");
    }
    constexpr int threads = 4;
    std::latch gate(threads);
    std::atomic<int> mismatches{0};
    auto work = [&](int id) {
        gate.arrive_and_wait();
        for (int round = 0; round < 3; ++round)
            for (size_t k = 0; k < shared.size(); ++k) {
                const read_storyboard& s = *shared[(k + static_cast<size_t>(id)) % shared.size()];
                const size_t which = (k + static_cast<size_t>(id)) % shared.size();
                std::string failure;
                // The shared result and index, evaluated at once by all.
                if (storyboard_text(s, failure) != reference[which] || !failure.empty()) ++mismatches;
                // The shared input, read into this thread's own storage.
                read_storyboard own;
                read_shared(own, s.data, s.size);
                if (storyboard_text(own, failure) != reference[which] || !failure.empty()) ++mismatches;
            }
    };
    std::vector<std::thread> pool;
    for (int id = 0; id < threads; ++id) pool.emplace_back(work, id);
    for (auto& t : pool) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
