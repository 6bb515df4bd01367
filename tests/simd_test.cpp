// The vector layer against plain per-lane definitions, on random and edge
// inputs, for whichever backend this build selected.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "simd/bits.h"
#include "simd/vec128.h"

namespace simd = quarn::simd;
using bytes16 = std::array<uint8_t, 16>;

namespace {

// Going through memory lets each check compare plain arrays lane by lane, whatever register layout
// the selected backend uses.
bytes16 to_bytes(simd::u8x16 v) {
    bytes16 out;
    simd::store(out.data(), v);
    return out;
}
simd::u8x16 from_bytes(const bytes16& b) { return simd::load(b.data()); }

// Random lanes drawn from a small alphabet half the time, so that compares hit.
bytes16 random_bytes(std::mt19937& rng) {
    // Fully random bytes would almost never be equal, so eq would nearly always be false. The
    // ten-byte alphabet makes equal and ordered lanes common.
    bytes16 b;
    const bool small = rng() & 1;
    for (auto& x : b) x = small ? static_cast<uint8_t>("0,:|\r\n[9\xff\x80"[rng() % 10]) : static_cast<uint8_t>(rng());
    return b;
}
// Each lane is all ones or all zeros, the same form the compare results take.
bytes16 random_mask(std::mt19937& rng) {
    bytes16 b;
    for (auto& x : b) x = (rng() & 1) ? 0xFF : 0x00;
    return b;
}

class VectorLayer : public ::testing::Test {
protected:
    // The fixed seed makes every run draw the same inputs, so a failure reproduces.
    std::mt19937 rng{12345};
    static constexpr int trials = 2000;
};

}  // namespace

TEST(VectorLayerBackend, IsTheOneThisBuildAskedFor) { EXPECT_STREQ(simd::backend_name, QUARN_EXPECTED_BACKEND); }

TEST_F(VectorLayer, LaneWiseOperationsMatchTheirDefinitions) {
    for (int t = 0; t < trials; ++t) {
        const bytes16 a = random_bytes(rng), b = random_bytes(rng), m = random_mask(rng);
        const auto va = from_bytes(a), vb = from_bytes(b), vm = from_bytes(m);
        const bytes16 eq = to_bytes(simd::eq(va, vb)), lt = to_bytes(simd::lt(va, vb));
        const bytes16 add = to_bytes(simd::add(va, vb)), sub = to_bytes(simd::sub(va, vb));
        const bytes16 band = to_bytes(simd::bit_and(va, vb)), bor = to_bytes(simd::bit_or(va, vb));
        // bit_andnot(va, vb) is checked as a & ~b, so it is the second operand that gets
        // complemented. select takes lanes from its second argument where the mask is set, and
        // from its third elsewhere.
        const bytes16 andnot = to_bytes(simd::bit_andnot(va, vb)), sel = to_bytes(simd::select(vm, va, vb));
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(eq[i], a[i] == b[i] ? 0xFF : 0x00) << "eq lane " << i;
            ASSERT_EQ(lt[i], a[i] < b[i] ? 0xFF : 0x00) << "lt lane " << i;
            ASSERT_EQ(add[i], static_cast<uint8_t>(a[i] + b[i]));
            ASSERT_EQ(sub[i], static_cast<uint8_t>(a[i] - b[i]));
            ASSERT_EQ(band[i], a[i] & b[i]);
            ASSERT_EQ(bor[i], a[i] | b[i]);
            ASSERT_EQ(andnot[i], a[i] & static_cast<uint8_t>(~b[i]));
            ASSERT_EQ(sel[i], m[i] ? a[i] : b[i]);
        }
        // splat is checked only at its last lane, 15.
        ASSERT_EQ(to_bytes(simd::splat(a[3]))[15], a[3]);
    }
}

