// NEON backend (aarch64 Advanced SIMD), the primary target.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace quarn::simd {

inline constexpr const char* backend_name = "neon";

struct u8x16 {
    uint8x16_t v;
};
struct u16x8 {
    uint16x8_t v;
};
struct u32x4 {
    uint32x4_t v;
};
struct f32x4 {
    float32x4_t v;
};

inline u8x16 load(const uint8_t* p) { return {vld1q_u8(p)}; }
inline void store(uint8_t* p, u8x16 a) { vst1q_u8(p, a.v); }
inline void store(uint16_t* p, u16x8 a) { vst1q_u16(p, a.v); }
inline void store(uint32_t* p, u32x4 a) { vst1q_u32(p, a.v); }
inline void store(float* p, f32x4 a) { vst1q_f32(p, a.v); }
inline u8x16 splat(uint8_t b) { return {vdupq_n_u8(b)}; }

inline u8x16 eq(u8x16 a, u8x16 b) { return {vceqq_u8(a.v, b.v)}; }
inline u8x16 lt(u8x16 a, u8x16 b) { return {vcltq_u8(a.v, b.v)}; }
inline u8x16 add(u8x16 a, u8x16 b) { return {vaddq_u8(a.v, b.v)}; }
inline u8x16 sub(u8x16 a, u8x16 b) { return {vsubq_u8(a.v, b.v)}; }
inline u8x16 bit_and(u8x16 a, u8x16 b) { return {vandq_u8(a.v, b.v)}; }
inline u8x16 bit_or(u8x16 a, u8x16 b) { return {vorrq_u8(a.v, b.v)}; }
inline u8x16 bit_andnot(u8x16 a, u8x16 b) { return {vbicq_u8(a.v, b.v)}; }
inline u8x16 select(u8x16 mask, u8x16 a, u8x16 b) { return {vbslq_u8(mask.v, a.v, b.v)}; }
inline uint8_t min_across(u8x16 a) { return vminvq_u8(a.v); }
inline u8x16 pairwise_add(u8x16 a, u8x16 b) { return {vpaddq_u8(a.v, b.v)}; }

// TBL returns 0 for indices past its table; keeping the top bit and the low
// four bits gives the 16-byte lookup's contract (that of PSHUFB).
inline u8x16 lookup16(u8x16 table, u8x16 idx) { return {vqtbl1q_u8(table.v, vandq_u8(idx.v, vdupq_n_u8(0x8F)))}; }

// TBL with a two-register table returns 0 for indices 32 and above, which is
// exactly the lookup's contract.
inline u8x16 lookup32(u8x16 lo, u8x16 hi, u8x16 idx) {
    const uint8x16x2_t table = {{lo.v, hi.v}};
    return {vqtbl2q_u8(table, idx.v)};
}

// Widening multiply of each half, then one pairwise add of the 16-bit products.
inline u16x8 mul_add_u8(u8x16 a, u8x16 w) {
    const uint16x8_t low = vmull_u8(vget_low_u8(a.v), vget_low_u8(w.v));
    const uint16x8_t high = vmull_high_u8(a.v, w.v);
    return {vpaddq_u16(low, high)};
}
inline u32x4 mul_add_u16(u16x8 a, u16x8 w) {
    const uint32x4_t low = vmull_u16(vget_low_u16(a.v), vget_low_u16(w.v));
    const uint32x4_t high = vmull_high_u16(a.v, w.v);
    return {vpaddq_u32(low, high)};
}
inline u16x8 splat16(uint16_t v) { return {vdupq_n_u16(v)}; }
inline f32x4 to_f32(u32x4 a) { return {vcvtq_f32_u32(a.v)}; }

// NEON has no movemask. Keeping one weight bit per lane (1, 2, 4, ..., 128,
// repeated for lanes 8..15) and folding with three pairwise additions leaves
// lanes 0..7 summed in byte 0 and lanes 8..15 in byte 1.
inline uint32_t bitmask16(u8x16 m) {
    static constexpr uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                            1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t t = vandq_u8(m.v, vld1q_u8(weights));
    t = vpaddq_u8(t, t);
    t = vpaddq_u8(t, t);
    t = vpaddq_u8(t, t);
    return vgetq_lane_u16(vreinterpretq_u16_u8(t), 0);
}

// Lanes that match keep their own index, the others become 16; the minimum
// across lanes is the first match.
inline uint32_t first_set_lane(u8x16 m) {
    static constexpr uint8_t indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return vminvq_u8(vbslq_u8(m.v, vld1q_u8(indices), vdupq_n_u8(16)));
}

}  // namespace quarn::simd
