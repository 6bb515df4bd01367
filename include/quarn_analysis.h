/*
 * quarn_analysis: what hosts compute from a parsed beatmap, written once.
 *
 * The companion library of quarn_engine. Its functions read a beatmap record
 * that parse() filled (and the arrays it points to, never past their count
 * words) and write their results into storage that the caller provides; like
 * the parser they never allocate and keep no state, so any number of calls
 * may run at once on different threads.
 *
 * Every function that writes an array takes the storage and its capacity in
 * elements and returns the number of elements the full result needs; nothing
 * is written at or past the capacity, so a caller can ask with a capacity of
 * 0 first and call again with enough room.
 *
 * This header is valid C11 and C++. Link libquarn_analysis (CMake:
 * quarn_engine::analysis), which carries its own copy of the parser's rules.
 */
#ifndef QUARN_ANALYSIS_H
#define QUARN_ANALYSIS_H

#include <stddef.h>
#include <stdint.h>

#include "quarn_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUARN_BUILDING_ANALYSIS)
#define QUARN_ANALYSIS_API __attribute__((visibility("default")))
#else
#define QUARN_ANALYSIS_API
#endif

/* The interface of this header; quarn_analysis_interface_version() returns
 * the one the loaded library was built with. */
#define QUARN_ANALYSIS_INTERFACE_VERSION 1

QUARN_ANALYSIS_API uint32_t quarn_analysis_interface_version(void);

/* ==== check: why a file parsed the way it did ==================================
 *
 * quarn_check() reads an input the way parse() does, with the same section
 * flags and default format version, and reports what a person debugging the
 * file needs to know: input that is no beatmap at all, a missing or misplaced
 * version line, header lines that name no section (and the known name they
 * were probably meant to be), lines that parse() rejects, repeated sections,
 * the [Events] lines it does not read and overlong lines. It uses the parser's
 * own line splitting, header test and section parsers, one line at a time, so
 * a line it reports as rejected is exactly a line that parse() rejects and
 * counts in invalid_line_count, given arrays with room for every element
 * (lines rejected only because an array of the caller was full are the
 * caller's business and not reported).
 *
 * Calling it: the input has the same QUARN_PADDING readable bytes after it as
 * for parse(). The check needs work storage for the elements of one line (its
 * control points, curve segments and velocity presets): quarn_check_work_size()
 * gives the number of bytes for an input, and any larger area also serves. The
 * findings go into caller storage, at most `capacity` of them; the return
 * value is the number the input has, so a caller can ask with a capacity of 0
 * first. Its cost is linear in the input, about one extra parse of the
 * requested sections.
 *
 * Order: findings about the whole input (line 0) first, then by line.
 *
 * Severities:
 *   error    the file does not read as intended: it is no beatmap (empty,
 *            binary, UTF-16, no header line), a line is rejected, or a header
 *            line meant as a requested section is not one, so its lines are lost
 *   warning  legal but probably not what was meant: no version line, text
 *            before the first header, an unknown section, a repeated section,
 *            an overlong line
 *   info     how the file is read: the +24 ms shift below version 5, requested
 *            sections the file does not have, unread [Events] lines
 *
 * Every field is of fixed width and the struct holds no pointer, so hosts can
 * mirror it byte for byte (ctypes, wasm32).
 */

/* Severity of a finding. */
#define QUARN_CHECK_INFO 0u
#define QUARN_CHECK_WARNING 1u
#define QUARN_CHECK_ERROR 2u

/* What a finding is about; the values never change. quarn_check_code_name()
 * gives each one's stable name, shown after it here. */