TEST_F(VectorLayer, ReductionsAndMasksMatchTheirDefinitions) {
    for (int t = 0; t < trials; ++t) {
        // Every 17th trial uses an all-zero mask. That covers bitmask16 returning 0 and
        // first_set_lane returning 16 when no lane is set.
        const bytes16 a = random_bytes(rng), m = (t % 17 == 0) ? bytes16{} : random_mask(rng);
        uint8_t minimum = 255;
        for (uint8_t x : a) minimum = x < minimum ? x : minimum;
        ASSERT_EQ(simd::min_across(from_bytes(a)), minimum);

        // 16 marks "no lane found". For example, set lanes 2 and 5 give mask 0x24 and first lane
        // 2.
        uint32_t mask = 0, first = 16;
        for (uint32_t i = 0; i < 16; ++i)
            if (m[i]) {
                mask |= 1u << i;
                if (first == 16) first = i;
            }
        ASSERT_EQ(simd::bitmask16(from_bytes(m)), mask);
        ASSERT_EQ(simd::first_set_lane(from_bytes(m)), first);
    }
}

// Lanes 0 to 7 come from a's neighbouring pairs and lanes 8 to 15 from b's. Each sum wraps at 8
// bits.
TEST_F(VectorLayer, PairwiseAddSumsNeighboursOfBothInputs) {
    for (int t = 0; t < trials; ++t) {
        const bytes16 a = random_bytes(rng), b = random_bytes(rng);
        const bytes16 r = to_bytes(simd::pairwise_add(from_bytes(a), from_bytes(b)));
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(r[i], static_cast<uint8_t>(a[2 * i] + a[2 * i + 1]));
            ASSERT_EQ(r[8 + i], static_cast<uint8_t>(b[2 * i] + b[2 * i + 1]));
        }
    }
}

// Odd trials draw indices from 0 to 39, mostly in range with some just past 31. Even trials use
// random bytes, many of them 32 or above. For example, index 20 reads hi[4].
TEST_F(VectorLayer, TableLookupGivesZeroOutsideTheThirtyTwoBytes) {
    for (int t = 0; t < trials; ++t) {
        const bytes16 lo = random_bytes(rng), hi = random_bytes(rng);
        bytes16 idx = random_bytes(rng);
        if (t % 2) for (auto& k : idx) k = static_cast<uint8_t>(rng() % 40);  // mostly in range, some 32..39
        const bytes16 r = to_bytes(simd::lookup32(from_bytes(lo), from_bytes(hi), from_bytes(idx)));
        for (int i = 0; i < 16; ++i) {
            const uint8_t k = idx[i];
            ASSERT_EQ(r[i], k < 16 ? lo[k] : k < 32 ? hi[k - 16] : 0) << "index " << int(k);
        }
    }
}

// The index 16 * (t % 16) + i reaches all 256 byte values once every 16 trials. Below 0x80 only
// the low four bits count, so 0x35 reads table[5], while 0x85 gives 0.
TEST_F(VectorLayer, SixteenByteLookupUsesTheLowBitsAndGivesZeroForTheTopBit) {
    for (int t = 0; t < trials; ++t) {
        const bytes16 table = random_bytes(rng);
        bytes16 idx;
        for (int i = 0; i < 16; ++i) idx[i] = static_cast<uint8_t>(16 * (t % 16) + i);  // every index over the trials
        const bytes16 r = to_bytes(simd::lookup16(from_bytes(table), from_bytes(idx)));
        for (int i = 0; i < 16; ++i) {
            const uint8_t k = idx[i];
            ASSERT_EQ(r[i], k < 0x80 ? table[k & 15] : 0) << "index " << int(k);
        }
    }
}

