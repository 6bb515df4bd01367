/*
 * quarn_storyboard: the storyboard of a beatmap file, read and evaluated.
 *
 * Part of the companion library libquarn_analysis (CMake:
 * quarn_engine::analysis). The parser reads three kinds of [Events] line
 * (background, video, break) and only counts the others; these functions read
 * those others: the sprites, animations and sound samples of a storyboard,
 * their commands, loops and triggers, and the [Variables] that stand in for
 * parts of the lines. They read a beatmap file, or a storyboard file that all
 * maps of a set share (just [Variables] and [Events]), from its bytes, with
 * the same QUARN_PADDING readable bytes after them as parse() needs.
 *
 * Like the rest of the library, nothing here allocates or keeps state, so any
 * number of calls may run at once on different threads; every result goes
 * into storage that the caller provides, with its capacity, and the call says
 * how much it needs (a first call with capacities of 0 sizes everything).
 * Functions returning int32_t/int64_t give a count, or 0 on success, or one of
 * the negative QUARN_ANALYSIS_ERROR_* codes of quarn_analysis.h on a bad
 * argument (quarn_analysis_error_text() describes them); nothing is written
 * when they fail. Structures have a fixed layout: fixed-width fields, natural
 * alignment, spelled-out `reserved` fields (written as 0); pointers (those of
 * text_ref and of quarn_storyboard's arrays) take 8 bytes on 64-bit targets
 * and 4 plus 4 bytes of padding on 32-bit ones, so the offsets are the same.
 *
 * Using it:
 *
 *     uint64_t work_bytes = quarn_storyboard_work_size(data, length);
 *     void *work = malloc(work_bytes);                  (8-byte aligned)
 *     quarn_storyboard sb = {0};                        (capacities 0)
 *     sb.format_version = 14;                           (when the file has none)
 *     quarn_storyboard_read(data, length, work, work_bytes, &sb);   (sizes)
 *     ... point sb.objects etc. at storage of sb.object_count etc. elements
 *         and set the capacities; reset sb.format_version ...
 *     quarn_storyboard_read(data, length, work, work_bytes, &sb);   (returns 0)
 *     int64_t index_bytes = quarn_storyboard_index_size(&sb);
 *     void *index = malloc(index_bytes);
 *     quarn_storyboard_index(&sb, index, index_bytes);
 *     then per frame: quarn_storyboard_frame(&boards, &indexes, 1, time, states, sb.object_count);
 *
 * This header is valid C11 and C++.
 *
 * ---- The syntax read -------------------------------------------------------
 *
 * Lines split, header lines, "//" comment lines and blank lines go by the
 * parser's own rules. Every [Events] section of the file is read (a repeated
 * one as if its lines followed the first's), and every [Variables] section
 * before it (wherever it stands in the file). The format version comes from
 * the file's version line as parse() finds it; without one, the caller's
 * sb.format_version applies. Below version 5 every absolute time (object
 * commands, loop starts, trigger windows, sample times) is read 24 ms later,
 * as parse() reads break times; times relative to a loop or trigger are not.
 *
 * Depth: the number of spaces or underscores a line starts with. At depth 0:
 *
 *   Sprite,layer,origin,path,x,y
 *   Animation,layer,origin,path,x,y,frameCount,frameDelay[,loopType]
 *   Sample,time,layer,path[,volume]
 *
 * The type may be written as its number (Sprite 4, Sample 5, Animation 6).
 * Layers: Background, Fail, Pass, Foreground, Overlay (or 0 to 4). Origins:
 * TopLeft, Centre, CentreLeft, TopRight, BottomCentre, TopCentre, Custom,
 * CentreRight, BottomLeft, BottomRight (or 0 to 9). Loop types: LoopForever,
 * LoopOnce (or 0, 1; LoopForever when absent). The path is read as parse()
 * reads a background's file name: the field up to the next comma, blanks cut,
 * then one pair of enclosing double quotes removed. Depth-0 lines of the
 * types that parse() reads (0, 1, Video, 2, Break) are left to it; they end
 * the object before them.
 *
 * At depth 1, under an object, its commands:
 *
 *   letter,easing,startTime,endTime,values...
 *
 *   F fade (opacity)   M move (x, y)   MX move x   MY move y   S scale
 *   V vector scale (x, y)   R rotate (radians)   C colour (red, green, blue)
 *   P parameter: H flip horizontally, V flip vertically, A additive blending
 *
 * An empty endTime is the startTime. One set of values means the end values
 * equal the start values. Each further set continues the command in a
 * further step of the same duration starting from the previous end values:
 * "F,0,1000,2000,0,1,0.5" is F 1000..2000 from 0 to 1, then F 2000..3000 from
 * 1 to 0.5; each step is one quarn_sb_command. A value count that is no
 * multiple of the set's size (F, MX, MY, S, R: 1; M, V: 2; C: 3; P: one
 * letter) is malformed. Numbers are decimals (parse()'s reader, white space
 * around them allowed) of magnitude at most 2147483647; easings are integers.
 *
 *   L,startTime,loopCount      a loop: its commands follow at depth 2, their
 *                              times relative to startTime
 *   T,triggerName,startTime,endTime[,groupNumber]
 *                              a trigger: its commands follow at depth 2,
 *                              their times relative to the moment it fires
 *
 * A command at depth 2 or more belongs to the loop or trigger opened last at
 * depth 1; a line at depth 1 closes it. Loops and triggers do not nest.
 *
 * Variables: a [Variables] section holds lines "$name=value" (white space
 * around the line cut, blanks around the '='; the name is everything before
 * the first '=', its '$' included). In an [Events] line every '$' followed by
 * a variable's name is replaced by its value, the longest name that matches
 * there first, values inserted as they stand (not searched again). A name
 * defined twice takes its last value. A storyboard's variables apply to its
 * own [Events] only.
 *
 * ---- What is reported -------------------------------------------------------
 *
 * A line that cannot be read is reported as a quarn_sb_diagnostic (its line
 * number, byte offset, a stable code, the field concerned) and, where it is
 * "dropped", left out; the lines after it are read as usual. The commands of
 * a dropped object line (or of a dropped loop or trigger line) are dropped
 * with it and counted in its diagnostic's `count` rather than reported one by
 * one; so are commands before any object. Other diagnostics say how a line
 * was read ("kept"). Order: the [Variables] lines, then names defined twice,
 * then the [Events] lines, in line order.
 *
 * ---- Evaluation ------------------------------------------------------------
 *
 * Lifetime: an object lives from the earliest start to the latest end of its
 * commands and loops (every iteration), triggers left out. An object without
 * such commands has none (QUARN_SB_OBJECT_NO_LIFETIME) and is never shown.
 * A sample lives at its time.
 *
 * Loops: a loop's body runs from the earliest start to the latest end of its
 * commands (times relative to the loop's start); it runs loopCount times (a
 * count below 1 counts as 1), each iteration body_length later than the one
 * before. A loop without commands does nothing.
 *
 * Triggers are kept with their commands but not evaluated: what fires them
 * (hit sounds, passing, failing) is not known from a time alone.
 *
 * The state at a time t, property by property. The properties and the
 * commands that drive them: x (M, MX), y (M, MY), scale x and y (S sets both,
 * V each), rotation (R), colour (C), opacity (F); without a command a property
 * keeps its default: the object's x and y, scale 1, rotation 0, colour 255,
 * 255, 255, opacity 1.
 *
 *   - Of the property's commands that have started (start <= t; in a loop,
 *     every iteration counts as a command of its own), the one that started
 *     last is in force; of commands that started at the same time, the one
 *     written later. So where commands overlap, the later-starting one wins,
 *     also after it has ended: F 0..3000 from 0 to 1 and F 500..700 from 0.5
 *     to 0.2 give opacity 0.2 at 600 interpolated, 0.2 at 800 and 0.2 at 5000.
 *   - The command in force gives its end value from its end time on, else
 *     start + (end - start) x ease(easing, (t - startTime) / (endTime -
 *     startTime)).
 *   - Before any command of the property has started, the property has the
 *     start value of the command in force at the earliest start.
 *   - Flips and additive blending (P) hold while any of their commands runs
 *     (startTime <= t <= endTime); one whose end equals its start holds from
 *     then on.
 *   - Opacity is limited to 0..1 and colour to 0..255 (easings that overshoot
 *     go beyond); position, scale and rotation are not limited.
 *   - An animation shows frame floor((t - lifetime start) / frameDelay): modulo
 *     frameCount for LoopForever, at most frameCount - 1 for LoopOnce, 0
 *     before the start or for a delay that is not above 0. Frame k's file is
 *     the path with k inserted before its extension (quarn_storyboard_frame_path).
 *
 * Easing functions, of the progress p in 0..1 (each gives exactly 0 at p = 0
 * and 1 at p = 1; unknown numbers count as 0, linear; ^ is a power):
 *
 *    0 linear          p
 *    1 out             same as 4        2 in        same as 3
 *    3 quad in         p^2              4 quad out  1 - (1-p)^2
 *    5 quad in-out     p < 1/2: 2 p^2,            else 1 - (2 - 2p)^2 / 2
 *    6 cubic in        p^3              7 cubic out 1 - (1-p)^3
 *    8 cubic in-out    p < 1/2: 4 p^3,            else 1 - (2 - 2p)^3 / 2
 *    9 quart in        p^4             10 quart out 1 - (1-p)^4
 *   11 quart in-out    p < 1/2: 8 p^4,            else 1 - (2 - 2p)^4 / 2
 *   12 quint in        p^5             13 quint out 1 - (1-p)^5
 *   14 quint in-out    p < 1/2: 16 p^5,           else 1 - (2 - 2p)^5 / 2
 *   15 sine in         1 - cos(p pi/2)  16 sine out  sin(p pi/2)
 *   17 sine in-out     (1 - cos(p pi)) / 2
 *   18 expo in         2^(10p - 10)     19 expo out  1 - 2^(-10p)
 *   20 expo in-out     p < 1/2: 2^(20p - 10) / 2, else 1 - 2^(10 - 20p) / 2
 *   21 circ in         1 - sqrt(1 - p^2)   22 circ out  sqrt(1 - (p-1)^2)
 *   23 circ in-out     p < 1/2: (1 - sqrt(1 - 4p^2)) / 2,
 *                      else (1 + sqrt(1 - (2 - 2p)^2)) / 2
 *   24 elastic in      -2^(10p - 10) sin((10p - 10.75) c)        c = 2 pi / 3
 *   25 elastic out     2^(-10p) sin((10p - 0.75) c) + 1
 *   26 elastic half out    2^(-10p) sin((5p - 0.75) c) + 1
 *   27 elastic quarter out 2^(-10p) sin((2.5p - 0.75) c) + 1
 *   28 elastic in-out  p < 1/2: -2^(20p - 10) sin((20p - 11.125) d) / 2,
 *                      else 2^(10 - 20p) sin((20p - 11.125) d) / 2 + 1
 *                                                                d = 2 pi / 4.5
 *   29 back in         (k + 1) p^3 - k p^2                       k = 1.70158
 *   30 back out        1 + (k + 1) (p-1)^3 + k (p-1)^2
 *   31 back in-out     p < 1/2: (2p)^2 ((j + 1) 2p - j) / 2,      j = k x 1.525
 *                      else ((2p - 2)^2 ((j + 1)(2p - 2) + j) + 2) / 2
 *   32 bounce in       1 - bounce_out(1 - p)
 *   33 bounce out      with n = 7.5625: p < 1/2.75: n p^2;
 *                      p < 2/2.75: n (p - 1.5/2.75)^2 + 0.75;
 *                      p < 2.5/2.75: n (p - 2.25/2.75)^2 + 0.9375;
 *                      else n (p - 2.625/2.75)^2 + 0.984375
 *   34 bounce in-out   p < 1/2: (1 - bounce_out(1 - 2p)) / 2,
 *                      else (1 + bounce_out(2p - 1)) / 2
 *
 * Every result is the same on every target: sin, cos and the powers of 2 are
 * the library's own, computed with + - * / only, and sqrt is the correctly
 * rounded one.
 *
 * ---- Combining a set's storyboard file with a map's ---------------------------
 *
 * Read each file on its own (each with its own variables). Drawing order is
 * by layer: Background, Fail, Pass, Foreground, Overlay; within a layer, the
 * set's storyboard file below the map's own [Events], each in file order.
 * quarn_storyboard_frame() takes several storyboards and gives their objects
 * in that order when called with the set's file first and the map second.
 */
