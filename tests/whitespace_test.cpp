// trim_whitespace: the 25 white-space code points at either end, the back
// scan's rule for stray continuation bytes, and the position of an empty
// result.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness/guarded_input.h"
#include "text/whitespace.h"

using quarn::test::guarded_bytes;

namespace {

// Produces the one-, two- or three-byte UTF-8 form, which covers every code point in the list
// below; for example 0x3000 gives E3 80 80 and 0x85 gives C2 85.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The white-space code points, encoded here from their numbers so that the
// byte tests of the reader are checked against the list, not against a copy.
std::vector<std::string> space_encodings() {
    // Nine code points listed singly, plus 0x09..0x0D (five) and 0x2000..0x200A (eleven), make the
    // 25 entries.
    std::vector<uint32_t> cps = {0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (uint32_t cp = 0x09; cp <= 0x0D; ++cp) cps.push_back(cp);
    for (uint32_t cp = 0x2000; cp <= 0x200A; ++cp) cps.push_back(cp);
    std::vector<std::string> out;
    for (uint32_t cp : cps) out.push_back(utf8(cp));
    return out;
}

bool is_space_encoding(const std::string& s) {
    // Built once, on the first call; each lookup is a linear search over the 25 short strings.
    static const std::vector<std::string> all = space_encodings();
    for (const auto& e : all)
        if (e == s) return true;
    return false;
}

// Reference: decode forward at the front; at the back take everything from
// the last non-continuation byte (or the first byte) as the last character,
// however long, and compare it with the encodings.
std::pair<size_t, size_t> reference_trim(const std::string& s) {
    // The front is trimmed by forward decoding and the back by a backward scan, so the two ends
    // follow different rules for bytes that are not well-formed UTF-8.
    size_t first = 0, last = s.size();
    for (;;) {
        bool removed = false;
        // Prefixes of one, two, then three bytes are tried; the check on last - first keeps substr
        // inside the untrimmed range.
        for (size_t n = 1; n <= 3 && !removed; ++n)
            if (last - first >= n && is_space_encoding(s.substr(first, n))) {
                first += n;
                removed = true;
            }
        if (!removed) break;
    }
    while (first < last) {
        size_t start = last - 1;
        while (start > first && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80) --start;
        if (!is_space_encoding(s.substr(start, last - start))) break;
        last = start;
    }
    // An input that is all white space trims to length 0 at offset s.size(), its end; the empty
    // input gives (0, 0).
    if (first == last) return {s.size(), 0};
    return {first, last - first};
}

// Trims `s` placed before exactly 64 readable bytes; returns (offset, length).
std::pair<size_t, size_t> trim_at_guard(const std::string& s) {
    guarded_bytes g(s, 0x20);
    const text_ref r = quarn::trim_whitespace({g.begin(), g.size()});
    // The trimmed range must lie inside the bytes that were passed in.
    EXPECT_GE(r.data, g.begin());
    EXPECT_LE(r.data + r.length, g.end());
    // Offsets are taken from the start of the guarded copy, so they compare directly with
    // reference_trim's offsets.
    return {static_cast<size_t>(r.data - g.begin()), static_cast<size_t>(r.length)};
}

// One expected result: the trimmed range's offset from the start of the input and its length.
struct trim_case {
    const char* name;
    std::string input;
    size_t offset;
    size_t length;
};

TEST(TrimWhitespace, Cases) {
    const std::vector<trim_case> cases = {
        {"ideographic space, blank, title, no-break space", "\xE3\x80\x80 Title\xC2\xA0", 4, 5},
        {"all white space is empty at the end", " \t\xE2\x80\x80\xC2\x85\r\n", 9, 0},
        {"empty range", "", 0, 0},
        {"lone A0 at the end glues to the byte before it", "Title\xA0", 0, 6},
        {"blank and A0 are no white-space character", "a \xA0", 0, 3},
        {"single C2 unchanged", "\xC2", 0, 1},
        {"C2 before a non-space second byte", "\xC2\xA1x", 0, 3},
        {"two bytes that begin a three-byte space", "\xE3\x80", 0, 2},
        {"three-byte space then a stray continuation byte", "a\xE2\x80\x80\x80", 0, 5},
        {"only continuation bytes", "\x80\x80\x80 ", 0, 3},
        {"U+200B stays", "\xE2\x80\x8B" "a" "\xE2\x80\x8B", 0, 7},
        {"U+180E stays", "\xE1\xA0\x8E" "a", 0, 4},
        {"U+FEFF stays", "\xEF\xBB\xBF" "a", 0, 4},
        {"U+200A is the last of its run", "\xE2\x80\x8A" "a" "\xE2\x80\x8A", 3, 1},
        {"U+2027 is not white space", "\xE2\x80\xA7" "a", 0, 4},
        {"U+202F and U+205F", "\xE2\x80\xAF" "a" "\xE2\x81\x9F", 3, 1},
        {"U+1680 and U+2029", "\xE1\x9A\x80" "a b" "\xE2\x80\xA9", 3, 3},
        {"inner white space stays", " a \xC2\xA0 b ", 1, 6},
        {"a multi-byte letter ends the back scan", " \xC3\xA9 ", 1, 2},
        {"vertical tab and form feed", "\x0B\x0C" "x" "\x0B\x0C", 2, 1},
        {"byte 8 and byte 14 are not white space", "\x08x\x0E", 0, 3},
    };
    // Each case must match both its hand-written numbers and reference_trim. For
    // "a\xE2\x80\x80\x80" the back scan takes E2 80 80 80 as one four-byte character that is not
    // on the list, so nothing is trimmed and the result is (0, 5).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = trim_at_guard(c.input);
        EXPECT_EQ(got.first, c.offset);
        EXPECT_EQ(got.second, c.length);
        EXPECT_EQ(got, reference_trim(c.input));
    }
}

TEST(TrimWhitespace, EveryCodePointAtEitherEnd) {
    for (const std::string& space : space_encodings()) {
        SCOPED_TRACE(testing::PrintToString(space));
        // Alone, a space trims to nothing at its own end; before "x" it moves the offset by its
        // length; after "x" it leaves the offset at 0; two on each side give offset 2 * size and
        // length 1.
        EXPECT_EQ(trim_at_guard(space), std::make_pair(space.size(), size_t{0}));
        EXPECT_EQ(trim_at_guard(space + "x"), std::make_pair(space.size(), size_t{1}));
        EXPECT_EQ(trim_at_guard("x" + space), std::make_pair(size_t{0}, size_t{1}));
        EXPECT_EQ(trim_at_guard(space + space + "x" + space + space), std::make_pair(2 * space.size(), size_t{1}));
    }
}

// Neighbours of every three-byte encoding in its last byte are not white
// space unless the list says so.
TEST(TrimWhitespace, ThreeByteNeighbours) {
    // Every lead byte E1..E3 with every pair of continuation bytes gives 3 * 64 * 64 = 12288
    // strings. These call trim_whitespace directly, without the guard, and expect length 0 only
    // for strings on the list.
    for (int lead : {0xE1, 0xE2, 0xE3}) {
        for (int mid = 0x80; mid <= 0xBF; ++mid) {
            for (int tail = 0x80; tail <= 0xBF; ++tail) {
                const std::string c = {static_cast<char>(lead), static_cast<char>(mid), static_cast<char>(tail)};
                const size_t expected = is_space_encoding(c) ? 0 : 3;
                const text_ref r = quarn::trim_whitespace(
                    {reinterpret_cast<const uint8_t*>(c.data()), static_cast<uint64_t>(c.size())});
                ASSERT_EQ(r.length, expected) << std::hex << lead << ' ' << mid << ' ' << tail;
            }
        }
    }
}

TEST(TrimWhitespace, MatchesReferenceOnGeneratedText) {
    std::vector<std::string> pieces = space_encodings();
    // The extra pieces add letters, lone continuation and lead bytes, cut-short sequences, U+200B,
    // a four-byte character and four continuation bytes, so random joins put ill-formed boundaries
    // next to spaces.
    for (const char* extra : {"a", "\xC3\xA9", "\x80", "\xA0", "\xC2", "\xE2", "\xE2\x80", "\x85", "\xE2\x80\x8B",
                              "\xF0\x9F\x98\x80", "\xBF\xBF\xBF\xBF"})
        pieces.push_back(extra);
    // A fixed seed keeps every run the same: 20000 strings of zero to six pieces each.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int n = static_cast<int>(rng() % 7);
        for (int k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
        SCOPED_TRACE(testing::PrintToString(s));
        ASSERT_EQ(trim_at_guard(s), reference_trim(s));
    }
}

}  // namespace