enum quarn_check_code {
    QUARN_CHECK_EMPTY_INPUT = 1,               /* empty-input: no byte but white space */
    QUARN_CHECK_BINARY_INPUT = 2,              /* binary-input: a file signature, or NUL bytes */
    QUARN_CHECK_UTF16_INPUT = 3,               /* utf16-input: a UTF-16 byte-order mark or alternating zero bytes */
    QUARN_CHECK_NO_SECTION_HEADER = 4,         /* no-section-header: no header line anywhere */
    QUARN_CHECK_NO_VERSION_LINE = 5,           /* no-version-line: the caller's default version applies */
    QUARN_CHECK_VERSION_NOT_FIRST = 6,         /* version-not-first: other lines come before the version line */
    QUARN_CHECK_REPEATED_VERSION_LINE = 7,     /* repeated-version-line: the last version line counts */
    QUARN_CHECK_TEXT_BEFORE_FIRST_HEADER = 8,  /* text-before-first-header: lines that are not read */
    QUARN_CHECK_TIME_SHIFT = 9,                /* time-shift: below version 5 times are read 24 ms later */
    QUARN_CHECK_UNKNOWN_SECTION = 10,          /* unknown-section: a header line that names no section */
    QUARN_CHECK_NOT_A_HEADER = 11,             /* not-a-header: a section name with blanks before '[' or text after ']' */
    QUARN_CHECK_DUPLICATE_SECTION = 12,        /* duplicate-section: a section that occurs again */
    QUARN_CHECK_SECTION_NOT_READ = 13,         /* section-not-read: a requested section after the walk ended */
    QUARN_CHECK_MISSING_SECTION = 14,          /* missing-section: a requested section the file does not have */
    QUARN_CHECK_REJECTED_LINE = 15,            /* rejected-line: a line that parse() rejects */
    QUARN_CHECK_IGNORED_EVENT_LINES = 16,      /* ignored-event-lines: [Events] lines that are not read */
    QUARN_CHECK_LONG_LINE = 17                 /* long-line: lines longer than QUARN_CHECK_LONG_LINE_BYTES */
};

/* Lines longer than this are reported (summarised in one finding). */
#define QUARN_CHECK_LONG_LINE_BYTES 65536u
/* A finding's line text is cut to this many bytes. */
#define QUARN_CHECK_TEXT_MAX 160u
/* Bytes of a finding's message, its terminating NUL included. */
#define QUARN_CHECK_MESSAGE_SIZE 128u

/* quarn_check's return value when the work storage is smaller than
 * quarn_check_work_size() asks for (nothing is then written). */
#define QUARN_CHECK_NEEDS_WORK UINT64_MAX

typedef struct quarn_finding {
    uint64_t line;        /* 1-based line number; 0 for a finding about the whole input */
    uint64_t offset;      /* byte offset from the input's start: the line's first byte, or the byte concerned */
    uint64_t count;       /* how many lines or bytes a summarising finding stands for; else 1 */
    uint64_t text_offset; /* the line's text: its offset in the input and its length, */
    uint64_t text_length; /* cut to QUARN_CHECK_TEXT_MAX; 0 when the finding has no line */
    uint32_t code;        /* a quarn_check_code */
    uint32_t severity;    /* QUARN_CHECK_ERROR, _WARNING or _INFO */
    uint32_t section;     /* section id 1 to 8 (the bit of QUARN_PARSE_*), 9 for a header that names no
                             section, 0 before the first header or for the whole input */
    uint32_t text_cut;    /* 1 when the line is longer than its text_length */
    char message[QUARN_CHECK_MESSAGE_SIZE]; /* short, UTF-8, NUL-terminated */
} quarn_finding;

/* Bytes of work storage that quarn_check needs for this input: a function of
 * its longest lines. */
QUARN_ANALYSIS_API uint64_t quarn_check_work_size(const uint8_t *data, uint64_t length);

/* Checks the input as parse(data, length, map, flags) with map->format_version
 * = default_format_version would read it. Writes the first `capacity`
 * findings and returns how many the input has, or QUARN_CHECK_NEEDS_WORK. */
QUARN_ANALYSIS_API uint64_t quarn_check(const uint8_t *data, uint64_t length, uint32_t flags,
                                        int32_t default_format_version, void *work, uint64_t work_size,
                                        quarn_finding *findings, uint64_t capacity);

/* The stable name of a code ("unknown-section"), or NULL for a value that is
 * no code. */
QUARN_ANALYSIS_API const char *quarn_check_code_name(uint32_t code);

/* "error", "warning" or "info", or NULL for a value that is no severity. */
QUARN_ANALYSIS_API const char *quarn_check_severity_name(uint32_t severity);

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu || UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(quarn_finding) == 184, "quarn_finding size");
static_assert(offsetof(quarn_finding, code) == 40 && offsetof(quarn_finding, message) == 56, "quarn_finding layout");
#else
_Static_assert(sizeof(quarn_finding) == 184, "quarn_finding size");
_Static_assert(offsetof(quarn_finding, code) == 40 && offsetof(quarn_finding, message) == 56, "quarn_finding layout");
#endif
#endif
/* ==== end of check ============================================================= */

#ifdef __cplusplus
}
#endif

#endif /* QUARN_ANALYSIS_H */