#ifndef QUARN_STORYBOARD_H
#define QUARN_STORYBOARD_H

#include <stddef.h>
#include <stdint.h>

#include "quarn_analysis.h"
#include "quarn_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
#define QUARN_STORYBOARD_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QUARN_STORYBOARD_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Object kinds (the numbers the format gives them). */
#define QUARN_SB_SPRITE 4u
#define QUARN_SB_SAMPLE 5u
#define QUARN_SB_ANIMATION 6u

/* Layers, in drawing order. */
#define QUARN_SB_LAYER_BACKGROUND 0u
#define QUARN_SB_LAYER_FAIL 1u
#define QUARN_SB_LAYER_PASS 2u
#define QUARN_SB_LAYER_FOREGROUND 3u
#define QUARN_SB_LAYER_OVERLAY 4u
#define QUARN_SB_LAYER_COUNT 5u

/* Origins: the point of the image that the position places. */
#define QUARN_SB_ORIGIN_TOP_LEFT 0u
#define QUARN_SB_ORIGIN_CENTRE 1u
#define QUARN_SB_ORIGIN_CENTRE_LEFT 2u
#define QUARN_SB_ORIGIN_TOP_RIGHT 3u
#define QUARN_SB_ORIGIN_BOTTOM_CENTRE 4u
#define QUARN_SB_ORIGIN_TOP_CENTRE 5u
#define QUARN_SB_ORIGIN_CUSTOM 6u
#define QUARN_SB_ORIGIN_CENTRE_RIGHT 7u
#define QUARN_SB_ORIGIN_BOTTOM_LEFT 8u
#define QUARN_SB_ORIGIN_BOTTOM_RIGHT 9u

