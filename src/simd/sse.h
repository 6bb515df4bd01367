// SSE backend (x86-64). Needs SSSE3, which every x86-64 processor of the last
// fifteen years has: PSHUFB for the 32-byte table lookup and PMADDUBSW for the
// byte multiply with widening pairwise add. Everything else is SSE2.
#pragma once

#include <tmmintrin.h>

#include <cstdint>

namespace quarn::simd {

inline constexpr const char* backend_name = "sse";

struct u8x16 {
    __m128i v;
};
struct u16x8 {
    __m128i v;
};
struct u32x4 {
    __m128i v;
};
struct f32x4 {
    __m128 v;
};

inline u8x16 load(const uint8_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void store(uint8_t* p, u8x16 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void store(uint16_t* p, u16x8 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void store(uint32_t* p, u32x4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline void store(float* p, f32x4 a) { _mm_storeu_ps(p, a.v); }
inline u8x16 splat(uint8_t b) { return {_mm_set1_epi8(static_cast<char>(b))}; }

inline u8x16 eq(u8x16 a, u8x16 b) { return {_mm_cmpeq_epi8(a.v, b.v)}; }
// SSE compares bytes as signed only. Flipping the top bit maps unsigned order
// onto signed order, so a < b unsigned is (b ^ 0x80) > (a ^ 0x80) signed. The
// flip is written as adding 0x80, the same in 8-bit lanes: with a constant b
// (the usual case) its flip folds away, and when a is itself a sum with a
// constant (the digit test) the two constants fold into one.
inline u8x16 lt(u8x16 a, u8x16 b) {
    const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
    return {_mm_cmpgt_epi8(_mm_add_epi8(b.v, top), _mm_add_epi8(a.v, top))};
}
inline u8x16 add(u8x16 a, u8x16 b) { return {_mm_add_epi8(a.v, b.v)}; }
inline u8x16 sub(u8x16 a, u8x16 b) { return {_mm_sub_epi8(a.v, b.v)}; }
inline u8x16 bit_and(u8x16 a, u8x16 b) { return {_mm_and_si128(a.v, b.v)}; }
inline u8x16 bit_or(u8x16 a, u8x16 b) { return {_mm_or_si128(a.v, b.v)}; }
inline u8x16 bit_andnot(u8x16 a, u8x16 b) { return {_mm_andnot_si128(b.v, a.v)}; }
inline u8x16 select(u8x16 mask, u8x16 a, u8x16 b) {
    return {_mm_or_si128(_mm_and_si128(mask.v, a.v), _mm_andnot_si128(mask.v, b.v))};
}
// Halve the candidates four times with shifted copies.
inline uint8_t min_across(u8x16 a) {
    __m128i m = _mm_min_epu8(a.v, _mm_srli_si128(a.v, 8));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 4));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 2));
    m = _mm_min_epu8(m, _mm_srli_si128(m, 1));
    return static_cast<uint8_t>(_mm_cvtsi128_si32(m));
}
// Even lanes plus odd lanes of each input, then the two halves packed.
inline u8x16 pairwise_add(u8x16 a, u8x16 b) {
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    const __m128i sa = _mm_and_si128(_mm_add_epi16(_mm_and_si128(a.v, low_bytes), _mm_srli_epi16(a.v, 8)), low_bytes);
    const __m128i sb = _mm_and_si128(_mm_add_epi16(_mm_and_si128(b.v, low_bytes), _mm_srli_epi16(b.v, 8)), low_bytes);
    return {_mm_packus_epi16(sa, sb)};
}
// PSHUFB gives 0 where the index has its top bit set and otherwise uses the
// low four bits: exactly the 16-byte lookup's contract.
inline u8x16 lookup16(u8x16 table, u8x16 idx) { return {_mm_shuffle_epi8(table.v, idx.v)}; }

// For 32 bytes, a saturating add of 0x70 keeps 0..15 in range and pushes 16
// and above into the top-bit half; the same on index-16 serves the high table.
inline u8x16 lookup32(u8x16 lo, u8x16 hi, u8x16 idx) {
    const __m128i bias = _mm_set1_epi8(0x70);
    const __m128i from_lo = _mm_shuffle_epi8(lo.v, _mm_adds_epu8(idx.v, bias));
    const __m128i from_hi = _mm_shuffle_epi8(hi.v, _mm_adds_epu8(_mm_sub_epi8(idx.v, _mm_set1_epi8(16)), bias));
    return {_mm_or_si128(from_lo, from_hi)};
}
inline u16x8 mul_add_u8(u8x16 a, u8x16 w) { return {_mm_maddubs_epi16(a.v, w.v)}; }
inline u32x4 mul_add_u16(u16x8 a, u16x8 w) { return {_mm_madd_epi16(a.v, w.v)}; }
inline u16x8 splat16(uint16_t v) { return {_mm_set1_epi16(static_cast<short>(v))}; }
inline f32x4 to_f32(u32x4 a) { return {_mm_cvtepi32_ps(a.v)}; }

inline uint32_t bitmask16(u8x16 m) { return static_cast<uint32_t>(_mm_movemask_epi8(m.v)); }
// The lowest set bit of the movemask is the first matching lane; bit 16 makes
// "no match" come out as 16.
inline uint32_t first_set_lane(u8x16 m) {
    return static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(_mm_movemask_epi8(m.v)) | 0x10000u));
}

}  // namespace quarn::simd
