// WebAssembly backend (SIMD128), for browsers and other WebAssembly hosts.
// Every operation is one or a few SIMD128 instructions; the engines turn
// them into SSE or NEON code on the machine that runs the module.
#pragma once

#include <wasm_simd128.h>

#include <cstdint>

namespace quarn::simd {

inline constexpr const char* backend_name = "wasm";

struct u8x16 {
    v128_t v;
};
struct u16x8 {
    v128_t v;
};
struct u32x4 {
    v128_t v;
};
struct f32x4 {
    v128_t v;
};

inline u8x16 load(const uint8_t* p) { return {wasm_v128_load(p)}; }
inline void store(uint8_t* p, u8x16 a) { wasm_v128_store(p, a.v); }
inline void store(uint16_t* p, u16x8 a) { wasm_v128_store(p, a.v); }
inline void store(uint32_t* p, u32x4 a) { wasm_v128_store(p, a.v); }
inline void store(float* p, f32x4 a) { wasm_v128_store(p, a.v); }
inline u8x16 splat(uint8_t b) { return {wasm_u8x16_splat(b)}; }

inline u8x16 eq(u8x16 a, u8x16 b) { return {wasm_i8x16_eq(a.v, b.v)}; }
inline u8x16 lt(u8x16 a, u8x16 b) { return {wasm_u8x16_lt(a.v, b.v)}; }
inline u8x16 add(u8x16 a, u8x16 b) { return {wasm_i8x16_add(a.v, b.v)}; }
inline u8x16 sub(u8x16 a, u8x16 b) { return {wasm_i8x16_sub(a.v, b.v)}; }
inline u8x16 bit_and(u8x16 a, u8x16 b) { return {wasm_v128_and(a.v, b.v)}; }
inline u8x16 bit_or(u8x16 a, u8x16 b) { return {wasm_v128_or(a.v, b.v)}; }
inline u8x16 bit_andnot(u8x16 a, u8x16 b) { return {wasm_v128_andnot(a.v, b.v)}; }
inline u8x16 select(u8x16 mask, u8x16 a, u8x16 b) { return {wasm_v128_bitselect(a.v, b.v, mask.v)}; }

// No horizontal minimum: halve the candidates four times with shuffled copies.
inline uint8_t min_across(u8x16 a) {
    v128_t m = wasm_u8x16_min(a.v, wasm_i8x16_shuffle(a.v, a.v, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
    m = wasm_u8x16_min(m, wasm_i8x16_shuffle(m, m, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3));
    m = wasm_u8x16_min(m, wasm_i8x16_shuffle(m, m, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1));
    m = wasm_u8x16_min(m, wasm_i8x16_shuffle(m, m, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0));
    return wasm_u8x16_extract_lane(m, 0);
}

// Even lanes of both inputs plus their odd lanes.
inline u8x16 pairwise_add(u8x16 a, u8x16 b) {
    const v128_t even = wasm_i8x16_shuffle(a.v, b.v, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const v128_t odd = wasm_i8x16_shuffle(a.v, b.v, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    return {wasm_i8x16_add(even, odd)};
}

// Swizzle gives 0 for indices of 16 and above. Keeping the top bit and the
// low four bits gives the 16-byte lookup's contract.
inline u8x16 lookup16(u8x16 table, u8x16 idx) {
    return {wasm_i8x16_swizzle(table.v, wasm_v128_and(idx.v, wasm_u8x16_splat(0x8F)))};
}

// The high table sees idx - 16: indices 0..15 wrap to 240..255 and, like 32
// and above, fall outside both swizzles, which then give 0.
inline u8x16 lookup32(u8x16 lo, u8x16 hi, u8x16 idx) {
    const v128_t from_lo = wasm_i8x16_swizzle(lo.v, idx.v);
    const v128_t from_hi = wasm_i8x16_swizzle(hi.v, wasm_i8x16_sub(idx.v, wasm_u8x16_splat(16)));
    return {wasm_v128_or(from_lo, from_hi)};
}

// The even and odd bytes of each 16-bit lane, multiplied and added in 16-bit
// lanes: exact while the sums stay below 65536.
inline u16x8 mul_add_u8(u8x16 a, u8x16 w) {
    const v128_t low_bytes = wasm_u16x8_splat(0x00FF);
    const v128_t even = wasm_i16x8_mul(wasm_v128_and(a.v, low_bytes), wasm_v128_and(w.v, low_bytes));
    const v128_t odd = wasm_i16x8_mul(wasm_u16x8_shr(a.v, 8), wasm_u16x8_shr(w.v, 8));
    return {wasm_i16x8_add(even, odd)};
}
// The dot product multiplies signed 16-bit lanes; callers keep both operands
// within 0..32767, where signed and unsigned agree.
inline u32x4 mul_add_u16(u16x8 a, u16x8 w) { return {wasm_i32x4_dot_i16x8(a.v, w.v)}; }
inline u16x8 splat16(uint16_t v) { return {wasm_u16x8_splat(v)}; }
inline f32x4 to_f32(u32x4 a) { return {wasm_f32x4_convert_i32x4(a.v)}; }

inline uint32_t bitmask16(u8x16 m) { return wasm_i8x16_bitmask(m.v); }
// Bit 16 makes "no match" come out as 16.
inline uint32_t first_set_lane(u8x16 m) {
    return static_cast<uint32_t>(__builtin_ctz(wasm_i8x16_bitmask(m.v) | 0x10000u));
}

}  // namespace quarn::simd