/* Animation loop types. */
#define QUARN_SB_LOOP_FOREVER 0u
#define QUARN_SB_LOOP_ONCE 1u

/* Command types (quarn_sb_command.type) and the values each uses. */
#define QUARN_SB_FADE 1u          /* F: opacity */
#define QUARN_SB_MOVE 2u          /* M: x, y */
#define QUARN_SB_MOVE_X 3u        /* MX: x */
#define QUARN_SB_MOVE_Y 4u        /* MY: y */
#define QUARN_SB_SCALE 5u         /* S: scale (both axes) */
#define QUARN_SB_VECTOR_SCALE 6u  /* V: scale x, scale y */
#define QUARN_SB_ROTATE 7u        /* R: radians */
#define QUARN_SB_COLOUR 8u        /* C: red, green, blue (0 to 255) */
#define QUARN_SB_PARAMETER 9u     /* P: no values; `parameter` is 'H', 'V' or 'A' */

/* What a command belongs to (quarn_sb_command.group_kind). */
#define QUARN_SB_IN_OBJECT 0u
#define QUARN_SB_IN_LOOP 1u
#define QUARN_SB_IN_TRIGGER 2u

/* No loop or trigger (quarn_sb_command.group). */
#define QUARN_SB_NONE 0xFFFFFFFFu

