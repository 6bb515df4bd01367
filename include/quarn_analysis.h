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

/* Layout checks of the structures below: an accidental change must not
 * compile. */
#ifdef __cplusplus
#define QUARN_ANALYSIS_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QUARN_ANALYSIS_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* ==========================================================================
 * Timing, slider geometry and map statistics
 * ==========================================================================
 *
 * Functions that return int32_t give a count or 0 on success and one of the
 * negative QUARN_ANALYSIS_ERROR_* codes below on a bad argument; nothing is
 * written when they fail. Every value written is finite, whatever the record
 * holds (NaN, infinities, huge numbers): the rules for such values are given
 * with each function and reported through flags.
 *
 * The count words of the record's arrays are trusted (they must not exceed
 * the storage behind them); every index stored in the elements is checked:
 * slider_index, the slider's first_point/point_count and
 * first_segment/segment_count, each segment's first_point/point_count. A
 * record whose indices point outside the counts gives
 * QUARN_ANALYSIS_ERROR_RECORD for the object concerned (or the flag
 * QUARN_TIMING_BAD_SLIDER in passes over all objects); nothing outside the
 * counts is ever read.
 *
 * Work storage: the timing pass, the statistics and paths with long Bezier
 * pieces need scratch memory. quarn_analysis_work_size(map) gives the bytes
 * that suffice for every call on that record; pass storage of that size,
 * aligned to 8 bytes (malloc's is), as `work`. A call that gets less than it
 * needs returns QUARN_ANALYSIS_ERROR_WORK. `work` may be NULL when the size
 * is 0.
 *
 * All structures have a fixed layout: fixed-width fields only, natural
 * alignment, no padding that is not spelled out as a `reserved` field
 * (always written as 0), the same on 32- and 64-bit targets. */

#define QUARN_ANALYSIS_ERROR_NULL (-1)      /* a required pointer is NULL */
#define QUARN_ANALYSIS_ERROR_WORK (-2)      /* work storage too small or not 8-byte aligned */
#define QUARN_ANALYSIS_ERROR_INDEX (-3)     /* object index at or past the hit object count */
#define QUARN_ANALYSIS_ERROR_NOT_SLIDER (-4) /* the hit object is no slider */
#define QUARN_ANALYSIS_ERROR_RECORD (-5)    /* the record's indices point outside its counts */
#define QUARN_ANALYSIS_ERROR_TOO_LARGE (-6) /* a count or a result exceeds INT32_MAX */
/* Storyboards (quarn_storyboard.h): */
#define QUARN_ANALYSIS_ERROR_INCOMPLETE (-7) /* a read result whose arrays were too small for the input */
#define QUARN_ANALYSIS_ERROR_MISMATCH (-8)   /* an index built for another read result */

/* A short English description of a status code ("ok" for values >= 0);
 * never NULL, a static string. */
QUARN_ANALYSIS_API const char *quarn_analysis_error_text(int32_t status);

/* Bytes of work storage that suffice for every function below on this record
 * (0 when none is needed), or a negative error code. Linear in the sizes of
 * the record's arrays. */
QUARN_ANALYSIS_API int32_t quarn_analysis_work_size(const beatmap *map);

/* ---- timing -------------------------------------------------------------
 *
 * Timing points apply in the order of their times, whatever their order in
 * the file; points at the same time apply in file order. At a time t:
 *
 * - beat_length and meter come from the latest uninherited point at or
 *   before t, or from the first uninherited point when t is earlier than all
 *   of them (flag QUARN_TIMING_BEFORE_FIRST_UNINHERITED). Without any
 *   uninherited point: 1000 ms and meter 4 (QUARN_TIMING_NO_UNINHERITED).
 *   A beat length that is NaN, infinite, zero or negative counts as 1000 ms;
 *   others are limited to 2^-20 .. 2^31 ms (QUARN_TIMING_BEAT_LENGTH_REPLACED
 *   for both). The meter is passed on as stored (the format allows 0).
 * - velocity is -100 / beat_length of the latest inherited point at or
 *   before t, clamped to 0.1 .. 10, unless an uninherited point applies after
 *   that inherited point, which resets it to 1. An inherited beat length that
 *   is NaN, zero or positive gives 1 (QUARN_TIMING_VELOCITY_REPLACED).
 * - sample_set, sample_index, volume and effects come from the latest point
 *   of either kind at or before t, or from the first point when t is earlier
 *   than all (QUARN_TIMING_BEFORE_FIRST_POINT); without any point they are
 *   0, 0, 100 and 0.
 *
 * Times that are NaN count as 0 (those of timing points, of objects, the end
 * times of spinners and holds, and those of breaks in the statistics); times
 * are limited to +-2^42 ms. */

#define QUARN_TIMING_NO_UNINHERITED 0x1u
#define QUARN_TIMING_BEFORE_FIRST_UNINHERITED 0x2u
#define QUARN_TIMING_BEFORE_FIRST_POINT 0x4u
#define QUARN_TIMING_BEAT_LENGTH_REPLACED 0x8u
#define QUARN_TIMING_VELOCITY_REPLACED 0x10u
/* Object flags (quarn_object_timing only): */
#define QUARN_TIMING_BAD_SLIDER 0x100u /* slider record missing or pointing outside the counts: timed as a circle, or with its declared length */
#define QUARN_TIMING_DIFFICULTY_REPLACED 0x200u /* slider_multiplier or slider_tick_rate was NaN or out of range */
#define QUARN_TIMING_CURVE_LENGTH 0x400u /* declared length 0 or less: the curve's own length is used */

/* The timing in force at one moment. 48 bytes. */
typedef struct quarn_timing_state {
    double beat_length; /* ms per beat, 2^-20 .. 2^31 */
    double velocity;    /* slider velocity multiplier, 0.1 .. 10 */
    int32_t meter;
    int32_t sample_set;
    int32_t sample_index;
    int32_t volume;
    int32_t effects;
    int32_t uninherited_point; /* index in timing_points giving beat_length and meter, -1 for none */
    int32_t inherited_point;   /* index giving velocity, -1 when it is 1 by default or reset */
    uint32_t flags;            /* QUARN_TIMING_* */
} quarn_timing_state;

/* The timing of one hit object: the state in force at its time, then what
 * follows from it. 80 bytes; the first 48 are a quarn_timing_state.
 *
 * For sliders, with slides = max(1, repeat_count), the slider multiplier and
 * tick rate of the record clamped as the parser clamps them (0.4 .. 3.6 and
 * 0.5 .. 8; NaN gives 1.4 and 1):
 *   slide_length   = the declared length (limited to 2^24 px), or, when that
 *                    is 0 or less, the length of the slider's path at the
 *                    default tolerance
 *   slide_duration = slide_length x beat_length / (slider_multiplier x 100
 *                    x velocity), evaluated as slide_length x (beat_length /
 *                    (slider_multiplier x 100 x velocity))
 *   end_time       = time + slides x slide_duration
 *   tick_count     = ticks inside one slide, one every
 *                    slider_multiplier x 100 x velocity / slider_tick_rate px
 *                    from its start: ceil(r - 1/1024) - 1 for
 *                    r = slide_length x (slider_tick_rate / (slider_multiplier
 *                    x 100 x velocity)), so that a tick within 1/1024 of that
 *                    distance of the slide's end is not counted
 * Circles and objects of no kind: end_time = time. Spinners and holds:
 * end_time = the later of time and the record's end_time. Those have
 * slides 0 and the other slider fields 0. Objects are classified by their
 * type bits as the parser does: circle, slider, spinner, hold. */
typedef struct quarn_object_timing {
    double beat_length;
    double velocity;
    int32_t meter;
    int32_t sample_set;
    int32_t sample_index;
    int32_t volume;
    int32_t effects;
    int32_t uninherited_point;
    int32_t inherited_point;
    uint32_t flags;
    double end_time;
    double slide_duration;
    double slide_length;
    int32_t slides;
    uint32_t tick_count; /* at most 2^31 - 1 */
} quarn_object_timing;

/* The timing in force at `time`, from a scan of the timing points (no work
 * storage; linear in their number). Returns 0 or an error code. */
QUARN_ANALYSIS_API int32_t quarn_timing_at(const beatmap *map, double time, quarn_timing_state *out);

/* The timing of every hit object, in one pass: element i for hit object i.
 * Writes min(capacity, hit object count) elements and returns the hit object
 * count, or an error code. Needs work storage (quarn_analysis_work_size). */
QUARN_ANALYSIS_API int32_t quarn_object_timings(const beatmap *map, quarn_object_timing *out, uint32_t capacity,
                                                void *work, uint32_t work_bytes);

/* ---- slider paths --------------------------------------------------------
 *
 * A slider's path is a polyline in playfield coordinates. It starts at the
 * hit object's x, y (the head, which is not a control point) and runs
 * through the control points segment by segment as slider_segments gives
 * them; the first segment starts at the head, each later one at its own first
 * point (shared with the previous segment, as the parser stores them; a
 * segment that starts elsewhere is joined to the path by a straight line,
 * flag QUARN_PATH_SEGMENTS_DISJOINT). A slider without segment records is one
 * segment of its curve_type through the head and all its control points.
 * Each segment by its curve letter:
 *
 *   'L'  straight lines through its points.
 *   'P'  the circular arc from its first point through its second to its
 *        third, for a segment of exactly three points, in chords whose
 *        distance from the arc is at most the tolerance (at most 2^16
 *        chords). Three points on one line, two of them equal, or a radius
 *        beyond 2^26 px: straight lines through them (QUARN_PATH_ARC_AS_LINES).
 *        Any other number of points: drawn as 'B' (QUARN_PATH_ARC_AS_BEZIER).
 *   'B'  without a degree: Bezier curves; a point written twice in a row ends
 *        one Bezier piece and starts the next there. Each piece, of any
 *        degree, is drawn in chords whose distance from the curve is at most
 *        the tolerance: a piece whose inner control points lie within the
 *        tolerance of its chord is that chord; other pieces are drawn at
 *        uniform steps of their parameter, in up to 4 spans, each with as
 *        many steps as a bound from its second differences requires.
 *        With a degree d: a uniform B-spline of degree d with clamped ends
 *        (through the first and last point), split into its Bezier pieces;
 *        d of at least the number of points - 1 gives one Bezier curve
 *        through all of them, d = 1 straight lines. A B-spline whose split
 *        would take more than 2^26 point interpolations is drawn as straight
 *        lines through its points (QUARN_PATH_SPLINE_AS_LINES).
 *   'C'  a Catmull-Rom spline through its points (uniform, the end points
 *        repeated as their outer neighbours), each span a cubic Bezier curve
 *        halved (de Casteljau) until the control points of each part lie
 *        within the tolerance of its chord.
 *   other letters: straight lines (QUARN_PATH_UNKNOWN_CURVE).
 *
 * Bounded work: a Bezier piece of n points is drawn in at most 2^D chords,
 * the largest D <= 16 with 2^D x n(n-1)/2 <= 2^24 (n = 4: 2^16 chords;
 * n = 1000: 32 chords); where the limit stops a piece before the tolerance
 * is met the path carries QUARN_PATH_DEPTH_LIMITED. The
 * tolerance is in pixels: NaN or 0 or less means the default
 * QUARN_DEFAULT_TOLERANCE (a quarter pixel), and values below
 * QUARN_MIN_TOLERANCE count as that.
 *
 * Then the length: a declared length above 0 (limited to 2^24 px) cuts the
 * curve there (QUARN_PATH_CUT; the rest of the curve is not drawn), or, when
 * the curve is shorter, extends it by a straight line along the exact
 * direction the curve has at its end (QUARN_PATH_EXTENDED): for a last piece
 * drawn as a Bezier curve (B-spline pieces, Catmull-Rom spans and arcs drawn
 * as 'B' included), from its nearest control point that differs from its
 * last one towards the last; for an arc, its tangent at the end point; for
 * straight lines, the last line. So the path is exactly that long: the last
 * point's distance is the declared length. A declared length of 0 or less
 * (or NaN) uses the curve's own length
 * (QUARN_PATH_CURVE_LENGTH). A curve of length 0 cannot be extended: its path
 * is the head alone (QUARN_PATH_NO_DIRECTION).
 *
 * Coordinates that are NaN count as 0, and all are limited to +-2^20 px
 * (QUARN_PATH_COORDINATES_CLAMPED); the parser stores at most +-131072.
 * Distances strictly increase. Consecutive equal points appear once, except
 * that a declared length too short to move a coordinate off the head gives a
 * second point at the head. */

#define QUARN_DEFAULT_TOLERANCE 0.25
#define QUARN_MIN_TOLERANCE (1.0 / 16384.0)

#define QUARN_PATH_CUT 0x1u
#define QUARN_PATH_EXTENDED 0x2u
#define QUARN_PATH_CURVE_LENGTH 0x4u
#define QUARN_PATH_NO_DIRECTION 0x8u
#define QUARN_PATH_ARC_AS_LINES 0x10u
#define QUARN_PATH_ARC_AS_BEZIER 0x20u
#define QUARN_PATH_DEPTH_LIMITED 0x40u
#define QUARN_PATH_COORDINATES_CLAMPED 0x80u
#define QUARN_PATH_UNKNOWN_CURVE 0x100u
#define QUARN_PATH_SPLINE_AS_LINES 0x200u
#define QUARN_PATH_SEGMENTS_DISJOINT 0x400u
#define QUARN_PATH_LENGTH_CLAMPED 0x800u

/* One point of a path. 24 bytes. */
typedef struct quarn_path_point {
    double x;
    double y;
    double distance; /* length of the path from the head to this point */
} quarn_path_point;

/* A position on the playfield. 16 bytes. */
typedef struct quarn_position {
    double x;
    double y;
} quarn_position;

/* What quarn_slider_path found besides the points. 64 bytes. */
typedef struct quarn_path_info {
    double length;       /* the path's length: its last point's distance */
    double curve_length; /* the length of the curve before an extension: the whole curve's, */
                         /* or the declared length where the curve was cut */
    double end_x;        /* the path's last point: where every odd-numbered slide ends */
    double end_y;
    double final_x;      /* where the slider ends: the path's end after an odd number of */
    double final_y;      /* slides, the head after an even number */
    int32_t point_count; /* points of the whole path (also the return value) */
    int32_t slides;      /* max(1, repeat_count) */
    uint32_t flags;      /* QUARN_PATH_* */
    uint32_t reserved;
} quarn_path_info;

/* The path of the slider that hit object `object_index` is. Writes
 * min(capacity, n) points and returns n, the number of points of the whole
 * path (at least 1), or an error code; call with capacity 0 to learn n.
 * `points` may be NULL when capacity is 0, `info` may be NULL. Needs work
 * storage for Bezier pieces of more than 15 points and B-splines
 * (quarn_analysis_work_size covers every slider of the record). */
QUARN_ANALYSIS_API int32_t quarn_slider_path(const beatmap *map, uint32_t object_index, double tolerance,
                                             quarn_path_point *points, uint32_t capacity, void *work,
                                             uint32_t work_bytes, quarn_path_info *info);

/* The position at `progress` along a path that quarn_slider_path wrote (0 at
 * the head, 1 at the end; clamped to 0 .. 1, NaN counts as 0), interpolated
 * between the points by distance. Returns 0 or an error code (count 0 or a
 * NULL pointer). */
QUARN_ANALYSIS_API int32_t quarn_path_position(const quarn_path_point *points, uint32_t count, double progress,
                                               quarn_position *out);

/* Where slide number `slide` (1 for the first) ends: the path's end for odd
 * numbers, the head for even ones; numbers below 1 count as 1. Returns 0 or
 * an error code. */
QUARN_ANALYSIS_API int32_t quarn_slide_end_position(const quarn_path_point *points, uint32_t count, int32_t slide,
                                                    quarn_position *out);

/* ---- map statistics --------------------------------------------------------
 *
 * The playing range runs from the earliest object's time to the latest
 * end_time (as quarn_object_timings gives it); without objects, from the
 * earliest to the latest timing point. Each uninherited point is in force
 * from its time to the next one's (the first also before it, the last also
 * after it), with the beat length that quarn_timing_at gives there; BPM =
 * 60000 / beat length. bpm_min and bpm_max cover the uninherited points in
 * force for some part of the range (or at its start, when the range has no
 * length); bpm_main is the BPM in force for the longest total time within
 * the range (on a tie, the one in force first). Without uninherited points
 * all three are 60.
 *
 * drain_time = last_object_end - first_object_time - break_time, where
 * break_time is the time within that range covered by breaks (overlapping
 * breaks count once). Objects are counted by kind as the parser classifies
 * them. */

#define QUARN_STATISTICS_NO_OBJECTS 0x1u
#define QUARN_STATISTICS_NO_UNINHERITED 0x2u

/* 88 bytes. */
typedef struct quarn_map_statistics {
    double bpm_min;
    double bpm_max;
    double bpm_main;
    double first_object_time; /* 0 without objects */
    double last_object_end;   /* 0 without objects */
    double drain_time;
    double break_time;
    uint32_t object_count;
    uint32_t circle_count;
    uint32_t slider_count;
    uint32_t spinner_count;
    uint32_t hold_count;
    uint32_t other_count; /* objects with none of the four kind bits (not from parse) */
    uint32_t flags;       /* QUARN_STATISTICS_* */
    uint32_t reserved;
} quarn_map_statistics;

/* Statistics of the whole map. Returns 0 or an error code. Needs work
 * storage (quarn_analysis_work_size). */
QUARN_ANALYSIS_API int32_t quarn_map_statistics_of(const beatmap *map, void *work, uint32_t work_bytes,
                                                   quarn_map_statistics *out);

/* Layout of the structures above. */
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_timing_state) == 48, "quarn_timing_state size");
QUARN_ANALYSIS_STATIC_ASSERT(offsetof(quarn_timing_state, flags) == 44, "quarn_timing_state.flags moved");
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_object_timing) == 80, "quarn_object_timing size");
QUARN_ANALYSIS_STATIC_ASSERT(offsetof(quarn_object_timing, end_time) == 48, "quarn_object_timing.end_time moved");
QUARN_ANALYSIS_STATIC_ASSERT(offsetof(quarn_object_timing, tick_count) == 76, "quarn_object_timing.tick_count moved");
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_path_point) == 24, "quarn_path_point size");
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_position) == 16, "quarn_position size");
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_path_info) == 64, "quarn_path_info size");
QUARN_ANALYSIS_STATIC_ASSERT(offsetof(quarn_path_info, point_count) == 48, "quarn_path_info.point_count moved");
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_map_statistics) == 88, "quarn_map_statistics size");
QUARN_ANALYSIS_STATIC_ASSERT(offsetof(quarn_map_statistics, object_count) == 56, "quarn_map_statistics.object_count moved");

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
QUARN_ANALYSIS_STATIC_ASSERT(sizeof(quarn_finding) == 184, "quarn_finding size");
QUARN_ANALYSIS_STATIC_ASSERT(offsetof(quarn_finding, code) == 40 && offsetof(quarn_finding, message) == 56,
                             "quarn_finding layout");
#endif
/* ==== end of check ============================================================= */

#undef QUARN_ANALYSIS_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* QUARN_ANALYSIS_H */
