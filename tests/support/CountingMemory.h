// Test allocators: memory for reads and writes that counts what is obtained and can fail the
// n-th step. One CountingMemory serves a read through every seam it has: the core's working
// memory (qz::MemoryAllocator), the library's allocator (ingr_allocator) and the module's
// global blocks (qz::GlobalBlocks, the system's blocks counted). Steps are numbered across
// all three, whichever thread takes them, so exactly one step fails. Worker threads allocate
// from the read's allocator, so their steps count and fail with the read they serve, and the
// threads seen allocating are counted.
#ifndef QZ_TESTS_COUNTING_MEMORY_H
#define QZ_TESTS_COUNTING_MEMORY_H

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

#include "GlobalBlock.h"
#include "ReadContext.h"
#include "core/platform/Memory.h"
#include "ingr/ingr.h"

namespace qztest {

class CountingMemory {
public:
    struct Counters {
        int steps = 0;              // allocations, resizes and locks attempted
        int liveBuffers = 0;        // working memory blocks obtained and not yet released
        long long liveBytes = 0;    // their bytes
        long long peakBytes = 0;    // the most liveBytes since the start or ResetPeak
        int liveGlobalBlocks = 0;   // global blocks allocated and not yet freed
        int threadsAllocating = 0;  // distinct threads that asked for working memory
    };

    CountingMemory();
    CountingMemory(const CountingMemory&) = delete;
    CountingMemory& operator=(const CountingMemory&) = delete;

    qz::MemoryAllocator WorkMemory();
    ingr_allocator LibraryAllocator();
    qz::GlobalBlocks& Blocks() { return blocks_; }
    qz::ReadMemory ModuleMemory();

    // Makes the n-th step from now (1-based) fail and every later one succeed; 0 makes none
    // fail. Starts the step count again.
    void FailStep(int n);
    // Makes every step from now on fail (true) or not (false).
    void FailAllSteps(bool fail);
    Counters Current() const;
    // Starts a new peak from what is held now.
    void ResetPeak();

private:
    class CountedBlocks final : public qz::GlobalBlocks {
    public:
        explicit CountedBlocks(CountingMemory& memory) : memory_(memory) {}
        HGLOBAL Allocate(UINT flags, std::size_t bytes) override;
        HGLOBAL Resize(HGLOBAL block, std::size_t bytes, UINT flags) override;
        std::uint8_t* Lock(HGLOBAL block) override;
        void Unlock(HGLOBAL block) override;
        void Free(HGLOBAL block) override;
        std::size_t Size(HGLOBAL block) override;

    private:
        CountingMemory& memory_;
    };

    static void* Allocate(void* context, std::size_t bytes);
    static void Release(void* context, void* memory, std::size_t bytes);
    bool StepFails();
    void NoteThread();

    std::atomic<int> steps_{0};
    std::atomic<int> failAt_{0};
    std::atomic<bool> failAll_{false};
    std::atomic<int> liveBuffers_{0};
    std::atomic<long long> liveBytes_{0};
    std::atomic<long long> peakBytes_{0};
    std::atomic<int> liveGlobalBlocks_{0};
    mutable std::mutex threadsMutex_;
    std::set<std::thread::id> threads_;
    CountedBlocks blocks_;
};

// Files this process has open (Linux: the entries of /proc/self/fd); -1 where that cannot
// be told.
int OpenFileCount();

}  // namespace qztest

#endif