/* The number of easing functions (0 to 34). */
#define QUARN_SB_EASING_COUNT 35u

/* Object flags. */
#define QUARN_SB_OBJECT_NO_LIFETIME 0x1u /* no command outside triggers: never shown */
#define QUARN_SB_OBJECT_TRIGGERS 0x2u    /* has triggers */

/* A sprite, animation or sample. 104 bytes. */
typedef struct quarn_sb_object {
    text_ref path;            /* the file name, into the input or sb.text */
    double x;                 /* the position the line gives (0 for samples) */
    double y;
    double start_time;        /* lifetime; for samples the sample's time */
    double end_time;
    double frame_delay;       /* animations: ms per frame; else 0 */
    double volume;            /* samples: as written, 100 when absent; else 0 */
    uint32_t first_command;   /* its commands: the object's own and those in its loops */
    uint32_t command_count;   /* and triggers, in file order */
    uint32_t first_loop;
    uint32_t loop_count;
    uint32_t first_trigger;
    uint32_t trigger_count;
    uint32_t frame_count;     /* animations: at least 1; else 0 */
    uint32_t line;            /* 1-based line of the object's line */
    uint8_t kind;             /* QUARN_SB_SPRITE, _SAMPLE or _ANIMATION */
    uint8_t layer;            /* QUARN_SB_LAYER_* */
    uint8_t origin;           /* QUARN_SB_ORIGIN_* (samples: 0) */
    uint8_t loop_type;        /* QUARN_SB_LOOP_* (animations) */
    uint32_t flags;           /* QUARN_SB_OBJECT_* */
} quarn_sb_object;

