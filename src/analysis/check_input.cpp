// The survey of an input's bytes and the verdict on what its first bytes are.
#include "analysis/check_input.h"

#include <cstring>
#include <string_view>

#include "quarn_analysis.h"

namespace quarn::check {

input_survey survey_input(const uint8_t* data, uint64_t length) {
    input_survey s;
    uint64_t line = 1, line_start = 0, pipes = 0, commas = 0;
    auto close_line = [&](uint64_t line_end) {
        const uint64_t bytes = line_end - line_start;
        if (pipes > s.max_pipes) s.max_pipes = pipes;
        if (commas > s.max_commas) s.max_commas = commas;
        if (bytes > s.longest_line) {
            s.longest_line = bytes;
            s.longest_line_number = line;
        }
        if (bytes > QUARN_CHECK_LONG_LINE_BYTES && s.long_lines++ == 0) s.first_long_line = line;
        pipes = commas = 0;
    };
    for (uint64_t i = 0; i < length; ++i) {
        const uint8_t b = data[i];
        if (b > ',' && b != '|') continue;  // the common case: none of NUL, LF, CR, ',' and '|'
        if (b == '|') {
            ++pipes;
        } else if (b == ',') {
            ++commas;
        } else if (b == 0) {
            if (s.nul_count++ == 0) {
                s.first_nul = i;
                s.first_nul_line = line;
            }
        } else if (b == '\n' || b == '\r') {
            close_line(i);
            if (b == '\r' && i + 1 < length && data[i + 1] == '\n') ++i;
            ++line;
            line_start = i + 1;
        }
    }
    close_line(length);
    return s;
}

namespace {

struct signature {
    uint64_t at;  // offset of the magic bytes
    std::string_view magic;
    const char* what;
};

// Formats a beatmap file is commonly confused with: images, audio and video
// that sit next to it, archives, documents and executables.
constexpr signature signatures[] = {
    {0, std::string_view("\x89PNG\r\n\x1A\n", 8), "a PNG image"},
    {0, std::string_view("\xFF\xD8\xFF", 3), "a JPEG image"},
    {0, "GIF87a", "a GIF image"},
    {0, "GIF89a", "a GIF image"},
    {0, std::string_view("PK\x03\x04", 4), "a ZIP archive"},
    {0, std::string_view("PK\x05\x06", 4), "a ZIP archive"},
    {0, std::string_view("\x1F\x8B", 2), "gzip data"},
    {0, std::string_view("7z\xBC\xAF\x27\x1C", 6), "a 7z archive"},
    {0, std::string_view("Rar!\x1A\x07", 6), "a RAR archive"},
    {0, std::string_view("\xFD" "7zXZ\x00", 6), "xz data"},
    {0, std::string_view("\x28\xB5\x2F\xFD", 4), "zstd data"},
    {0, "%PDF-", "a PDF document"},
    {0, "RIFF", "a RIFF file (WAV audio, AVI video or WebP image)"},
    {0, "OggS", "Ogg audio or video"},
    {0, "fLaC", "FLAC audio"},
    {0, "ID3", "MP3 audio"},
    {0, std::string_view("\xFF\xFB", 2), "MP3 audio"},
    {0, std::string_view("\xFF\xF3", 2), "MP3 audio"},
    {0, std::string_view("\xFF\xF2", 2), "MP3 audio"},
    {0, std::string_view("\x1A\x45\xDF\xA3", 4), "Matroska or WebM video"},
    {4, "ftyp", "MP4 or QuickTime video"},
    {0, std::string_view("\x7F" "ELF", 4), "an executable"},
    {0, std::string_view("SQLite format 3\0", 16), "an SQLite database"},
};

bool starts_with(const uint8_t* data, uint64_t length, uint64_t at, std::string_view magic) {
    return length >= at + magic.size() && std::memcmp(data + at, magic.data(), magic.size()) == 0;
}

}  // namespace

input_verdict classify_input(const uint8_t* data, uint64_t length) {
    // UTF-32 marks begin like UTF-16 ones (FF FE 00 00), so they come first.
    if (starts_with(data, length, 0, std::string_view("\xFF\xFE\x00\x00", 4)) ||
        starts_with(data, length, 0, std::string_view("\x00\x00\xFE\xFF", 4)))
        return {input_kind::utf16, "a UTF-32 byte-order mark"};
    if (starts_with(data, length, 0, "\xFF\xFE") || starts_with(data, length, 0, "\xFE\xFF"))
        return {input_kind::utf16, "a UTF-16 byte-order mark"};
    for (const signature& s : signatures)
        if (starts_with(data, length, s.at, s.magic)) return {input_kind::binary, s.what};

    // UTF-16 without a mark: text in the ASCII range has every other byte
    // zero. Mostly zeros at one parity, mostly not at the other.
    const uint64_t n = length < 512 ? length : 512;
    if (n >= 4) {
        uint64_t zeros[2] = {0, 0}, bytes[2] = {0, 0};
        for (uint64_t i = 0; i < n; ++i) {
            ++bytes[i & 1];
            zeros[i & 1] += data[i] == 0;
        }
        for (int parity = 0; parity < 2; ++parity)
            if (4 * zeros[parity] >= 3 * bytes[parity] && 4 * zeros[1 - parity] <= bytes[1 - parity])
                return {input_kind::utf16, "every other byte zero"};
    }
    return {input_kind::text, nullptr};
}

work_layout plan_work(const input_survey& survey) {
    // A line holds at most one control point per '|', and one curve segment
    // per '|' plus the last; a "VelocityPresets" list at most one value more
    // than it has commas. One element more of each keeps every capacity above
    // zero.
    work_layout w;
    w.control_points = survey.max_pipes + 1;
    w.slider_segments = survey.max_pipes + 2;
    w.velocity_presets = survey.max_commas + 2;
    const uint64_t segment_bytes = (w.slider_segments * sizeof(slider_segment) + 7) / 8 * 8;
    w.bytes = w.control_points * sizeof(control_point) + segment_bytes + w.velocity_presets * sizeof(double) +
              alignof(double);  // slack to align a caller's area that is not
    return w;
}

}  // namespace quarn::check
