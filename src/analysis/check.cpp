// quarn_check: findings that explain how parse() reads an input.
//
// The check walks the input's lines once, in order, and follows the parser's
// own decisions: the preamble and format version come from read_preamble and
// read_format_version, header lines from is_section_header and the section
// table, and which sections are read from the same rule the section walk
// applies (a requested section is read, an unrequested or unknown one is
// skipped, and once nothing requested is pending the next skipped header ends
// the walk). Every line of a section that is read goes through that section's
// own parser on its own (check_lines.h). So findings come out in line order,
// apart from those about the whole input, which come first.
//
// Summaries (overlong lines, NUL bytes, unread [Events] lines, text before the
// first header, repeated version lines) need counts before they are written;
// they come from a survey of the bytes, a first walk over the preamble, and a
// run of the [Events] parser over the section before its lines are checked.
#include <cstring>
#include <string_view>

#include "analysis/check_input.h"
#include "analysis/check_lines.h"
#include "engine/lines.h"
#include "engine/parse.h"
#include "engine/section_parsers.h"
#include "quarn_analysis.h"
#include "simd/search.h"
#include "text/chars.h"
#include "text/tables.h"
#include "text/whitespace.h"

namespace quarn::check {

namespace {

constexpr std::string_view version_magic = "osu file format v";

constexpr const char* code_names[] = {
    nullptr,
    "empty-input",
    "binary-input",
    "utf16-input",
    "no-section-header",
    "no-version-line",
    "version-not-first",
    "repeated-version-line",
    "text-before-first-header",
    "time-shift",
    "unknown-section",
    "not-a-header",
    "duplicate-section",
    "section-not-read",
    "missing-section",
    "rejected-line",
    "ignored-event-lines",
    "long-line",
};
constexpr uint32_t code_count = sizeof(code_names) / sizeof(code_names[0]);
static_assert(code_count == QUARN_CHECK_LONG_LINE + 1);

// The sections whose times take the +24 ms shift below version 5
// ("PreviewTime" in [General]).
constexpr uint32_t timed_sections =
    QUARN_PARSE_GENERAL | QUARN_PARSE_EVENTS | QUARN_PARSE_TIMING_POINTS | QUARN_PARSE_HIT_OBJECTS;

std::string_view bytes_view(const uint8_t* begin, const uint8_t* end) {
    return {reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin)};
}

std::string_view section_name(int32_t id) {
    for (const auto& word : section_words)
        if (word.payload == id) return word.name;
    return "an unknown section";
}

// ---- findings --------------------------------------------------------------------

// A message built into the finding's fixed buffer, cut when full.
class message_text {
public:
    explicit message_text(char* out) : out_(out) { out_[0] = '\0'; }