/* One command, or one step of a command line with several. 80 bytes. */
typedef struct quarn_sb_command {
    double start_time;        /* absolute, or relative to its loop's start or its trigger's firing */
    double end_time;          /* at least start_time */
    double start_values[3];   /* as many as the type uses; the rest 0 */
    double end_values[3];
    uint32_t object;          /* index of its object */
    uint32_t group;           /* index into loops or triggers, QUARN_SB_NONE */
    uint32_t line;            /* 1-based line (steps of one line share it) */
    uint8_t type;             /* QUARN_SB_FADE ... QUARN_SB_PARAMETER */
    uint8_t easing;           /* 0 to 34 */
    uint8_t group_kind;       /* QUARN_SB_IN_OBJECT, _IN_LOOP or _IN_TRIGGER */
    uint8_t parameter;        /* P: 'H', 'V' or 'A'; else 0 */
} quarn_sb_command;

/* A loop. Iteration i (0-based) runs its commands start_time + i x
 * body_length later than written; it covers start_time + body_start + i x
 * body_length .. that + body_length. 56 bytes. */
typedef struct quarn_sb_loop {
    double start_time;        /* absolute */
    double body_start;        /* earliest start of its commands, relative (0 without commands) */
    double body_length;       /* latest end - earliest start of its commands */
    double end_time;          /* absolute end of its last iteration */
    uint32_t loop_count;      /* as written, at least 1 */
    uint32_t object;
    uint32_t first_command;
    uint32_t command_count;
    uint32_t line;
    uint32_t reserved;
} quarn_sb_loop;

/* A trigger: its commands run, relative to the moment it fires, when the
 * named event happens between start_time and end_time. 56 bytes. */
typedef struct quarn_sb_trigger {
    text_ref name;            /* e.g. HitSoundClap, Passing, Failing; into the input or sb.text */
    double start_time;        /* absolute */
    double end_time;          /* absolute, at least start_time */
    uint32_t object;
    uint32_t first_command;
    uint32_t command_count;
    uint32_t line;
    int32_t group_number;     /* 0 when absent */
    uint32_t reserved;
} quarn_sb_trigger;

/* A [Variables] line. 40 bytes. */
typedef struct quarn_sb_variable {
    text_ref name;            /* with its '$' */
    text_ref value;
    uint32_t line;
    uint32_t reserved;
} quarn_sb_variable;

/* Diagnostic codes; the values never change. quarn_storyboard_diagnostic_name()
 * gives each one's stable name, shown after it. "dropped": the line is left
 * out; "kept": how it was read. */
