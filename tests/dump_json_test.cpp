// quarn-dump's streaming JSON writer: number spelling, string escaping, the
// two layouts, and output that does not depend on how it is cut into chunks.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "json_text.h"

namespace {

using quarn_dump::json_text;

std::string double_text(double v) {
    std::string out;
    quarn_dump::append_number(out, v);
    return out;
}
std::string float_text(float v) {
    std::string out;
    quarn_dump::append_number(out, v);
    return out;
}
std::string widened_text(double v) {
    std::string out;
    quarn_dump::append_widened_float(out, v);
    return out;
}
std::string string_text(std::string_view bytes) {
    std::string out;
    quarn_dump::append_string(out, bytes);
    return out;
}

TEST(DumpJsonNumbers, DoublesTakeTheShortestSpellingInTheFixedLayout) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-100.0, "-100.0"},
        {1.4, "1.4"},
        {0.7, "0.7"},
        {378.151260504202, "378.151260504202"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345.0, "123456789012345.0"},  // the point 15 digits in: still plain
        {1234567890123456.0, "1.234567890123456e+15"},
        {1e15, "1e+15"},
        {1.5e300, "1.5e+300"},
        {0.0001, "0.0001"},  // up to three zeros after the point: plain
        {0.00012, "0.00012"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {5e-324, "5e-324"},  // the smallest denormal
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(double_text(c.value), c.text) << c.text;
}

TEST(DumpJsonNumbers, FloatsTakeTheShortestSpellingOfTheFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {4.2f, "4.2"},
        {0.1f, "0.1"},
        {-0.0f, "-0.0"},
        {256.0f, "256.0"},
        {94.917755f, "94.917755"},
        {16777216.0f, "16777216.0"},
        {131072.0f, "131072.0"},
        {1e-7f, "1e-07"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

TEST(DumpJsonNumbers, WidenedFloatsPrintAsTheFloatTheyCameFrom) {
    EXPECT_EQ(widened_text(static_cast<double>(4.2f)), "4.2");  // 4.199999809265137 as a double
    EXPECT_EQ(widened_text(static_cast<double>(0.7f)), "0.7");
    EXPECT_EQ(widened_text(static_cast<double>(8.3f)), "8.3");
    EXPECT_EQ(widened_text(10.0), "10.0");
    EXPECT_EQ(widened_text(-0.0), "-0.0");
    // A caller's default that is no float keeps its double spelling.
    EXPECT_EQ(widened_text(0.7), "0.7");
    EXPECT_EQ(widened_text(4.2), "4.2");
    EXPECT_EQ(widened_text(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(widened_text(1e300), "1e+300");  // beyond the float range
    EXPECT_EQ(widened_text(std::nan("")), "null");
    EXPECT_EQ(widened_text(-std::numeric_limits<double>::infinity()), "null");
}

// Every spelling reads back to the very value, at its own precision, for
// values drawn from every bit pattern.
TEST(DumpJsonNumbers, EverySpellingReadsBackToTheSameValue) {
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        float f;
        const uint32_t bits32 = static_cast<uint32_t>(bits >> 17);
        std::memcpy(&f, &bits32, sizeof f);

        const std::string dt = double_text(d);
        if (std::isfinite(d)) {
            double back = 0;
            const auto r = std::from_chars(dt.data(), dt.data() + dt.size(), back);
            ASSERT_TRUE(r.ec == std::errc() && r.ptr == dt.data() + dt.size()) << dt;
            ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << dt;
            ASSERT_TRUE(dt.find_first_of(".e") != std::string::npos) << dt;  // reads as a float, not an integer
        }
        const std::string ft = float_text(f);
        if (std::isfinite(f)) {
            float back = 0;
            const auto r = std::from_chars(ft.data(), ft.data() + ft.size(), back);
            ASSERT_TRUE(r.ec == std::errc() && r.ptr == ft.data() + ft.size()) << ft;
            ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << ft;
            ASSERT_EQ(widened_text(static_cast<double>(f)), ft);
        }
    }
}

TEST(DumpJsonStrings, EscapesWhatJsonRequiresAndNothingElse) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", R"("")"},
        {"plain / text", R"("plain / text")"},
        {"\"quoted\" back\\slash", R"("\"quoted\" back\\slash")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},  // DEL is printable in JSON
        {"caf\xC3\xA9 \xE3\x83\x8F \xF0\x9F\x8C\x8A", "\"caf\xC3\xA9 \xE3\x83\x8F \xF0\x9F\x8C\x8A\""},
    };
    for (const auto& c : cases) EXPECT_EQ(string_text(c.bytes), c.text) << c.text;
}

