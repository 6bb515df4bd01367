// The pseudo-random sequence of the generated inputs and hostile records:
// splitmix64, fixed and portable (unlike the standard distributions), so the
// same seed gives the same bytes on every machine and every backend.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarn::fuzz {

class splitmix64 {
public:
    explicit splitmix64(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
    int64_t range(int64_t low, int64_t high) {  // inclusive
        return low + static_cast<int64_t>(next() % static_cast<uint64_t>(high - low + 1));
    }
    bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[next() % N];
    }

private:
    uint64_t state_;
};

}  // namespace quarn::fuzz