enum quarn_sb_code {
    QUARN_SB_UNKNOWN_EVENT_TYPE = 1,       /* unknown-event-type (dropped): a depth-0 line of no known type */
    QUARN_SB_COMMAND_OUTSIDE_OBJECT = 2,   /* command-outside-object (dropped): commands before any object */
    QUARN_SB_UNKNOWN_COMMAND = 3,          /* unknown-command (dropped): no such command letter */
    QUARN_SB_WRONG_VALUE_COUNT = 4,        /* wrong-value-count (dropped): fields missing or left over */
    QUARN_SB_BAD_NUMBER = 5,               /* bad-number (dropped): a field that should be a number in range */
    QUARN_SB_UNKNOWN_LAYER = 6,            /* unknown-layer (dropped) */
    QUARN_SB_UNKNOWN_ORIGIN = 7,           /* unknown-origin (dropped) */
    QUARN_SB_UNDEFINED_VARIABLE = 8,       /* undefined-variable (kept): a '$' that starts no variable's
                                              name stays as written; a field that then fails is reported too */
    QUARN_SB_UNKNOWN_EASING = 9,           /* unknown-easing (kept): read as 0, linear */
    QUARN_SB_UNKNOWN_PARAMETER = 10,       /* unknown-parameter (dropped): P with other than H, V, A */
    QUARN_SB_END_BEFORE_START = 11,        /* end-before-start (kept): the end time raised to the start */
    QUARN_SB_NESTED_GROUP = 12,            /* nested-group (dropped): L or T inside a loop or trigger */
    QUARN_SB_COMMAND_OUTSIDE_GROUP = 13,   /* command-outside-group (kept): depth 2 without an open loop or
                                              trigger, read as the object's own command */
    QUARN_SB_BAD_VARIABLE = 14,            /* bad-variable (dropped): a [Variables] line that is no $name=value */
    QUARN_SB_DUPLICATE_VARIABLE = 15,      /* duplicate-variable (kept): a name defined again; the last counts */
    QUARN_SB_LINE_TOO_LONG = 16,           /* line-too-long (dropped): longer than QUARN_SB_LINE_MAX after
                                              its variables were replaced */
    QUARN_SB_UNKNOWN_LOOP_TYPE = 17        /* unknown-loop-type (kept): read as LoopForever */
};

/* The longest line that variables may produce. */
#define QUARN_SB_LINE_MAX 65536u
/* quarn_sb_diagnostic.field when no single field is concerned. */
#define QUARN_SB_NO_FIELD 0xFFFFFFFFu
/* quarn_sb_diagnostic.section: parse()'s section ids. */
#define QUARN_SB_SECTION_EVENTS 5u
#define QUARN_SB_SECTION_VARIABLES 9u /* parse() knows no [Variables]: its id for unknown sections */

/* 40 bytes. */
typedef struct quarn_sb_diagnostic {
    uint64_t line;            /* 1-based */
    uint64_t offset;          /* byte offset of the line's first byte in the input */
    uint64_t count;           /* lines it stands for: 1 + the commands dropped with the line */
    uint32_t code;            /* a quarn_sb_code */
    uint32_t field;           /* 0-based comma-separated field of the line (after its variables were
                                 replaced; the type or letter is field 0), or QUARN_SB_NO_FIELD */
    uint32_t dropped;         /* 1 when nothing of the line was kept */
    uint32_t section;         /* QUARN_SB_SECTION_EVENTS or QUARN_SB_SECTION_VARIABLES */
} quarn_sb_diagnostic;

/* quarn_storyboard.flags */
#define QUARN_SB_HAS_EVENTS 0x1u      /* the file has an [Events] section */
#define QUARN_SB_HAS_VARIABLES 0x2u   /* ... a [Variables] section */
#define QUARN_SB_HAS_VERSION 0x4u     /* ... a version line */

/* The read result: each array is caller storage (data, capacity in
 * elements) and the number of elements the input has (count, written by the
 * read, which never writes at or past a capacity). Elements refer to each
 * other by their index in that full numbering. text holds the texts (paths,
 * trigger names) of lines whose variables were replaced; text_ref's point
 * there or into the input, so both must stay where they are. 176 bytes. */