TEST(DumpJsonStrings, EachMaximalIllFormedSequenceBecomesOneReplacement) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\x80", r},  // a lone continuation byte
        {"a\xFF"
         "b",
         "a" + r + "b"},      // a byte that never occurs
        {"\xC0\x80", r + r},  // overlong lead: both bytes bad
        {"\xC3", r},          // cut short at the end
        {"\xC3"
         "A",
         r + "A"},        // the byte that breaks it is read again
        {"\xE2\x82", r},  // two of three bytes
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
        {"\xE0\x80\x80", r + r + r},          // overlong three-byte form
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF0\x9F\x98", r},                  // three of four bytes
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF5\x80", r + r},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF itself is fine
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // U+D7FF too
    };
    for (const auto& c : cases) EXPECT_EQ(string_text(c.bytes), '"' + c.text + '"');
}

// Writes a small document through json_text into `sink`.
void write_document(json_text& out) {
    out.begin_object();
    out.key("n");
    out.integer(-3);
    out.key("empty");
    out.begin_array();
    out.end_array();
    out.key("list");
    out.begin_array();
    out.begin_object();
    out.key("a");
    out.boolean(true);
    out.key("b");
    out.null();
    out.end_object();
    out.unsigned_integer(18446744073709551615u);
    out.begin_object();
    out.end_object();
    out.end_array();
    out.key("t");
    const uint8_t bytes[] = {'x', 'y'};
    out.text(bytes, 2);
    out.key("missing");
    out.text(nullptr, 0);
    out.end_object();
    out.newline();
    out.flush();
}

TEST(DumpJsonText, CompactAndPrettyLayouts) {
    quarn_dump::string_sink compact, pretty;
    json_text c(compact, json_text::layout::compact);
    write_document(c);
    json_text p(pretty, json_text::layout::pretty);
    write_document(p);
    EXPECT_EQ(compact.text,
              R"({"n":-3,"empty":[],"list":[{"a":true,"b":null},18446744073709551615,{}],"t":"xy","missing":null})"
              "\n");
    EXPECT_EQ(pretty.text,
              "{\n"
              "  \"n\": -3,\n"
              "  \"empty\": [],\n"
              "  \"list\": [\n"
              "    {\n"
              "      \"a\": true,\n"
              "      \"b\": null\n"
              "    },\n"
              "    18446744073709551615,\n"
              "    {}\n"
              "  ],\n"
              "  \"t\": \"xy\",\n"
              "  \"missing\": null\n"
              "}\n");
}

// A sink that records every chunk it is handed.
struct chunk_sink final : quarn_dump::byte_sink {
    std::vector<std::string> chunks;
    void write(std::string_view bytes) override { chunks.emplace_back(bytes); }
};

TEST(DumpJsonText, ChunksJoinToTheSameOutputAndStayNearTheirSize) {
    const auto write_many = [](json_text& out) {
        out.begin_array();
        for (int i = 0; i < 5000; ++i) {
            out.begin_object();
            out.key("i");
            out.integer(i);
            out.key("s");
            out.string("\xE3\x83\x8F\"\n");
            out.end_object();
        }
        out.end_array();
        out.flush();
    };
    quarn_dump::string_sink whole;
    json_text reference(whole, json_text::layout::pretty, std::size_t{1} << 30);
    write_many(reference);

    chunk_sink sink;
    json_text chunked(sink, json_text::layout::pretty, 1000);
    write_many(chunked);
    ASSERT_GT(sink.chunks.size(), 50u);
    std::string joined;
    for (const std::string& c : sink.chunks) {
        EXPECT_LT(c.size(), 1000u + 200u);  // handed on at the first element boundary past the chunk size
        joined += c;
    }
    EXPECT_EQ(joined, whole.text);
}

}  // namespace