    message_text& operator<<(std::string_view text) {
        for (const char c : text) {
            if (used_ + 1 >= QUARN_CHECK_MESSAGE_SIZE) break;
            out_[used_++] = c;
        }
        out_[used_] = '\0';
        return *this;
    }
    message_text& operator<<(uint64_t n) {
        char digits[20];
        int k = 0;
        do {
            digits[k++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (k > 0) *this << std::string_view(&digits[--k], 1);
        return *this;
    }
    // "1 line", "2 lines"
    message_text& count(uint64_t n, std::string_view one, std::string_view many) {
        return *this << n << " " << (n == 1 ? one : many);
    }
    message_text& signed_number(int64_t n) {
        if (n < 0) *this << "-";
        return *this << (n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
    }

private:
    char* out_;
    size_t used_ = 0;
};

// Where findings go: the first `capacity` into the caller's array; every one
// is counted.
class finding_sink {
public:
    finding_sink(const uint8_t* data, quarn_finding* out, uint64_t capacity)
        : data_(data), out_(out), capacity_(capacity) {}

    // A finding about the line [begin, end) (or the whole input when line is
    // 0 and begin null); the message is written by the caller into message().
    message_text add(uint32_t code, uint32_t severity, uint64_t line, int32_t section, const uint8_t* begin,
                     const uint8_t* end, uint64_t count = 1) {
        quarn_finding& f = total_ < capacity_ ? out_[total_] : scratch_;
        ++total_;
        f = quarn_finding{};
        f.code = code;
        f.severity = severity;
        f.line = line;
        f.section = static_cast<uint32_t>(section);
        f.count = count;
        if (begin != nullptr) {
            const uint64_t length = static_cast<uint64_t>(end - begin);
            f.offset = static_cast<uint64_t>(begin - data_);
            f.text_offset = f.offset;
            f.text_length = length < QUARN_CHECK_TEXT_MAX ? length : QUARN_CHECK_TEXT_MAX;
            f.text_cut = length > QUARN_CHECK_TEXT_MAX;
        }
        return message_text(f.message);
    }
    // The same about one byte of the input, without a line text.
    message_text add_at(uint32_t code, uint32_t severity, uint64_t line, uint64_t offset, uint64_t count = 1) {
        message_text m = add(code, severity, line, 0, nullptr, nullptr, count);
        (total_ <= capacity_ ? out_[total_ - 1] : scratch_).offset = offset;
        return m;
    }

    uint64_t total() const { return total_; }

private:
    const uint8_t* data_;
    quarn_finding* out_;
    uint64_t capacity_;
    uint64_t total_ = 0;
    quarn_finding scratch_{};  // where findings past the capacity are built
};

// ---- section names that were probably meant ---------------------------------------

// The known section that a bracketed name resembles, and how it differs.
struct resemblance {
    int32_t id = 0;  // 0: none
    bool trailing_blanks = false;
    bool inner_blanks = false;
    bool letter_case = false;
};

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// [begin, end) starts with '['. Blanks and letter case set aside, is it one
// of the eight section names?
resemblance resemble(const uint8_t* begin, const uint8_t* end) {
    resemblance r;
    const uint8_t* const trimmed = trim_blanks_back(begin, end);
    uint8_t compact[16];
    size_t n = 0;
    for (const uint8_t* p = begin; p < trimmed; ++p) {
        if (is_blank(*p)) continue;
        if (n == sizeof compact) return r;  // longer than any section name
        compact[n++] = *p;
    }
    for (const auto& word : section_words) {
        if (word.name.size() != n) continue;
        bool same_letters = true, same_bytes = true;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = static_cast<uint8_t>(word.name[i]);
            same_bytes &= c == compact[i];
            same_letters &= lower(c) == lower(compact[i]);
        }
        if (!same_letters) continue;
        r.id = word.payload;
        r.trailing_blanks = trimmed != end;
        r.inner_blanks = n != static_cast<size_t>(trimmed - begin);
        r.letter_case = !same_bytes;
        return r;
    }
    return r;
}

// "[HitObjects] written with trailing blanks and in other letter case"
void describe(message_text& m, const resemblance& r) {
    m << section_name(r.id) << " written";
    const char* joint = " ";
    if (r.trailing_blanks) {
        m << joint << "with trailing blanks";
        joint = " and ";
    }
    if (r.inner_blanks) {
        m << joint << "with blanks inside the brackets";
        joint = " and ";
    }
    if (r.letter_case) m << joint << "in other letter case";
}

// A line that is no header but names a section: blanks before its '[' or
// text after its ']'. `content` is the line's first byte that is not white
// space.
struct header_lookalike {
    resemblance name;
    bool indented;  // else: text after ']'
};

bool looks_like_header(const uint8_t* line, const uint8_t* content, const uint8_t* end, header_lookalike& out) {
    if (content == end || *content != '[') return false;
    if (content != line && is_section_header(content, static_cast<size_t>(end - content))) {
        out = {resemble(content, end), true};
        return out.name.id != 0;
    }
    const uint8_t* close = static_cast<const uint8_t*>(std::memchr(content, ']', static_cast<size_t>(end - content)));
    if (close == nullptr || close + 1 == end) return false;
    out = {resemble(content, close + 1), false};
    return out.name.id != 0;
}

// ---- lines ------------------------------------------------------------------------

// Lines are counted as the parser splits them: LF, CR, or CR LF.
struct line_walk {
    const uint8_t* pos;
    const uint8_t* end;
    uint64_t number;

    bool done() const { return pos >= end; }
    line_span line() const { return scan_line(pos, end); }
    void next(const line_span& l) {
        pos = l.next;
        ++number;
    }
};

// The 1-based line of `target`, counting from `from` on line `line`.
uint64_t line_of(const uint8_t* from, uint64_t line, const uint8_t* target) {
    for (const uint8_t* p = from; p < target; ++p) {
        if (*p == '\n' || (*p == '\r' && !(p + 1 < target && p[1] == '\n'))) ++line;
    }
    return line;
}

// The first "osu file format v" in [from, end), or end.
const uint8_t* find_magic(const uint8_t* from, const uint8_t* end) {
    const size_t n = version_magic.size();
    for (const uint8_t* p = from; end - p >= static_cast<ptrdiff_t>(n); ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, 'o', static_cast<size_t>(end - p)));
        if (p == nullptr || end - p < static_cast<ptrdiff_t>(n)) break;
        if (std::memcmp(p, version_magic.data(), n) == 0) return p;
    }
    return end;
}

// ---- the preamble -----------------------------------------------------------------

struct line_ref {
    uint64_t number = 0;  // 0: none
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// What the lines before the first header hold.
struct preamble_facts {
    line_ref first_nonblank;
    line_ref first_version;
    line_ref second_version;
    line_ref last_version;
    uint64_t version_lines = 0;
    line_ref first_text;  // neither blank, comment nor a version line
    uint64_t text_lines = 0;
    line_ref unread_version;  // has the magic, but no number right after it
    uint64_t header_line = 0;  // line of the first header, 0 when there is none
};

// The kind of a preamble line, by the rules read_preamble applies.
enum class preamble_line : uint8_t { empty, header, blank, comment, version, text };

preamble_line classify_preamble_line(const line_span& l) {
    const size_t length = static_cast<size_t>(l.end - l.begin);
    if (length == 0) return preamble_line::empty;
    if (is_section_header(l.begin, length)) return preamble_line::header;
    const uint8_t* content = *l.begin <= 0x20 ? skip_ascii_whitespace(l.begin, l.end) : l.begin;
    if (content == l.end) return preamble_line::blank;
    if (is_comment(content, l.end)) return preamble_line::comment;
    int32_t version;
    return read_format_version(l.begin, length, version) ? preamble_line::version : preamble_line::text;
}

preamble_facts survey_preamble(line_walk walk) {
    preamble_facts f;
    for (; !walk.done();) {
        const line_span l = walk.line();
        const line_ref here{walk.number, l.begin, l.end};
        const preamble_line kind = classify_preamble_line(l);
        if (kind == preamble_line::header) {
            f.header_line = walk.number;
            break;
        }
        if (kind != preamble_line::empty && kind != preamble_line::blank && f.first_nonblank.number == 0)
            f.first_nonblank = here;
        if (kind == preamble_line::version) {
            if (f.version_lines == 0) f.first_version = here;
            if (f.version_lines == 1) f.second_version = here;
            f.last_version = here;
            ++f.version_lines;
        } else if (kind == preamble_line::text) {
            if (find_magic(l.begin, l.end) != l.end) {
                if (f.unread_version.number == 0) f.unread_version = here;
            } else {
                if (f.text_lines++ == 0) f.first_text = here;
            }
        }
        walk.next(l);
    }
    return f;
}

// ---- the check --------------------------------------------------------------------

class checker {
public:
    checker(const uint8_t* data, uint64_t length, uint32_t flags, int32_t default_version, void* work,
            const work_layout& layout, const input_survey& survey, quarn_finding* out, uint64_t capacity)
        : data_(data),
          end_(data + length),
          flags_(flags),
          default_version_(default_version),
          work_(work),
          layout_(layout),
          survey_(survey),
          sink_(data, out, capacity) {}