// With digits below 10 and weights below 128, each pair sums to at most 2 * 9 * 127 = 2286, well
// inside 16 bits.
TEST_F(VectorLayer, WideningMultiplyAddCombinesDigitGroups) {
    for (int t = 0; t < trials; ++t) {
        bytes16 digits, weights;
        for (auto& d : digits) d = static_cast<uint8_t>(rng() % 10);
        for (auto& w : weights) w = static_cast<uint8_t>(rng() % 128);
        uint16_t pairs[8];
        simd::store(pairs, simd::mul_add_u8(from_bytes(digits), from_bytes(weights)));
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(pairs[i], digits[2 * i] * weights[2 * i] + digits[2 * i + 1] * weights[2 * i + 1]);

        // 16-bit lanes times 100 and 1: the second step of digit combining.
        uint16_t lanes[8], w16[8];
        for (int i = 0; i < 8; ++i) {
            // Lanes and weights below 32768 keep each product below 2^30 and each pair's sum below
            // 2^31.
            lanes[i] = static_cast<uint16_t>(rng() % 32768);
            w16[i] = static_cast<uint16_t>(rng() % 32768);
        }
        simd::u16x8 vl, vw;
        std::memcpy(&vl, lanes, 16);
        std::memcpy(&vw, w16, 16);
        uint32_t quads[4];
        simd::store(quads, simd::mul_add_u16(vl, vw));
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(quads[i], uint32_t{lanes[2 * i]} * w16[2 * i] + uint32_t{lanes[2 * i + 1]} * w16[2 * i + 1]);

        // rng() >> 1 stays below 2^31, where a signed and an unsigned conversion give the same
        // float. 16777217 is 2^24 + 1, which a float cannot hold exactly, so the check covers
        // rounding as well.
        uint32_t ints[4] = {static_cast<uint32_t>(rng() >> 1), 0, 9999, 16777217};
        simd::u32x4 vi;
        std::memcpy(&vi, ints, 16);
        float floats[4];
        simd::store(floats, simd::to_f32(vi));
        for (int i = 0; i < 4; ++i) ASSERT_EQ(floats[i], static_cast<float>(ints[i]));
    }
}

TEST(VectorLayerKernels, DigitAndBreakClassification) {
    bytes16 all;
    // Sixteen blocks of 16 consecutive byte values cover all 256, so every byte is classified
    // once.
    for (int start = 0; start < 256; start += 16) {
        for (int i = 0; i < 16; ++i) all[i] = static_cast<uint8_t>(start + i);
        const uint32_t non_digits = simd::bitmask16(simd::non_digit_lanes(from_bytes(all)));
        const uint32_t breaks = simd::bitmask16(simd::line_break_lanes(from_bytes(all)));
        for (int i = 0; i < 16; ++i) {
            const int c = start + i;
            EXPECT_EQ((non_digits >> i) & 1, (c < '0' || c > '9') ? 1u : 0u) << c;
            EXPECT_EQ((breaks >> i) & 1, (c == '\r' || c == '\n') ? 1u : 0u) << c;
        }
    }
}

TEST(VectorLayerKernels, SixtyFourByteMasksPutByteIAtBitI) {
    uint8_t block[64];
    // Bytes 3, 10, 17 and so on are commas, and bytes 5, 16, 27 and so on are newlines unless
    // already a comma. The expected masks are built bit by bit from the same block.
    for (int i = 0; i < 64; ++i) block[i] = (i % 7 == 3) ? ',' : (i % 11 == 5) ? '\n' : 'a';
    uint64_t commas = 0, breaks = 0;
    for (int i = 0; i < 64; ++i) {
        if (block[i] == ',') commas |= uint64_t{1} << i;
        if (block[i] == '\n') breaks |= uint64_t{1} << i;
    }
    EXPECT_EQ(simd::match_mask64(block, simd::splat(',')), commas);
    EXPECT_EQ(simd::line_break_mask64(block), breaks);
}

// 0xF2 is 11110010, which reversed is 01001111, so the result is 0x4F in the top byte. low_bits is
// checked at both ends, 0 and 64.
TEST(BitHelpers, LowestCountReverse) {
    EXPECT_EQ(quarn::bits::lowest(uint64_t{0x8000000000000000ull}), 63u);
    EXPECT_EQ(quarn::bits::lowest(uint32_t{0x10}), 4u);
    EXPECT_EQ(quarn::bits::clear_lowest(uint64_t{0b1100}), uint64_t{0b1000});
    EXPECT_EQ(quarn::bits::count(uint64_t{0xF0F0}), 8u);
    EXPECT_EQ(quarn::bits::leading_zeros(uint64_t{1}), 63u);
    EXPECT_EQ(quarn::bits::reverse(uint64_t{1}), 0x8000000000000000ull);
    EXPECT_EQ(quarn::bits::reverse(uint64_t{0x00000000000000F2ull}), 0x4F00000000000000ull);
    EXPECT_EQ(quarn::bits::low_bits(0), 0u);
    EXPECT_EQ(quarn::bits::low_bits(64), ~uint64_t{0});
}
