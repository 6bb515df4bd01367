// Constant lookup tables for the words the parser recognises by name: section
// headers, keys, enumeration words and event types.
//
// A table is built at compile time from its entry list. Each entry carries its
// 32-bit FNV-1a hash; the bucket array has the smallest power-of-two size of
// at least twice the entry count (so it is never more than half full) and is
// filled by inserting the entries in list order, each into its home bucket
// `hash & (B - 1)` or the next free bucket after it, wrapping around. Buckets
// hold 1-based entry indices, 0 for empty. Matching is exact and
// case-sensitive; a candidate longer than the longest name is rejected before
// any hashing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarn {

inline constexpr uint32_t fnv1a_offset_basis = 0x811c9dc5u;
inline constexpr uint32_t fnv1a_prime = 0x01000193u;

constexpr uint32_t fnv1a(std::string_view bytes) {
    uint32_t h = fnv1a_offset_basis;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= fnv1a_prime;
    }
    return h;
}

inline uint32_t fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = fnv1a_offset_basis;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= fnv1a_prime;
    }
    return h;
}

template <typename Payload>
struct keyed_entry {
    const char* name;
    uint64_t name_length;
    Payload payload;
    uint32_t hash;
};

template <typename Payload, size_t N, size_t B>
struct keyed_table {
    keyed_entry<Payload> entries[N];
    uint64_t buckets[B];
    uint64_t max_key_length;
};

// The smallest power of two that is at least 2 * n.
constexpr size_t bucket_count_for(size_t n) {
    size_t b = 1;
    while (b < 2 * n) b *= 2;
    return b;
}

template <typename Payload>
struct keyed_word {
    std::string_view name;
    Payload payload;
};

template <typename Payload, size_t N>
constexpr keyed_table<Payload, N, bucket_count_for(N)> make_keyed_table(const keyed_word<Payload> (&words)[N]) {
    constexpr size_t B = bucket_count_for(N);
    keyed_table<Payload, N, B> table{};
    for (size_t i = 0; i < N; ++i) {
        const std::string_view name = words[i].name;
        table.entries[i] = {name.data(), name.size(), words[i].payload, fnv1a(name)};
        if (name.size() > table.max_key_length) table.max_key_length = name.size();
        size_t bucket = table.entries[i].hash & (B - 1);
        while (table.buckets[bucket] != 0) bucket = (bucket + 1) & (B - 1);
        table.buckets[bucket] = i + 1;
    }
    return table;
}

// The entry whose name equals the candidate bytewise, or nullptr.
template <typename Payload, size_t N, size_t B>
inline const keyed_entry<Payload>* keyed_table_find(const keyed_table<Payload, N, B>& table, const uint8_t* candidate,
                                                    size_t length) {
    if (length > table.max_key_length) return nullptr;
    const uint32_t h = fnv1a(candidate, length);
    for (size_t i = h & (B - 1);; i = (i + 1) & (B - 1)) {
        const uint64_t slot = table.buckets[i];
        if (slot == 0) return nullptr;
        const keyed_entry<Payload>& e = table.entries[slot - 1];
        if (e.hash == h && e.name_length == length && std::memcmp(e.name, candidate, length) == 0) return &e;
    }
}

}  // namespace quarn
