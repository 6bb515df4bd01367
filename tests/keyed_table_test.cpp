// The constant FNV-1a tables: lookups, the insertion rule, length limits.
#include <gtest/gtest.h>

#include <string>

#include "text/tables.h"

namespace {

template <typename Table>
const auto* find(const Table& table, const std::string& word) {
    return quarn::keyed_table_find(table, reinterpret_cast<const uint8_t*>(word.data()), word.size());
}

// "a", "i" and "q" share home bucket 4 of an 8-bucket table; "b" has home 5.
constexpr quarn::keyed_word<int32_t> crowded_words[] = {{"a", 1}, {"i", 2}, {"q", 3}, {"b", 4}};
constexpr auto crowded_table = quarn::make_keyed_table(crowded_words);

}  // namespace

TEST(KeyedTable, FnvOfKnownInputs) {
    EXPECT_EQ(quarn::fnv1a(""), 0x811c9dc5u);
    EXPECT_EQ(quarn::fnv1a("a"), 0xe40c292cu);
    EXPECT_EQ(quarn::fnv1a("foobar"), 0xbf9cf968u);
    const std::string bytes = "[General]";
    EXPECT_EQ(quarn::fnv1a(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), quarn::fnv1a(bytes));
}

TEST(KeyedTable, SectionTableFindsExactHeadersOnly) {
    const char* names[] = {"[General]", "[Editor]", "[Metadata]", "[Difficulty]",
                           "[Events]",  "[TimingPoints]", "[Colours]", "[HitObjects]"};
    for (int id = 1; id <= 8; ++id) {
        const auto* e = find(quarn::section_table, names[id - 1]);
        ASSERT_NE(e, nullptr) << names[id - 1];
        EXPECT_EQ(e->payload, id);
    }
    for (const char* miss : {"[TimingPoints] ", "[general]", "[Genera]", "", "General", "[Colors]"})
        EXPECT_EQ(find(quarn::section_table, miss), nullptr) << miss;
}

TEST(KeyedTable, EnumerationTables) {
    EXPECT_EQ(find(quarn::countdown_table, "DoubleSpeed")->payload, 3);
    EXPECT_EQ(find(quarn::countdown_table, "None")->payload, 0);
    EXPECT_EQ(find(quarn::countdown_table, "DoubleSpeedX"), nullptr);  // 12 bytes, longer than any word
    EXPECT_EQ(find(quarn::sample_set_table, "Soft")->payload, 2);
    EXPECT_EQ(find(quarn::sample_set_table, "soft"), nullptr);
}

// Re-derives the bucket of every entry from the insertion rule by hand: home
// bucket hash & (B - 1), else the next free one, in list order.
TEST(KeyedTable, BucketsFollowTheInsertionRule) {
    constexpr size_t buckets = sizeof(quarn::section_table.buckets) / sizeof(uint64_t);
    uint64_t expected[buckets] = {};
    for (size_t i = 0; i < 8; ++i) {
        size_t b = quarn::fnv1a(quarn::section_words[i].name) & (buckets - 1);
        while (expected[b] != 0) b = (b + 1) % buckets;
        expected[b] = i + 1;
    }
    for (size_t b = 0; b < buckets; ++b) EXPECT_EQ(quarn::section_table.buckets[b], expected[b]) << "bucket " << b;
}

TEST(KeyedTable, CollidingWordsAreAllFoundAndProbesStopAtEmptyBuckets) {
    // Inserted in order: a -> 4, i -> 5, q -> 6, and b, whose home 5 is taken, -> 7.
    const uint64_t expected[8] = {0, 0, 0, 0, 1, 2, 3, 4};
    for (size_t b = 0; b < 8; ++b) EXPECT_EQ(crowded_table.buckets[b], expected[b]) << "bucket " << b;
    for (const auto& w : crowded_words) EXPECT_EQ(find(crowded_table, std::string(w.name))->payload, w.payload);
    // "y" also starts at bucket 4 and probes through 5, 6, 7 to the empty 0.
    for (const char* miss : {"y", "j", "aa", ""}) EXPECT_EQ(find(crowded_table, miss), nullptr) << miss;
}
