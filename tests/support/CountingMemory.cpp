/*
 * Hands out memory through three interfaces that share one set of counters and one failure
 * setting. Working memory and library requests both land in the static Allocate and Release, with
 * the object as context, while global blocks pass through CountedBlocks to the system's. Each
 * allocation, resize or lock first asks StepFails, which numbers it and decides whether it is
 * refused. The object must therefore outlive every allocator and block interface taken from it.
 */
#include "CountingMemory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qztest {

CountingMemory::CountingMemory() : blocks_(*this) {}

qz::MemoryAllocator CountingMemory::WorkMemory() {
    qz::MemoryAllocator allocator;
    allocator.context = this;
    allocator.allocate = Allocate;
    allocator.release = Release;
    return allocator;
}

ingr_allocator CountingMemory::LibraryAllocator() {
    return ingr_allocator{this, Allocate, Release};
}

qz::ReadMemory CountingMemory::ModuleMemory() {
    return qz::ReadMemory{blocks_, WorkMemory()};
}

// FailStep(3) lets steps 1 and 2 pass and refuses the third. Numbering starts at 1, so 0 matches
// no step.
void CountingMemory::FailStep(int n) {
    failAt_ = n;
    failAll_ = false;
    steps_ = 0;
}

void CountingMemory::FailAllSteps(bool fail) {
    failAll_ = fail;
    failAt_ = 0;
}

// Counters are read one after another, so the values form a consistent set only while no other
// thread is allocating.
CountingMemory::Counters CountingMemory::Current() const {
    Counters counters;
    counters.steps = steps_;
    counters.liveBuffers = liveBuffers_;
    counters.liveBytes = liveBytes_;
    counters.peakBytes = peakBytes_;
    counters.liveGlobalBlocks = liveGlobalBlocks_;
    const std::lock_guard<std::mutex> lock(threadsMutex_);
    counters.threadsAllocating = static_cast<int>(threads_.size());
    return counters;
}

void CountingMemory::ResetPeak() {
    peakBytes_ = liveBytes_.load();
}

bool CountingMemory::StepFails() {
    // The atomic increment gives every caller its own number, so two threads cannot both match
    // failAt_.
    const int step = ++steps_;
    return failAll_ || step == failAt_;
}

void CountingMemory::NoteThread() {
    const std::lock_guard<std::mutex> lock(threadsMutex_);
    threads_.insert(std::this_thread::get_id());
}

void* CountingMemory::Allocate(void* context, std::size_t bytes) {
    auto& self = *static_cast<CountingMemory*>(context);
    // Noted before the step is judged, so a thread whose request is refused still counts.
    self.NoteThread();
    if (self.StepFails()) return nullptr;
    void* memory = std::malloc(bytes);
    if (memory == nullptr) return nullptr;
    ++self.liveBuffers_;
    const long long live = self.liveBytes_ += static_cast<long long>(bytes);
    long long peak = self.peakBytes_.load();
    // A failed exchange reloads peak: with live 100 and peak 80, another thread storing 120 ends
    // the loop and the higher value stands.
    while (live > peak && !self.peakBytes_.compare_exchange_weak(peak, live)) {
    }
    return memory;
}

// The size must equal the one allocated, or liveBytes_ drifts.
void CountingMemory::Release(void* context, void* memory, std::size_t bytes) {
    auto& self = *static_cast<CountingMemory*>(context);
    --self.liveBuffers_;
    self.liveBytes_ -= static_cast<long long>(bytes);
    std::free(memory);
}

HGLOBAL CountingMemory::CountedBlocks::Allocate(UINT flags, std::size_t bytes) {
    if (memory_.StepFails()) return nullptr;
    HGLOBAL block = qz::SystemGlobalBlocks().Allocate(flags, bytes);
    if (block != nullptr) ++memory_.liveGlobalBlocks_;
    return block;
}

HGLOBAL CountingMemory::CountedBlocks::Resize(HGLOBAL block, std::size_t bytes, UINT flags) {
    // A refused resize leaves the block untouched and still counted as live.
    if (memory_.StepFails()) return nullptr;
    return qz::SystemGlobalBlocks().Resize(block, bytes, flags);
}

std::uint8_t* CountingMemory::CountedBlocks::Lock(HGLOBAL block) {
    if (memory_.StepFails()) return nullptr;
    return qz::SystemGlobalBlocks().Lock(block);
}

void CountingMemory::CountedBlocks::Unlock(HGLOBAL block) {
    qz::SystemGlobalBlocks().Unlock(block);
}

void CountingMemory::CountedBlocks::Free(HGLOBAL block) {
    // A refused allocation was never counted, so freeing its null result must not lower the count.
    if (block == nullptr) return;
    --memory_.liveGlobalBlocks_;
    qz::SystemGlobalBlocks().Free(block);
}

std::size_t CountingMemory::CountedBlocks::Size(HGLOBAL block) {
    return qz::SystemGlobalBlocks().Size(block);
}

int OpenFileCount() {
#ifdef __linux__
    std::error_code error;
    int count = 0;
    // A listing error ends the loop and gives -1 rather than a partial count.
    for (auto entry = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        ++count;
    }
    // The folder's own descriptor, open while it is listed, is not counted.
    return error ? -1 : count - 1;
#else
    return -1;
#endif
}

}  // namespace qztest
