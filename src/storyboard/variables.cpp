// The variable table and the replacement of variables in a line.
#include "storyboard/variables.h"

#include <algorithm>
#include <cstring>

#include "simd/search.h"
#include "text/chars.h"
#include "text/whitespace.h"

namespace quarn::storyboard {

namespace {

// 257 bucket starts, one per first name byte plus an end sentinel, take 1028 bytes; 4 more make
// 1032, so the entries after them start on an 8-byte boundary.
constexpr uint64_t bucket_bytes = 257 * sizeof(uint32_t) + 4;  // 8-byte multiple
static_assert(bucket_bytes % 8 == 0 && sizeof(variable_entry) % 8 == 0);

// As read_variable_line gives them, names start with '$' and are at least two bytes long, so byte
// 1 is the first after the '$' and keys the buckets.
uint8_t first_name_byte(const variable_entry& e) { return e.name[1]; }

}  // namespace

uint64_t variable_work_bytes(uint64_t variable_lines) {
    if (variable_lines == 0) return 0;
    // The layout the constructor carves: buckets, one entry per variable line, then one line
    // buffer of QUARN_SB_LINE_MAX bytes plus the padding substitute zeroes after a line.
    return bucket_bytes + variable_lines * sizeof(variable_entry) + QUARN_SB_LINE_MAX + QUARN_PADDING;
}

variable_line read_variable_line(const uint8_t* begin, const uint8_t* end) {
    const text_ref line = trim_whitespace({begin, static_cast<uint64_t>(end - begin)});
    const uint8_t* first = line.data;
    const uint8_t* last = line.data + line.length;
    // A definition needs a leading '$', an '=' and a name of at least two bytes: "$x = 5" gives
    // name "$x" and value "5", while "$=5" is rejected.
    if (line.length < 3 || *first != '$') return {{}, {}, false};
    const auto* equals = static_cast<const uint8_t*>(std::memchr(first, '=', line.length));
    if (equals == nullptr) return {{}, {}, false};
    const uint8_t* name_end = trim_blanks_back(first, equals);
    if (name_end - first < 2) return {{}, {}, false};
    const uint8_t* value = skip_blanks(equals + 1, last);
    return {{first, static_cast<uint64_t>(name_end - first)}, {value, static_cast<uint64_t>(last - value)}, true};
}

variable_table::variable_table(void* work, uint64_t capacity) : capacity_(capacity) {
    if (capacity == 0) return;
    auto* bytes = static_cast<uint8_t*>(work);
    buckets_ = reinterpret_cast<uint32_t*>(bytes);
    entries_ = reinterpret_cast<variable_entry*>(bytes + bucket_bytes);
    buffer_ = bytes + bucket_bytes + capacity * sizeof(variable_entry);
}

void variable_table::finish(storyboard_output& out) {
    if (count_ == 0) return;
    // Sorting by first name byte makes each byte's names one run; longer names come first so find
    // meets "$ab" before "$a" in "$abc", and later definitions precede earlier ones.
    std::sort(entries_, entries_ + count_, [](const variable_entry& a, const variable_entry& b) {
        if (first_name_byte(a) != first_name_byte(b)) return first_name_byte(a) < first_name_byte(b);
        if (a.name_length != b.name_length) return a.name_length > b.name_length;
        if (const int c = std::memcmp(a.name, b.name, a.name_length); c != 0) return c < 0;
        return a.order > b.order;
    });
    // Within a run of one name the earliest definition comes last; the others
    // redefine it.
    for (uint64_t i = 0; i + 1 < count_; ++i) {
        const variable_entry& a = entries_[i];
        const variable_entry& b = entries_[i + 1];
        // Each equal pair reports its first member, a redefinition; find takes the run's first
        // entry, so the latest definition wins.
        if (a.name_length == b.name_length && std::memcmp(a.name, b.name, a.name_length) == 0)
            out.report(a.line, a.offset, QUARN_SB_DUPLICATE_VARIABLE, 0, false, QUARN_SB_SECTION_VARIABLES);
    }
    uint64_t k = 0;
    // buckets_[b] becomes the index of the first entry whose name starts with byte b, so those
    // entries lie in [buckets_[b], buckets_[b+1]).
    for (uint32_t byte = 0; byte < 256; ++byte) {
        buckets_[byte] = static_cast<uint32_t>(k);
        while (k < count_ && first_name_byte(entries_[k]) == byte) ++k;
    }
    buckets_[256] = static_cast<uint32_t>(count_);
}

const variable_entry* variable_table::find(const uint8_t* after_dollar, const uint8_t* line_end) const {
    if (count_ == 0 || after_dollar >= line_end) return nullptr;
    const uint64_t available = static_cast<uint64_t>(line_end - after_dollar);
    const uint8_t byte = *after_dollar;
    for (uint32_t i = buckets_[byte]; i < buckets_[byte + 1]; ++i) {
        const variable_entry& e = entries_[i];
        // A name matches when it is a prefix of the text after the '$', whatever follows it, so
        // the longest-first order picks the longest defined name.
        const uint64_t rest = e.name_length - 1;
        if (rest <= available && std::memcmp(e.name + 1, after_dollar, rest) == 0) return &e;
    }
    return nullptr;
}

namespace {

uint32_t commas_before(const uint8_t* begin, const uint8_t* at) {
    uint32_t n = 0;
    for (const uint8_t* p = begin; p < at; ++p) n += *p == ',';
    return n;
}

}  // namespace

substituted_line substitute(const variable_table& table, const uint8_t* begin, const uint8_t* end,
                            const uint8_t* first_dollar) {
    if (table.empty()) {
        // Nothing to replace: the line stays as it is.
        return {begin, end, false, false, commas_before(begin, first_dollar)};
    }
    uint8_t* const out = table.line_buffer();
    uint64_t size = 0;
    uint32_t undefined_field = QUARN_SB_NO_FIELD;
    const auto append = [&](const uint8_t* bytes, uint64_t n) {
        // The rewritten line is capped at QUARN_SB_LINE_MAX; on overflow the original span comes
        // back with too_long set.
        if (n > QUARN_SB_LINE_MAX - size) return false;
        std::memcpy(out + size, bytes, n);
        size += n;
        return true;
    };
    const uint8_t* p = begin;
    for (const uint8_t* dollar = first_dollar; dollar < end; dollar = simd::find_byte(p, end, '$')) {
        if (!append(p, static_cast<uint64_t>(dollar - p))) return {begin, end, false, true, undefined_field};
        const variable_entry* v = table.find(dollar + 1, end);
        if (v != nullptr) {
            if (!append(v->value, v->value_length)) return {begin, end, false, true, undefined_field};
            // name_length counts the '$', so reading resumes after the whole name; the value is
            // not scanned again, so a '$' inside it stays literal.
            p = dollar + v->name_length;
        } else {
            // The first undefined variable's field is counted in the rewritten output, so commas
            // from earlier values count too; its '$' is copied as it stands.
            if (undefined_field == QUARN_SB_NO_FIELD) undefined_field = commas_before(out, out + size);
            if (!append(dollar, 1)) return {begin, end, false, true, undefined_field};
            p = dollar + 1;
        }
    }
    if (!append(p, static_cast<uint64_t>(end - p))) return {begin, end, false, true, undefined_field};
    std::memset(out + size, 0, QUARN_PADDING);
    return {out, out + size, true, false, undefined_field};
}

}  // namespace quarn::storyboard
