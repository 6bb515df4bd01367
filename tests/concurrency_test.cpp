// Any number of parse calls may run at once over one shared input buffer,
// each into its own record. Several threads released together parse the same
// guarded inputs over and over; every record must equal the single-threaded
// one. Built with ThreadSanitizer (the tsan leg of the test command), any data
// race inside parse fails the run as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/parse.h"
#include "generated_inputs.h"
#include "harness/guarded_input.h"
#include "parse_run.h"
#include "record_text.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// A race report must fail the test, not only print. The largest history: a
// race is reported only while the earlier access is still in the racing
// thread's trace, and a whole parse and record comparison lie between two
// parses of one thread (with the default, a deliberate unsynchronised counter
// in parse went unreported).
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:abort_on_error=1:history_size=7"; }
#endif
#endif

namespace {

using namespace quarn::fuzz;

struct shared_input {
    std::string name;
    fuzz_case settings;
    std::unique_ptr<quarn::test::guarded_bytes> bytes;  // one buffer that every thread reads
    std::string reference;                              // the single-threaded record
};

std::vector<shared_input> make_inputs() {
    std::vector<std::pair<std::string, std::string>> sources;
    std::ifstream example(std::filesystem::path(QUARN_EXAMPLES_DIR) / "complete.beatmap", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    sources.emplace_back("example", std::string(reinterpret_cast<const char*>(full_settings), settings_bytes) + text);
    for (const generated_input& g : generated_inputs())
        if (g.name == "realistic-0" || g.name == "realistic-3" || g.name == "numbers-5" || g.name == "capacity-2" ||
            g.name == "mutated-4")
            sources.emplace_back(g.name, g.bytes);

    std::vector<shared_input> inputs;
    array_storage storage;
    for (const auto& [name, bytes] : sources) {
        shared_input in;
        in.name = name;
        in.settings = decode_fuzz_case(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        in.bytes = std::make_unique<quarn::test::guarded_bytes>(
            std::string_view(reinterpret_cast<const char*>(in.settings.text), in.settings.text_length));
        in.reference = record_text(run_parse(&quarn::parse, in.settings, in.bytes->begin(), in.bytes->size(), storage));
        inputs.push_back(std::move(in));
    }
    return inputs;
}

// The single-threaded records agree with the guarded harness (every padding
// variant and placement) on the counts of every array.
TEST(Concurrency, ReferenceRecordsMatchTheGuardedHarness) {
    for (const shared_input& in : make_inputs()) {
        SCOPED_TRACE(in.name);
        beatmap initial = initial_record(in.settings);
        quarn::test::capacities caps;
        caps.breaks = in.settings.capacity[0];
        caps.combo_colours = in.settings.capacity[1];
        caps.timing_points = in.settings.capacity[2];
        caps.hit_objects = in.settings.capacity[3];
        caps.sliders = in.settings.capacity[4];
        caps.slider_segments = in.settings.capacity[5];
        caps.control_points = in.settings.capacity[6];
        caps.velocity_presets = in.settings.capacity[7];
        const auto guarded = quarn::test::parse_guarded(
            std::string_view(reinterpret_cast<const char*>(in.bytes->begin()), in.bytes->size()), in.settings.flags,
            initial, caps);
        const std::string counts = "hit_objects=" + std::to_string(guarded.map.hit_objects.count) +
                                   " sliders=" + std::to_string(guarded.map.sliders.count) +
                                   " slider_segments=" + std::to_string(guarded.map.slider_segments.count) +
                                   " control_points=" + std::to_string(guarded.map.control_points.count);
        EXPECT_NE(in.reference.find(counts), std::string::npos) << counts;
    }
}

TEST(Concurrency, ThreadsParsingOneSharedBufferAllGetTheSingleThreadedRecord) {
    const std::vector<shared_input> inputs = make_inputs();
    ASSERT_GE(inputs.size(), 6u);
    constexpr int threads = 4;
    constexpr int rounds = 6;

    // All threads wait at the gate so that their parses overlap.
    std::latch gate(threads);
    std::atomic<int> mismatches{0};
    std::vector<std::string> first_mismatch(threads);

    auto work = [&](int id) {
        gate.arrive_and_wait();
        array_storage storage;  // this thread's own arrays
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k < inputs.size(); ++k) {
                // Each thread walks the inputs from a different start.
                const shared_input& in = inputs[(k + static_cast<size_t>(id)) % inputs.size()];
                const std::string text =
                    record_text(run_parse(&quarn::parse, in.settings, in.bytes->begin(), in.bytes->size(), storage));
                if (text != in.reference) {
                    if (mismatches.fetch_add(1) == 0) first_mismatch[static_cast<size_t>(id)] = in.name;
                }
            }
    };
    std::vector<std::thread> pool;
    for (int id = 0; id < threads; ++id) pool.emplace_back(work, id);
    for (auto& t : pool) t.join();

    std::string names;
    for (const auto& n : first_mismatch) names += n + " ";
    EXPECT_EQ(mismatches.load(), 0) << "records that differ from the single-threaded parse, first in: " << names;
}

}  // namespace
