/*
 * Reads a whole file, or standard input for "-", into a zero-padded byte_block. It then asks the
 * engine for array capacities that are safe for that input and lays out eight 64-byte-rounded
 * arrays in a second byte_block. Finally it points a copy of the caller's defaults at those arrays
 * and parses into it. A byte_block owns either heap memory or an anonymous mapping, chosen by
 * size, and release frees each the matching way. Open and read errors come back through error with
 * an empty parsed_file.
 */
#include "parsed_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "quarn_engine.hpp"

namespace quarn_dump {

namespace {

// Blocks at least this large are mapped rather than taken from the heap.
constexpr std::size_t mapped_block = 2u << 20;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

byte_block::byte_block(std::size_t size) : size_(size) {
    // Below 2u << 20 (2097152 bytes) the block comes from new[]; a zero-sized block holds no
    // memory at all.
    if (size < mapped_block) {
        data_ = size != 0 ? new uint8_t[size] : nullptr;
        return;
    }
    // The mapping length is rounded up to a multiple of 4096; release passes the same rounded
    // length to munmap.
    void* p = mmap(nullptr, round_up(size, 4096), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, round_up(size, 4096), MADV_HUGEPAGE);  // advice only: without it, ordinary pages
#endif
    data_ = static_cast<uint8_t*>(p);
    mapped_ = true;
}

byte_block::byte_block(byte_block&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), mapped_(other.mapped_) {}

byte_block& byte_block::operator=(byte_block&& other) noexcept {
    if (this != &other) {
        // The old memory is freed first, by its own kind (munmap or delete[]), before this block
        // takes over other's.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = other.mapped_;
    }
    return *this;
}

byte_block::~byte_block() { release(); }

void byte_block::release() noexcept {
    if (data_ == nullptr) return;
    if (mapped_)
        munmap(data_, round_up(size_, 4096));
    else
        delete[] data_;
    data_ = nullptr;
}

namespace {

// Reads all of `fd` into a block followed by QUARN_PADDING zero bytes.
// `expected` is the size a regular file reported (0 when unknown): one byte
// more is asked for, so that a file of that size needs no second buffer.
bool read_all(int fd, std::size_t expected, byte_block& block, std::size_t& size, std::error_code& error) {
    // A 1000-byte regular file gets 1001 + QUARN_PADDING bytes. After the first read fills 1000 of
    // them, one byte of room is left, the next read returns 0 and the loop ends without growing.
    // With no size known, the block starts at 64 KiB.
    block = byte_block((expected != 0 ? expected + 1 : 64 * 1024) + QUARN_PADDING);
    size = 0;
    for (;;) {
        // Room leaves out the padding tail, so the padding always fits after the data.
        const std::size_t room = block.size() - QUARN_PADDING - size;
        if (room == 0) {
            // Doubles the whole block, padding included; only the size bytes read so far are
            // copied across.
            byte_block larger(2 * block.size());
            std::memcpy(larger.data(), block.data(), size);
            block = std::move(larger);
            continue;
        }
        const ssize_t got = ::read(fd, block.data() + size, room);
        if (got < 0) {
            // A read interrupted by a signal is retried; any other failure stops with errno as the
            // error.
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::generic_category());
            return false;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    // Heap blocks from new[] are not initialised, so the padding is zeroed here explicitly.
    std::memset(block.data() + size, 0, QUARN_PADDING);
    return true;
}

// Where each array starts in the block that holds them all.
struct array_layout {
    std::size_t offsets[8];
    std::size_t total = 0;
};

}  // namespace

parsed_file parsed_file::read(const std::string& path, uint32_t flags, const beatmap& defaults,
                              std::error_code& error) {
    error.clear();
    parsed_file result;
    const bool standard_input = path == "-";
    const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return result;
    }
    struct stat status {};
    std::size_t expected = 0;
    // The size hint is used only for regular files; if fstat fails, or for pipes, it stays 0.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) expected = static_cast<std::size_t>(status.st_size);
    const bool read_ok = read_all(fd, expected, result.input_, result.input_size_, error);
    if (!standard_input) ::close(fd);
    // A failed read returns a fresh parsed_file, which drops the partly read input.
    if (!read_ok) return parsed_file();

    const std::span<const uint8_t> input(result.input_.data(), result.input_size_);
    const quarn_engine::capacities room = quarn_engine::safe_capacities(input, flags);
    const uint64_t counts[8] = {room.breaks,  room.combo_colours,   room.timing_points,  room.hit_objects,
                                room.sliders, room.slider_segments, room.control_points, room.velocity_presets};
    const std::size_t element_sizes[8] = {sizeof(break_period),  sizeof(uint32_t), sizeof(timing_point),
                                          sizeof(hit_object),    sizeof(slider),   sizeof(slider_segment),
                                          sizeof(control_point), sizeof(double)};
    array_layout layout;
    for (int i = 0; i < 8; ++i) {
        layout.offsets[i] = layout.total;
        // Each array's byte size is rounded up to 64, so every array starts on a 64-byte multiple
        // from the block's start. For example, 10 uint32_t combo colours take 40 bytes and reserve
        // 64.
        layout.total += round_up(static_cast<std::size_t>(counts[i]) * element_sizes[i], 64);
    }
    result.arrays_ = byte_block(layout.total);
    const auto bind = [&](int i) {
        // An array with a count of 0 gets a null pointer instead of a place in the block.
        return out_array{counts[i] != 0 ? result.arrays_.data() + layout.offsets[i] : nullptr, counts[i]};
    };

    beatmap& m = result.map_;
    // The defaults are copied first and only the eight array fields are replaced, so every other
    // field keeps the caller's value.
    m = defaults;
    m.breaks = bind(0);
    m.combo_colours = bind(1);
    m.timing_points = bind(2);
    m.hit_objects = bind(3);
    m.sliders = bind(4);
    m.slider_segments = bind(5);
    m.control_points = bind(6);
    m.velocity_presets = bind(7);
    // The parse writes into m, whose arrays live in result.arrays_. The map is therefore only
    // usable while this parsed_file owns that block.
    quarn_engine::engine().parse(input.data(), input.size(), &m, flags);
    return result;
}

}  // namespace quarn_dump
