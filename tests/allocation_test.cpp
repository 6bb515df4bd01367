// parse never allocates. Every allocation function of the program is replaced
// by one that counts while a parse runs: operator new and delete in every
// build, and (QUARN_COUNT_MALLOC, dynamically linked builds without a
// sanitizer runtime) malloc, calloc, realloc, free and the aligned forms, which
// forward to the C library's own. The parses of a large realistic file, of
// hostile inputs and of arrays that fill up must count zero. Sanitizer builds,
// whose runtimes replace the allocator themselves, skip the test; the import
// check of the shared library (no allocation function among its undefined
// symbols) covers them.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "engine/parse.h"
#include "generated_inputs.h"
#include "harness/guarded_input.h"
#include "parse_run.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARN_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUARN_UNDER_SANITIZER 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

[[maybe_unused]] inline void note_allocation() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if !defined(QUARN_UNDER_SANITIZER)

#if defined(QUARN_COUNT_MALLOC)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    note_allocation();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    note_allocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    note_allocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    note_allocation();  // parse must not free either
    __libc_free(p);
}
}
#endif

// operator new and delete, all forms (they count in every build, also the
// statically linked cross build where malloc cannot be replaced). They take
// their memory from malloc through functions that are never inlined, so that
// the compiler does not see a new matched with free where a test deletes.
namespace {
[[gnu::noinline]] void* raw_allocate(size_t size) { return std::malloc(size ? size : 1); }
[[gnu::noinline]] void raw_release(void* p) { std::free(p); }
}  // namespace

void* operator new(size_t size) {
    note_allocation();
    if (void* p = raw_allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    note_allocation();
    return raw_allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void* operator new(size_t size, std::align_val_t alignment) {
    note_allocation();
    const size_t a = static_cast<size_t>(alignment);
    void* p = nullptr;
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept {
    if (p != nullptr) note_allocation();
    raw_release(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete(p); }

#endif  // !QUARN_UNDER_SANITIZER

namespace {

using namespace quarn::fuzz;

// Allocations counted while `f` runs.
template <typename F>
long allocations_during(F f) {
    allocations.store(0);
    counting.store(true);
    f();
    counting.store(false);
    return allocations.load();
}

struct sample {
    std::string name;
    std::string bytes;  // settings bytes, then the text
};

std::vector<sample> samples() {
    std::vector<sample> out;
    // A large realistic map (about 600 KB): 6000 hit object lines, most of them
    // sliders, and every other section.
    {
        gen::random r(77);
        out.push_back({"large realistic map", gen::with_settings(full_settings, gen::beatmap_text(r, 0, 6000, 14, "\r\n"))});
    }
    std::ifstream example(std::filesystem::path(QUARN_EXAMPLES_DIR) / "complete.beatmap", std::ios::binary);
    out.push_back({"example", gen::with_settings(full_settings, std::string((std::istreambuf_iterator<char>(example)),
                                                                           std::istreambuf_iterator<char>()))});
    for (generated_input& g : generated_inputs())
        if (g.name.rfind("numbers-", 0) == 0 || g.name.rfind("capacity-", 0) == 0 || g.name.rfind("mutated-", 0) == 0)
            out.push_back({g.name, std::move(g.bytes)});
    return out;
}

bool counting_is_possible() {
#if defined(QUARN_UNDER_SANITIZER)
    return false;
#else
    return true;
#endif
}

// The counter itself works: an allocation inside the window is seen.
TEST(Allocation, TheCounterSeesAnAllocation) {
    if (!counting_is_possible()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
    std::vector<int>* volatile v = nullptr;
    EXPECT_GE(allocations_during([&] { v = new std::vector<int>(100); }), 2);
    delete v;
#if defined(QUARN_COUNT_MALLOC)
    void* volatile p = nullptr;
    EXPECT_EQ(allocations_during([&] { p = std::malloc(24); }), 1);
    std::free(p);
#endif
}

TEST(Allocation, ParseAllocatesNothing) {
    if (!counting_is_possible()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
    array_storage storage;
    for (const sample& s : samples()) {
        SCOPED_TRACE(s.name);
        fuzz_case c = decode_fuzz_case(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
        if (s.name == "large realistic map")
            for (uint64_t& capacity : c.capacity) capacity = 1 << 17;
        const quarn::test::guarded_bytes input(
            std::string_view(reinterpret_cast<const char*>(c.text), c.text_length), 0xFF);
        // The record and arrays are prepared outside the counted window.
        beatmap map = initial_record(c);
        storage.bind(map, c);
        const long counted = allocations_during([&] { quarn::parse(input.begin(), input.size(), &map, c.flags); });
        EXPECT_EQ(counted, 0) << "allocation or release during parse";
        if (s.name == "large realistic map") {
            EXPECT_GT(map.hit_objects.count, 4000u);
            EXPECT_GT(map.control_points.count, 10000u);
        }
    }
}

}  // namespace
