// Scalar backend: the 128-bit operations of the vector layer in plain C++.
// Every function here is also the reference definition that the NEON, SSE and
// WebAssembly backends must match lane for lane; the layer test compares them.
#pragma once

#include <cstdint>
#include <cstring>

namespace quarn::simd {

inline constexpr const char* backend_name = "scalar";

struct u8x16 {
    uint8_t lane[16];
};
struct u16x8 {
    uint16_t lane[8];
};
struct u32x4 {
    uint32_t lane[4];
};
struct f32x4 {
    float lane[4];
};

inline u8x16 load(const uint8_t* p) {
    u8x16 r;
    std::memcpy(r.lane, p, 16);
    return r;
}
inline void store(uint8_t* p, u8x16 v) { std::memcpy(p, v.lane, 16); }
inline void store(uint16_t* p, u16x8 v) { std::memcpy(p, v.lane, 16); }
inline void store(uint32_t* p, u32x4 v) { std::memcpy(p, v.lane, 16); }
inline void store(float* p, f32x4 v) { std::memcpy(p, v.lane, 16); }

inline u8x16 splat(uint8_t b) {
    u8x16 r;
    for (auto& l : r.lane) l = b;
    return r;
}

namespace detail {
template <typename F>
inline u8x16 per_lane(u8x16 a, u8x16 b, F f) {
    u8x16 r;
    for (int i = 0; i < 16; ++i) r.lane[i] = static_cast<uint8_t>(f(a.lane[i], b.lane[i]));
    return r;
}
}  // namespace detail

// 0xFF in every lane where a == b, 0 elsewhere.
inline u8x16 eq(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x == y ? 0xFF : 0; });
}
// 0xFF in every lane where a < b (unsigned), 0 elsewhere.
inline u8x16 lt(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x < y ? 0xFF : 0; });
}
// Lane-wise addition and subtraction, wrapping modulo 256.
inline u8x16 add(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x + y; });
}
inline u8x16 sub(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x - y; });
}
inline u8x16 bit_and(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x & y; });
}
inline u8x16 bit_or(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x | y; });
}
// a & ~b
inline u8x16 bit_andnot(u8x16 a, u8x16 b) {
    return detail::per_lane(a, b, [](uint8_t x, uint8_t y) { return x & ~y; });
}
// Bitwise select: bits of a where mask is 1, bits of b where it is 0.
inline u8x16 select(u8x16 mask, u8x16 a, u8x16 b) {
    u8x16 r;
    for (int i = 0; i < 16; ++i)
        r.lane[i] = static_cast<uint8_t>((mask.lane[i] & a.lane[i]) | (~mask.lane[i] & b.lane[i]));
    return r;
}
// The smallest lane value.
inline uint8_t min_across(u8x16 a) {
    uint8_t m = a.lane[0];
    for (int i = 1; i < 16; ++i) m = a.lane[i] < m ? a.lane[i] : m;
    return m;
}
// Sums of neighbouring lanes, wrapping: a0+a1, a2+a3, ..., a14+a15, b0+b1, ..., b14+b15.
inline u8x16 pairwise_add(u8x16 a, u8x16 b) {
    u8x16 r;
    for (int i = 0; i < 8; ++i) {
        r.lane[i] = static_cast<uint8_t>(a.lane[2 * i] + a.lane[2 * i + 1]);
        r.lane[8 + i] = static_cast<uint8_t>(b.lane[2 * i] + b.lane[2 * i + 1]);
    }
    return r;
}
// 16-byte table lookup: lane i takes table byte idx[i] & 15 when the top bit
// of idx[i] is clear, and 0 otherwise.
inline u8x16 lookup16(u8x16 table, u8x16 idx) {
    u8x16 r;
    for (int i = 0; i < 16; ++i) {
        const uint8_t k = idx.lane[i];
        r.lane[i] = k < 0x80 ? table.lane[k & 15] : 0;
    }
    return r;
}
// 32-byte table lookup: lane i takes table byte idx[i] of {lo, hi} when idx[i]
// is below 32, and 0 otherwise.
inline u8x16 lookup32(u8x16 lo, u8x16 hi, u8x16 idx) {
    u8x16 r;
    for (int i = 0; i < 16; ++i) {
        const uint8_t k = idx.lane[i];
        r.lane[i] = k < 16 ? lo.lane[k] : k < 32 ? hi.lane[k - 16] : 0;
    }
    return r;
}
// Unsigned bytes times weights (0..127), neighbouring products added into
// 16-bit lanes: r[i] = a[2i]*w[2i] + a[2i+1]*w[2i+1]. Callers keep the sums
// within 0..32767 (digit combining: digits 0..9 times 10 and 1).
inline u16x8 mul_add_u8(u8x16 a, u8x16 w) {
    u16x8 r;
    for (int i = 0; i < 8; ++i)
        r.lane[i] = static_cast<uint16_t>(a.lane[2 * i] * w.lane[2 * i] +
                                          a.lane[2 * i + 1] * w.lane[2 * i + 1]);
    return r;
}
// 16-bit lanes times 16-bit weights, neighbouring products added into 32-bit
// lanes. Callers keep operands within 0..32767.
inline u32x4 mul_add_u16(u16x8 a, u16x8 w) {
    u32x4 r;
    for (int i = 0; i < 4; ++i)
        r.lane[i] = static_cast<uint32_t>(a.lane[2 * i]) * w.lane[2 * i] +
                    static_cast<uint32_t>(a.lane[2 * i + 1]) * w.lane[2 * i + 1];
    return r;
}
inline u16x8 splat16(uint16_t v) {
    u16x8 r;
    for (auto& l : r.lane) l = v;
    return r;
}
// Integer to float, lane-wise; values below 2^31 convert exactly as by (float)x.
inline f32x4 to_f32(u32x4 a) {
    f32x4 r;
    for (int i = 0; i < 4; ++i) r.lane[i] = static_cast<float>(static_cast<int32_t>(a.lane[i]));
    return r;
}

// Bit i set when lane i is nonzero. Lanes must be 0x00 or 0xFF (compare results).
inline uint32_t bitmask16(u8x16 m) {
    uint32_t r = 0;
    for (int i = 0; i < 16; ++i) r |= static_cast<uint32_t>(m.lane[i] >> 7) << i;
    return r;
}
// Index of the first lane that is 0xFF, 16 when none is (a lane minimum over
// the lane indices).
inline uint32_t first_set_lane(u8x16 m) {
    for (uint32_t i = 0; i < 16; ++i)
        if (m.lane[i]) return i;
    return 16;
}

}  // namespace quarn::simd