    uint64_t run();

private:
    bool requested(int32_t id) const { return id >= 1 && id <= 8 && (flags_ & (1u << id)) != 0; }
    uint32_t lookalike_severity(int32_t id) const { return requested(id) ? QUARN_CHECK_ERROR : QUARN_CHECK_WARNING; }

    void whole_input_findings(const preamble_facts& facts, const uint8_t* header);
    void preamble_findings(line_walk walk, const preamble_facts& facts);
    void lookalike_finding(const line_span& l, const header_lookalike& h, uint64_t number, int32_t section);
    void long_line_finding(const line_span& l, uint64_t number, int32_t section);
    void section_findings(line_walk walk);
    void header_finding(const line_span& l, uint64_t number, int32_t id, bool read, bool ends_walk);
    void rejected_line_finding(line_checker& lines, const line_span& l, const uint8_t* content, uint64_t number,
                               int32_t section);

    const uint8_t* data_;
    const uint8_t* end_;
    uint32_t flags_;
    int32_t default_version_;
    void* work_;
    work_layout layout_;
    input_survey survey_;
    finding_sink sink_;

    int32_t version_ = 0;           // the format version in force
    bool version_from_file_ = false;
    uint64_t walk_end_line_ = 0;    // the header line where the walk ended, 0 while it goes on
    uint64_t first_header_line_[10] = {};
};

uint64_t checker::run() {
    const uint64_t length = static_cast<uint64_t>(end_ - data_);
    if (length == 0) {
        sink_.add(QUARN_CHECK_EMPTY_INPUT, QUARN_CHECK_ERROR, 0, 0, nullptr, nullptr)
            << "empty input: no version, no sections";
        return sink_.total();
    }
    const input_verdict verdict = classify_input(data_, length);
    if (verdict.kind != input_kind::text) {
        const bool utf16 = verdict.kind == input_kind::utf16;
        message_text m = sink_.add_at(utf16 ? QUARN_CHECK_UTF16_INPUT : QUARN_CHECK_BINARY_INPUT, QUARN_CHECK_ERROR,
                                      1, 0);
        if (utf16)
            m << "UTF-16 text (" << verdict.what << "): beatmap files are UTF-8";
        else
            m << "not a beatmap: the input is " << verdict.what;
        return sink_.total();
    }

    // The parser skips a complete UTF-8 byte-order mark; line 1 starts at
    // the input's first byte all the same.
    const uint8_t* body = data_;
    if (length >= 3 && data_[0] == 0xEF && data_[1] == 0xBB && data_[2] == 0xBF) body += 3;
    if (skip_ascii_whitespace(body, end_) == end_) {
        sink_.add(QUARN_CHECK_EMPTY_INPUT, QUARN_CHECK_ERROR, 0, 0, nullptr, nullptr)
            << "empty input: nothing but white space";
        return sink_.total();
    }

    // The version in force, exactly as parse() finds it.
    beatmap preamble_map{};
    preamble_map.format_version = default_version_;
    const uint8_t* const header = read_preamble(body, end_, preamble_map);
    version_ = preamble_map.format_version;

    const line_walk start{body, end_, 1};
    const preamble_facts facts = survey_preamble(start);
    version_from_file_ = facts.version_lines != 0;
    whole_input_findings(facts, header);
    preamble_findings(start, facts);
    if (header != end_) section_findings({header, end_, facts.header_line});
    return sink_.total();
}

void checker::whole_input_findings(const preamble_facts& facts, const uint8_t* header) {
    if (survey_.nul_count != 0)
        sink_.add_at(QUARN_CHECK_BINARY_INPUT, QUARN_CHECK_ERROR, 0, survey_.first_nul, survey_.nul_count)
            << survey_.nul_count << " NUL bytes, the first on line " << survey_.first_nul_line
            << ": a beatmap is text and has none";
    const bool has_header = header != end_;
    if (!has_header)
        sink_.add(QUARN_CHECK_NO_SECTION_HEADER, QUARN_CHECK_ERROR, 0, 0, nullptr, nullptr)
            << "no section header line: nothing but a version is read";

    if (!version_from_file_ && facts.unread_version.number == 0) {
        // A version line after the first header is never read; say so.
        const uint8_t* late = has_header ? find_magic(header, end_) : end_;
        message_text m = sink_.add(QUARN_CHECK_NO_VERSION_LINE, QUARN_CHECK_WARNING, 0, 0, nullptr, nullptr);
        if (late != end_)
            m << "version line on line " << line_of(header, facts.header_line, late)
              << " is after the first header and not read: default version ";
        else
            m << "no version line: the caller's default version ";
        m.signed_number(version_) << " applies";
    }
    if (!version_from_file_ && version_ < 5 && (flags_ & timed_sections)) {
        message_text m = sink_.add(QUARN_CHECK_TIME_SHIFT, QUARN_CHECK_INFO, 0, 0, nullptr, nullptr);
        m << "default format version ";
        m.signed_number(version_) << " is below 5: times of events, timing points, hit objects and PreviewTime +24 ms";
    }

    if (!has_header) return;
    bool present[10] = {};
    for (const uint8_t* h = header; h != nullptr;) {
        const line_span l = scan_line(h, end_);
        present[header_section_id(l.begin, l.end)] = true;
        h = skip_to_next_header(l.next, end_);
    }
    for (int32_t id = general_section; id <= hit_objects_section; ++id)
        if (requested(id) && !present[id])
            sink_.add(QUARN_CHECK_MISSING_SECTION, QUARN_CHECK_INFO, 0, id, nullptr, nullptr)
                << "no " << section_name(id) << " section";
}

void checker::preamble_findings(line_walk walk, const preamble_facts& facts) {
    for (; !walk.done() && walk.number != facts.header_line;) {
        const line_span l = walk.line();
        const uint64_t n = walk.number;
        if (n == facts.unread_version.number && !version_from_file_) {
            message_text m = sink_.add(QUARN_CHECK_NO_VERSION_LINE, QUARN_CHECK_WARNING, n, 0, l.begin, l.end);
            m << "version line not read (no number right after 'v'): default version ";
            m.signed_number(version_) << " applies";
        }
        if (n == facts.first_version.number && facts.first_nonblank.number != n)
            sink_.add(QUARN_CHECK_VERSION_NOT_FIRST, QUARN_CHECK_WARNING, n, 0, l.begin, l.end)
                << "the version line is not the first line: line " << facts.first_nonblank.number
                << " comes before it";
        if (n == facts.second_version.number)
            sink_.add(QUARN_CHECK_REPEATED_VERSION_LINE, QUARN_CHECK_WARNING, n, 0, l.begin, l.end,
                      facts.version_lines - 1)
                << "version line again (first on line " << facts.first_version.number << "): the last, on line "
                << facts.last_version.number << ", counts";
        if (n == facts.last_version.number && version_ < 5 && (flags_ & timed_sections)) {
            message_text m = sink_.add(QUARN_CHECK_TIME_SHIFT, QUARN_CHECK_INFO, n, 0, l.begin, l.end);
            m << "format version ";
            m.signed_number(version_) << " is below 5: times of events, timing points, hit objects and PreviewTime +24 ms";
        }
        if (n == facts.first_text.number && facts.header_line != 0)
            (sink_.add(QUARN_CHECK_TEXT_BEFORE_FIRST_HEADER, QUARN_CHECK_WARNING, n, 0, l.begin, l.end,
                       facts.text_lines)
             << "text before the first section header is not read (")
                    .count(facts.text_lines, "line", "lines")
                << ")";
        header_lookalike h;
        if (l.begin != l.end && !is_section_header(l.begin, static_cast<size_t>(l.end - l.begin)) &&
            looks_like_header(l.begin, skip_ascii_whitespace(l.begin, l.end), l.end, h))
            lookalike_finding(l, h, n, 0);
        if (n == survey_.first_long_line) long_line_finding(l, n, 0);
        walk.next(l);
    }
}

void checker::long_line_finding(const line_span& l, uint64_t number, int32_t section) {
    (sink_.add(QUARN_CHECK_LONG_LINE, QUARN_CHECK_WARNING, number, section, l.begin, l.end, survey_.long_lines)
         .count(survey_.long_lines, "line", "lines")
     << " over 64 KiB; the longest, line " << survey_.longest_line_number << ", has " << survey_.longest_line
     << " bytes");
}

void checker::lookalike_finding(const line_span& l, const header_lookalike& h, uint64_t number, int32_t section) {
    sink_.add(QUARN_CHECK_NOT_A_HEADER, lookalike_severity(h.name.id), number, section, l.begin, l.end)
        << "not a section header: " << (h.indented ? "blanks before the '[' of " : "text after the ']' of ")
        << section_name(h.name.id) << "; the line belongs to the section before";
}

void checker::section_findings(line_walk walk) {
    line_checker lines(work_, layout_, version_);
    uint32_t pending = flags_ & QUARN_PARSE_ALL;
    bool walking = true;   // the walk has not ended
    bool reading = false;  // the current section's lines are read
    int32_t section = 0;
    for (; !walk.done();) {
        const line_span l = walk.line();
        const uint64_t n = walk.number;
        const size_t length = static_cast<size_t>(l.end - l.begin);
        if (length == 0) {
            walk.next(l);
            continue;
        }
        if (n == survey_.first_long_line) long_line_finding(l, n, section);

        if (is_section_header(l.begin, length)) {
            // The section walk's own rule decides what happens at this header.
            section = header_section_id(l.begin, l.end);
            bool ends_walk = false;
            reading = false;
            if (walking) {
                switch (step_at_header(section, flags_, pending)) {
                    case header_step::read:
                        reading = section != unknown_section;  // an unknown section's lines are passed over
                        break;
                    case header_step::skip:
                        break;
                    case header_step::end_walk:
                        walking = false;
                        ends_walk = true;
                        walk_end_line_ = n;
                        break;
                }
            }
            header_finding(l, n, section, reading, ends_walk);
            if (reading && section == events_section) {
                const uint64_t ignored = lines.ignored_event_lines(l.next, end_);
                if (ignored != 0)
                    sink_.add(QUARN_CHECK_IGNORED_EVENT_LINES, QUARN_CHECK_INFO, n, section, l.begin, l.end, ignored)
                            .count(ignored, "line of [Events] is", "lines of [Events] are")
                        << " not read: storyboard and other event types";
            }
        } else {
            const uint8_t* content = skip_ascii_whitespace(l.begin, l.end);
            header_lookalike h;
            if (looks_like_header(l.begin, content, l.end, h)) lookalike_finding(l, h, n, section);
            if (reading && content != l.end && !is_comment(content, l.end) &&
                lines.rejected(section, l.begin, l.end))
                rejected_line_finding(lines, l, content, n, section);
        }
        walk.next(l);
    }
}

void checker::header_finding(const line_span& l, uint64_t number, int32_t id, bool read, bool ends_walk) {
    if (id == unknown_section) {
        const resemblance r = resemble(l.begin, l.end);
        message_text m = sink_.add(QUARN_CHECK_UNKNOWN_SECTION, r.id != 0 ? lookalike_severity(r.id) : QUARN_CHECK_WARNING,
                                   number, id, l.begin, l.end);
        m << "unknown section";
        if (r.id != 0) {
            m << ": ";
            describe(m, r);
        }
        if (ends_walk)
            m << "; the walk ends here (every requested section was read)";
        else if (walk_end_line_ != 0)
            m << "; after the walk's end on line " << walk_end_line_;
        else
            m << "; its lines are skipped";
        return;
    }
    uint64_t& first = first_header_line_[id];
    if (first == 0) {
        first = number;
        return;
    }
    if (walk_end_line_ != 0 && !ends_walk && requested(id)) {
        sink_.add(QUARN_CHECK_SECTION_NOT_READ, QUARN_CHECK_WARNING, number, id, l.begin, l.end)
            << section_name(id) << " again, not read: the walk ended on line " << walk_end_line_
            << ", every requested section read";
        return;
    }
    message_text m = sink_.add(QUARN_CHECK_DUPLICATE_SECTION, QUARN_CHECK_WARNING, number, id, l.begin, l.end);
    m << section_name(id) << " again (first on line " << first << ")";
    if (read) m << ": its lines are read as if they followed the first's";
}

void checker::rejected_line_finding(line_checker& lines, const line_span& l, const uint8_t* content, uint64_t number,
                                    int32_t section) {
    const line_checker::detail d = lines.explain(section, l.begin, l.end);
    message_text m = sink_.add(QUARN_CHECK_REJECTED_LINE, QUARN_CHECK_ERROR, number, section, l.begin, l.end);
    m << "rejected: ";
    switch (d.what) {
        case rejection_detail::key_value: {
            // A rejected key/value line has a known key, so a short word.
            const uint8_t* colon = simd::find_byte(content, l.end, ':');
            const text_ref key = trim_whitespace({content, static_cast<uint64_t>(colon - content)});
            m << "the value of " << bytes_view(key.data, key.data + (key.length < 32 ? key.length : 32));
            break;
        }
        case rejection_detail::break_event:
            m << "a break needs two times: 2,start,end";
            break;
        case rejection_detail::timing_point:
            m << "no valid timing point";
            break;
        case rejection_detail::colour:
            m << "no valid colour (key : red,green,blue, each 0 to 255)";
            break;
        case rejection_detail::leading_fields:
            m << "x, y, time, type or hitSound is no number in range";
            break;
        case rejection_detail::no_kind:
            m << "type " << uint64_t{d.type} << " has no kind (1 circle, 2 slider, 8 spinner, 128 hold)";
            break;
        case rejection_detail::circle_rest:
            m << "the circle's hit sample";
            break;
        case rejection_detail::slider_rest:
            m << "the slider's path, repeats, length, edge sets or hit sample";
            break;
        case rejection_detail::spinner_rest:
            m << "the spinner's end time or hit sample";
            break;
        case rejection_detail::hold_rest:
            m << "the hold's end time or hit sample";
            break;
    }
}

}  // namespace

}  // namespace quarn::check