typedef struct quarn_storyboard {
    quarn_sb_object *objects;
    uint64_t object_capacity;
    uint64_t object_count;
    quarn_sb_command *commands;
    uint64_t command_capacity;
    uint64_t command_count;
    quarn_sb_loop *loops;
    uint64_t loop_capacity;
    uint64_t loop_count;
    quarn_sb_trigger *triggers;
    uint64_t trigger_capacity;
    uint64_t trigger_count;
    quarn_sb_variable *variables;
    uint64_t variable_capacity;
    uint64_t variable_count;
    quarn_sb_diagnostic *diagnostics;
    uint64_t diagnostic_capacity;
    uint64_t diagnostic_count;
    uint8_t *text;
    uint64_t text_capacity;   /* bytes */
    uint64_t text_size;       /* bytes */
    int32_t format_version;   /* in: the version when the file has no version line; out: the one used */
    uint32_t flags;           /* out: QUARN_SB_HAS_* */
} quarn_storyboard;

/* quarn_storyboard_read's return value when some array had too little room:
 * every count says what is needed; call again with that much. */
#define QUARN_STORYBOARD_INCOMPLETE 1

/* Bytes of work storage quarn_storyboard_read needs for this input: 0 without
 * [Variables] lines, else room for their table and one line of
 * QUARN_SB_LINE_MAX bytes. */
QUARN_ANALYSIS_API uint64_t quarn_storyboard_work_size(const uint8_t *data, uint64_t length);

/* Reads the storyboard of `data` into `sb` (see above). Returns 0 when
 * everything fit, QUARN_STORYBOARD_INCOMPLETE when some array or the text
 * was too small, or an error code: QUARN_ANALYSIS_ERROR_NULL (sb, or data
 * with a length, or an array with a capacity but no storage),
 * QUARN_ANALYSIS_ERROR_WORK (less work storage than asked for, or not
 * 8-byte aligned), QUARN_ANALYSIS_ERROR_TOO_LARGE (more than INT32_MAX
 * elements of a kind; found at the end, so the arrays may hold elements then,
 * but no count is written). `work` may be NULL when the work size is 0. */
QUARN_ANALYSIS_API int32_t quarn_storyboard_read(const uint8_t *data, uint64_t length, void *work,
                                                 uint64_t work_bytes, quarn_storyboard *sb);

/* ---- evaluation ------------------------------------------------------------
 *
 * The evaluation works on a prepared index of a complete read result (every
 * count within its capacity): for each object and each property, its
 * commands sorted by start time, per loop; and the drawable objects in
 * drawing order. It lives in caller storage (8-byte aligned) of the size
 * quarn_storyboard_index_size() gives, is built once by
 * quarn_storyboard_index(), must not be changed, and serves any number of
 * calls on any threads. It remembers the arrays and counts it was built
 * from; evaluation with another storyboard fails with
 * QUARN_ANALYSIS_ERROR_MISMATCH. */

/* State flags. */
#define QUARN_SB_STATE_ACTIVE 0x1u   /* the time lies within the object's lifetime */
#define QUARN_SB_STATE_VISIBLE 0x2u  /* active, opacity above 0 and both scales non-zero */
#define QUARN_SB_STATE_FLIP_H 0x4u
#define QUARN_SB_STATE_FLIP_V 0x8u
#define QUARN_SB_STATE_ADDITIVE 0x10u

/* An object's state at one time. 96 bytes. */
typedef struct quarn_sb_state {
    double x;
    double y;
    double scale_x;
    double scale_y;
    double rotation;          /* radians, clockwise on screen */
    double opacity;           /* 0 to 1 */
    double red;               /* 0 to 255 */
    double green;
    double blue;
    uint32_t object;          /* its index in its storyboard */
    uint32_t board;           /* quarn_storyboard_frame: the index of its storyboard; else 0 */
    uint32_t frame;           /* animations: the frame shown; else 0 */
    uint32_t flags;           /* QUARN_SB_STATE_* */
    uint8_t layer;
    uint8_t origin;
    uint8_t kind;
    uint8_t reserved0;
    uint32_t reserved1;
} quarn_sb_state;

/* Bytes of index storage for `sb`, or an error code (QUARN_ANALYSIS_ERROR_NULL,
 * QUARN_ANALYSIS_ERROR_INCOMPLETE when a count exceeds its capacity). */
