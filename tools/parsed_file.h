// One input of quarn-dump, read and parsed: the record and the memory it
// points into.
//
// It does what quarn_engine::parse_file does (safe capacities from
// quarn_engine.hpp, parse through the descriptor) with storage suited to very
// large files: the input is read straight into its buffer (no zero fill
// first), and the input and the arrays (about twice the input for a file of
// hit objects) live in memory that the kernel may back with huge pages, so
// that their first touch costs one fault per 2 MiB rather than per 4 KiB.
#ifndef QUARN_DUMP_PARSED_FILE_H
#define QUARN_DUMP_PARSED_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "quarn_engine.h"

namespace quarn_dump {

// Uninitialised bytes: small blocks from the heap, large ones mapped and
// advised for huge pages.
class byte_block {
public:
    byte_block() = default;
    explicit byte_block(std::size_t size);
    byte_block(byte_block&& other) noexcept;
    byte_block& operator=(byte_block&& other) noexcept;
    ~byte_block();

    uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void release() noexcept;

    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

class parsed_file {
public:
    // Reads the file ("-" is standard input) and parses it with `flags` and
    // the `defaults`. On a read error sets `error` and returns an empty
    // result. Throws std::bad_alloc when the memory cannot be had.
    static parsed_file read(const std::string& path, uint32_t flags, const beatmap& defaults, std::error_code& error);

    const beatmap& record() const noexcept { return map_; }

private:
    byte_block input_;  // the input, then QUARN_PADDING zero bytes
    std::size_t input_size_ = 0;
    byte_block arrays_;
    beatmap map_{};
};

}  // namespace quarn_dump

#endif  // QUARN_DUMP_PARSED_FILE_H