// ---- the C interface ------------------------------------------------------------------

extern "C" uint64_t quarn_check_work_size(const uint8_t* data, uint64_t length) {
    return quarn::check::plan_work(quarn::check::survey_input(data, length)).bytes;
}

extern "C" uint64_t quarn_check(const uint8_t* data, uint64_t length, uint32_t flags, int32_t default_format_version,
                                void* work, uint64_t work_size, quarn_finding* findings, uint64_t capacity) {
    using namespace quarn::check;
    const input_survey survey = survey_input(data, length);
    const work_layout layout = plan_work(survey);
    if (work == nullptr || work_size < layout.bytes) return QUARN_CHECK_NEEDS_WORK;
    // The layout's slack covers aligning the caller's area.
    const auto address = reinterpret_cast<uintptr_t>(work);
    void* aligned = reinterpret_cast<void*>((address + alignof(double) - 1) / alignof(double) * alignof(double));
    checker c(data, length, flags, default_format_version, aligned, layout, survey, findings, capacity);
    return c.run();
}

extern "C" const char* quarn_check_code_name(uint32_t code) {
    return code < quarn::check::code_count ? quarn::check::code_names[code] : nullptr;
}

extern "C" const char* quarn_check_severity_name(uint32_t severity) {
    switch (severity) {
        case QUARN_CHECK_ERROR:
            return "error";
        case QUARN_CHECK_WARNING:
            return "warning";
        case QUARN_CHECK_INFO:
            return "info";
        default:
            return nullptr;
    }
}