QUARN_ANALYSIS_API int64_t quarn_storyboard_index_size(const quarn_storyboard *sb);

/* Builds the index. Returns 0 or an error code: QUARN_ANALYSIS_ERROR_NULL,
 * QUARN_ANALYSIS_ERROR_INCOMPLETE, QUARN_ANALYSIS_ERROR_WORK (too small or
 * not aligned), QUARN_ANALYSIS_ERROR_RECORD (an element's indices point
 * outside the counts). */
QUARN_ANALYSIS_API int32_t quarn_storyboard_index(const quarn_storyboard *sb, void *index, uint64_t index_bytes);

/* The state of object `object` at `time` (NaN counts as 0). Returns 0 or an
 * error code (QUARN_ANALYSIS_ERROR_INDEX for an object past the count). */
QUARN_ANALYSIS_API int32_t quarn_storyboard_state_at(const quarn_storyboard *sb, const void *index, uint32_t object,
                                                     double time, quarn_sb_state *out);

/* A frame: the states of the sprites and animations of `board_count`
 * storyboards that are active at `time`, in drawing order (layer, then
 * storyboard in the order given, then file order). Writes the first
 * `capacity` and returns how many there are (at most the sum of the object
 * counts), or an error code. indexes[i] is the index of boards[i]. */
QUARN_ANALYSIS_API int64_t quarn_storyboard_frame(const quarn_storyboard *const *boards, const void *const *indexes,
                                                  uint32_t board_count, double time, quarn_sb_state *states,
                                                  uint64_t capacity);

/* The easing function `easing` (0 to 34, other numbers count as 0) at
 * progress p (limited to 0..1; NaN counts as 0). */
QUARN_ANALYSIS_API double quarn_storyboard_ease(uint32_t easing, double p);

/* The file of frame `frame` of an animation: its path with the frame number
 * in decimal inserted before the extension (the last '.' after the last '/'
 * or '\\'; at the end when there is none): "sb/fire.png", 3 -> "sb/fire3.png".
 * Writes at most `capacity` bytes (no terminating NUL) and returns the
 * length, or an error code. */
QUARN_ANALYSIS_API int64_t quarn_storyboard_frame_path(const quarn_sb_object *object, uint32_t frame, uint8_t *out,
                                                       uint64_t capacity);

/* The stable name of a diagnostic code ("unknown-command"), or NULL for a
 * value that is no code. */
QUARN_ANALYSIS_API const char *quarn_storyboard_diagnostic_name(uint32_t code);

/* Layout of the structures above. */
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_object) == 104, "quarn_sb_object size");
QUARN_STORYBOARD_STATIC_ASSERT(offsetof(quarn_sb_object, first_command) == 64 && offsetof(quarn_sb_object, kind) == 96,
                               "quarn_sb_object layout");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_command) == 80, "quarn_sb_command size");
QUARN_STORYBOARD_STATIC_ASSERT(offsetof(quarn_sb_command, object) == 64 && offsetof(quarn_sb_command, type) == 76,
                               "quarn_sb_command layout");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_loop) == 56, "quarn_sb_loop size");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_trigger) == 56, "quarn_sb_trigger size");
QUARN_STORYBOARD_STATIC_ASSERT(offsetof(quarn_sb_trigger, object) == 32, "quarn_sb_trigger layout");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_variable) == 40, "quarn_sb_variable size");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_diagnostic) == 40, "quarn_sb_diagnostic size");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_sb_state) == 96, "quarn_sb_state size");
QUARN_STORYBOARD_STATIC_ASSERT(offsetof(quarn_sb_state, object) == 72 && offsetof(quarn_sb_state, layer) == 88,
                               "quarn_sb_state layout");
QUARN_STORYBOARD_STATIC_ASSERT(sizeof(quarn_storyboard) == 176, "quarn_storyboard size");
QUARN_STORYBOARD_STATIC_ASSERT(offsetof(quarn_storyboard, text) == 144 && offsetof(quarn_storyboard, format_version) == 168,
                               "quarn_storyboard layout");

#undef QUARN_STORYBOARD_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* QUARN_STORYBOARD_H */
