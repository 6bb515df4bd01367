// Replacement allocation functions that count calls while counting is on
// (allocation_counter.h). The C allocator is replaced by forwarding to glibc's
// __libc_* entry points; a program that should see the calls of libraries it
// loads exports these definitions (linked with its symbols exported).
#include "allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARN_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUARN_UNDER_SANITIZER 1
#endif
#endif

#if defined(QUARN_COUNT_MALLOC) && defined(__GLIBC__) && !defined(QUARN_UNDER_SANITIZER)
#define QUARN_REPLACE_MALLOC 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> counted{0};

[[maybe_unused]] inline void note() {
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace quarn::fuzz {

bool allocation_counting_available() {
#if defined(QUARN_UNDER_SANITIZER)
    return false;
#else
    return true;
#endif
}

bool counts_malloc() {
#if defined(QUARN_REPLACE_MALLOC)
    return true;
#else
    return false;
#endif
}

void count_allocations(bool on) { counting.store(on); }
uint64_t allocations_counted() { return counted.load(); }

}  // namespace quarn::fuzz

#if !defined(QUARN_UNDER_SANITIZER)

#if defined(QUARN_REPLACE_MALLOC)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    note();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    note();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    note();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    note();
    __libc_free(p);
}
}
#endif

// operator new and delete take their memory from malloc through functions that
// are never inlined, so that the compiler does not see a new matched with free
// where a caller deletes.
namespace {
[[gnu::noinline]] void* raw_allocate(size_t size) { return std::malloc(size ? size : 1); }
[[gnu::noinline]] void raw_release(void* p) { std::free(p); }
}  // namespace

void* operator new(size_t size) {
    note();
    if (void* p = raw_allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    note();
    return raw_allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void* operator new(size_t size, std::align_val_t alignment) {
    note();
    const size_t a = static_cast<size_t>(alignment);
    void* p = nullptr;
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept {
    if (p != nullptr) note();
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
