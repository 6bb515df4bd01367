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

#ifdef __cplusplus
}
#endif

#endif /* QUARN_ANALYSIS_H */
