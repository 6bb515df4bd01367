// The vector layer: one 16-byte type and the few operations the kernels use,
// with the backend chosen at build time (QUARN_SIMD_NEON, QUARN_SIMD_SSE,
// QUARN_SIMD_WASM or QUARN_SIMD_SCALAR). No intrinsic appears outside this
// folder; kernels are written once over these functions.
//
//   load / store / splat        16 bytes in and out
//   eq, lt (unsigned)           lane compares giving 0xFF or 0x00
//   add, sub                    wrapping lane arithmetic
//   bit_and, bit_or, bit_andnot, select
//   min_across                  smallest lane
//   pairwise_add                neighbouring lanes summed, two inputs packed
//   lookup16                    16-byte table lookup, indices with the top bit
//                               set give 0, others use their low four bits
//   lookup32                    32-byte table lookup, indices >= 32 give 0
//   mul_add_u8, mul_add_u16     multiply with widening pairwise add
//   to_f32                      32-bit lanes to float
//   bitmask16                   compare result to a 16-bit mask
//   first_set_lane              index of the first 0xFF lane, 16 when none
#pragma once

#if defined(QUARN_SIMD_NEON)
#include "simd/neon.h"
#elif defined(QUARN_SIMD_SSE)
#include "simd/sse.h"
#elif defined(QUARN_SIMD_WASM)
#include "simd/wasm.h"
#elif defined(QUARN_SIMD_SCALAR)
#include "simd/scalar.h"
#else
#error "no vector backend selected: define QUARN_SIMD_NEON, QUARN_SIMD_SSE, QUARN_SIMD_WASM or QUARN_SIMD_SCALAR"
#endif

#include <cstdint>

namespace quarn::simd {

// Bit i set when lane i of classify(the 32 or 64 bytes at p) is set;
// classify maps 16 bytes to 0xFF / 0x00 lanes.
template <class Classify>
inline uint32_t lane_mask32(const uint8_t* p, Classify classify) {
    return bitmask16(classify(load(p))) | (bitmask16(classify(load(p + 16))) << 16);
}
template <class Classify>
inline uint64_t lane_mask64(const uint8_t* p, Classify classify) {
    return static_cast<uint64_t>(lane_mask32(p, classify)) | (static_cast<uint64_t>(lane_mask32(p + 32, classify)) << 32);
}

// Bit i set when byte i of the 32 or 64 bytes at p equals b.
inline uint32_t match_mask32(const uint8_t* p, u8x16 b) {
    return lane_mask32(p, [b](u8x16 bytes) { return eq(bytes, b); });
}
inline uint64_t match_mask64(const uint8_t* p, u8x16 b) {
    return lane_mask64(p, [b](u8x16 bytes) { return eq(bytes, b); });
}

// Lanes that hold CR or LF: the byte equals the entry that its low four bits
// select. CR and LF sit at their own index; every other entry has a different
// low nibble than the index it sits at, so no byte can equal it, and bytes of
// 0x80 and above look up 0, which differs from them.
namespace detail {
constexpr struct line_break_table_t {
    alignas(16) uint8_t bytes[16];
} line_break_table = [] {
    line_break_table_t t{};
    for (int i = 0; i < 16; ++i) t.bytes[i] = static_cast<uint8_t>((i + 1) & 15);
    t.bytes['\r' & 15] = '\r';
    t.bytes['\n' & 15] = '\n';
    return t;
}();
}  // namespace detail

inline u8x16 line_break_lanes(u8x16 bytes) { return eq(lookup16(load(detail::line_break_table.bytes), bytes), bytes); }

// Bit i set when byte i of the 32 or 64 bytes at p is CR or LF.
inline uint32_t line_break_mask32(const uint8_t* p) { return lane_mask32(p, line_break_lanes); }
inline uint64_t line_break_mask64(const uint8_t* p) { return lane_mask64(p, line_break_lanes); }

// Lanes that are not an ASCII digit: b + 0xC6 wraps digits onto 0xF6..0xFF,
// so everything below 0xF6 is a non-digit.
inline u8x16 non_digit_lanes(u8x16 bytes) { return lt(add(bytes, splat(0xC6)), splat(0xF6)); }

// Bit i set when byte i of the 64 bytes at p is not an ASCII digit.
inline uint64_t non_digit_mask64(const uint8_t* p) { return lane_mask64(p, non_digit_lanes); }

}  // namespace quarn::simd
