/*
 * Keeps a running total of live heap bytes and its highest value by standing in for the C
 * allocation functions. Each wrapper calls glibc's own allocator and adjusts two atomic counters
 * shared by all threads. A measurement calls ResetHeapPeak, runs the work and then reads
 * HeapPeakBytes. With QZ_BENCH_NO_HEAP_COUNTING defined, stubs take their place.
 */
#include "HeapPeak.h"

#include <atomic>

#ifndef QZ_BENCH_NO_HEAP_COUNTING

#include <malloc.h>

#include <cerrno>

extern "C" {
// glibc's own entry points; calling malloc from inside the malloc wrapper would recurse without
// end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);
}

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void Count(void* memory) {
    if (memory == nullptr) return;
    // fetch_add returns the total before the addition, so the block's size is added once more to
    // get the new one.
    const std::size_t now =
        liveBytes.fetch_add(malloc_usable_size(memory)) + malloc_usable_size(memory);
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void Uncount(void* memory) {
    if (memory != nullptr) liveBytes.fetch_sub(malloc_usable_size(memory));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    void* memory = __libc_malloc(size);
    Count(memory);
    return memory;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    void* memory = __libc_calloc(count, size);
    Count(memory);
    return memory;
}

void* realloc(void* memory, std::size_t size) noexcept {
    // The old block is uncounted first; should the resize fail it is counted again.
    Uncount(memory);
    void* resized = __libc_realloc(memory, size);
    // A null result for size 0 means the old block was freed, so nothing is counted again.
    Count(resized != nullptr || size == 0 ? resized : memory);
    return resized;
}

void free(void* memory) noexcept {
    // The size must be read while the block is still allocated.
    Uncount(memory);
    __libc_free(memory);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    void* memory = __libc_memalign(alignment, size);
    Count(memory);
    return memory;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    // Goes through the wrapper above, which does the counting; counting here too would double it.
    return memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    void* memory = memalign(alignment, size);
    if (memory == nullptr) return ENOMEM;
    *result = memory;
    return 0;
}

}  // extern "C"

namespace qzbench {

bool HeapCountingAvailable() {
    return true;
}
void ResetHeapPeak() {
    peakBytes.store(liveBytes.load());
}
std::size_t HeapLiveBytes() {
    return liveBytes.load();
}
std::size_t HeapPeakBytes() {
    return peakBytes.load();
}

}  // namespace qzbench

#else

namespace qzbench {

// Callers ask this first, because the zeros returned below mean "not measured".
bool HeapCountingAvailable() {
    return false;
}
void ResetHeapPeak() {}
std::size_t HeapLiveBytes() {
    return 0;
}
std::size_t HeapPeakBytes() {
    return 0;
}

}  // namespace qzbench

#endif
