// The byte classes the format uses:
//   ASCII white space   bytes 9 to 13 (tab, LF, VT, FF, CR) and 32
//   blanks              bytes 32 and 9 only
//   digits              '0' to '9'
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quarn {

inline constexpr bool is_ascii_whitespace(uint8_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline constexpr bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }
inline constexpr bool is_digit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10; }

inline const uint8_t* skip_ascii_whitespace(const uint8_t* p, const uint8_t* end) {
    while (p < end && is_ascii_whitespace(*p)) ++p;
    return p;
}
inline const uint8_t* skip_blanks(const uint8_t* p, const uint8_t* end) {
    while (p < end && is_blank(*p)) ++p;
    return p;
}
// The eight (four) bytes at p as one word with byte 0 in bits 0-7, on hosts
// of either byte order: the word-at-a-time digit and pattern tests rely on it.
inline uint64_t load_le64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}
inline uint32_t load_le32(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    return w;
}

// Cuts blanks from the end of [begin, end).
inline const uint8_t* trim_blanks_back(const uint8_t* begin, const uint8_t* end) {
    while (end > begin && is_blank(end[-1])) --end;
    return end;
}

}  // namespace quarn
