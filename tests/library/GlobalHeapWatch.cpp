/*
 * Replaces the global operator new and delete for the whole program, with malloc and free beneath.
 * The forms of new here go through Obtain, which counts a call only while a watch is open. The
 * count is shared by the process and not kept in the watch object, and opening a watch sets it
 * back to zero.
 */
#include "GlobalHeapWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> watches{0};
std::atomic<long> calls{0};

void* Obtain(std::size_t bytes) noexcept {
    if (watches.load(std::memory_order_relaxed) > 0) calls.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would take for a failure and throw; one byte
    // avoids that.
    return std::malloc(bytes != 0 ? bytes : 1);
}

}  // namespace

void* operator new(std::size_t bytes) {
    void* memory = Obtain(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* operator new[](std::size_t bytes) {
    void* memory = Obtain(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return Obtain(bytes);
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return Obtain(bytes);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace ingrtest {

GlobalHeapWatch::GlobalHeapWatch() {
    // Reset before the watch counts as open; the other way round, a call from another thread in
    // between would be wiped out.
    calls = 0;
    ++watches;
}

GlobalHeapWatch::~GlobalHeapWatch() {
    --watches;
}

long GlobalHeapWatch::Calls() const {
    return calls.load();
}

bool GlobalHeapWatch::Available() {
    return true;
}

}  // namespace ingrtest
