// The input contract as the fuzzers and the record dumps use it, without a
// test framework: the input is copied into a mapping between two inaccessible
// pages so that either exactly QUARN_PADDING readable bytes follow it before
// the trailing guard page (end placement) or the leading guard page lies right
// before its first byte (start placement). Any read outside the input and its
// padding faults. The mapping is kept and reused between inputs; it grows when
// an input does not fit.
//
// WebAssembly has no page protection, but any load that reaches past the end
// of linear memory traps. There the end placement puts the last padding byte
// at the last byte of linear memory, and the start placement has no guard.
#pragma once

#if !defined(__wasm__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quarn_engine.h"

namespace quarn::fuzz {

#if defined(__wasm__)

class guarded_placement {
public:
    enum class side { end, start };

    // As below: the end placement's padding ends where linear memory ends.
    uint8_t* place(const uint8_t* bytes, size_t length, side where, uint8_t fill) {
        uint8_t* data;
        if (where == side::end) {
            reserve_at_memory_end(length + QUARN_PADDING);
            data = reinterpret_cast<uint8_t*>(region_end_ - QUARN_PADDING - length);
        } else {
            start_storage_.resize(length + QUARN_PADDING);
            data = start_storage_.data();
        }
        if (length != 0) std::memmove(data, bytes, length);
        std::memset(data + length, fill, QUARN_PADDING);
        return data;
    }

private:
    static constexpr uintptr_t page = 65536;

    // Fresh pages are grown whenever the region is too small or no longer at
    // the end (the allocator grows memory too); the old region is given up.
    void reserve_at_memory_end(size_t needed) {
        const uintptr_t memory_end = __builtin_wasm_memory_size(0) * page;
        if (region_end_ == memory_end && region_size_ >= needed) return;
        const size_t pages = (needed + page - 1) / page;
        const size_t old_pages = __builtin_wasm_memory_grow(0, pages);
        if (old_pages == SIZE_MAX) {
            std::fprintf(stderr, "cannot grow linear memory by %zu pages\n", pages);
            std::abort();
        }
        region_end_ = (old_pages + pages) * page;
        region_size_ = pages * page;
    }

    uintptr_t region_end_ = 0;
    size_t region_size_ = 0;
    std::vector<uint8_t> start_storage_;
};

#else

class guarded_placement {
public:
    enum class side { end, start };

    guarded_placement() = default;
    ~guarded_placement() { release(); }
    guarded_placement(const guarded_placement&) = delete;
    guarded_placement& operator=(const guarded_placement&) = delete;

    // Copies the input into place and fills the padding with `fill`; returns
    // the first input byte (a valid pointer also for an empty input). The
    // QUARN_PADDING bytes after the input may be rewritten through it.
    uint8_t* place(const uint8_t* bytes, size_t length, side where, uint8_t fill) {
        reserve(length);
        uint8_t* data = where == side::end ? body_ + body_size_ - QUARN_PADDING - length : body_;
        if (length != 0) std::memmove(data, bytes, length);
        std::memset(data + length, fill, QUARN_PADDING);
        return data;
    }

private:
    static size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

    void reserve(size_t length) {
        const size_t page = page_size();
        const size_t needed = (length + QUARN_PADDING + page - 1) / page * page;
        if (needed <= body_size_) return;
        release();
        const size_t total = needed + 2 * page;
        void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            std::perror("mmap");
            std::abort();
        }
        base_ = static_cast<uint8_t*>(base);
        mapped_ = total;
        body_ = base_ + page;
        body_size_ = needed;
        if (mprotect(base_, page, PROT_NONE) != 0 || mprotect(body_ + body_size_, page, PROT_NONE) != 0) {
            std::perror("mprotect");
            std::abort();
        }
    }

    void release() {
        if (base_ != nullptr) munmap(base_, mapped_);
        base_ = body_ = nullptr;
        mapped_ = body_size_ = 0;
    }

    uint8_t* base_ = nullptr;
    size_t mapped_ = 0;
    uint8_t* body_ = nullptr;
    size_t body_size_ = 0;
};

#endif

}  // namespace quarn::fuzz
