// Working memory of the readers: heap blocks for working buffers, charged to the budget of
// the read they serve. Going through these functions lets the test build count and fail
// every allocation; in the shipped code they are thin calls to malloc and free.
#ifndef QZ_PLATFORM_MEMORY_H
#define QZ_PLATFORM_MEMORY_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qz {

// The working memory that one read may hold at once, and what it holds now. Every working
// buffer of a read is charged to its budget while it lives; a buffer that would take the
// read past its limit is not obtained, as when the memory is short. Threads that work for
// one read charge the same budget at once: the count is atomic, and a charge that would
// pass the limit is refused whichever thread makes it.
class WorkingMemoryBudget {
public:
    explicit WorkingMemoryBudget(std::uint64_t limitBytes = 0) : limit_(limitBytes) {}
    WorkingMemoryBudget(const WorkingMemoryBudget&) = delete;
    WorkingMemoryBudget& operator=(const WorkingMemoryBudget&) = delete;

    // Sets the limit before anything is charged (and before any other thread uses it).
    void SetLimit(std::uint64_t limitBytes) { limit_ = limitBytes; }

    // False, and nothing charged, when `bytes` more would pass the limit.
    bool Charge(std::size_t bytes) {
        std::uint64_t held = inUse_.load(std::memory_order_relaxed);
        do {
            if (held > limit_ || bytes > limit_ - held) return false;
        } while (!inUse_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
        return true;
    }
    void Refund(std::size_t bytes) { inUse_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::uint64_t Limit() const { return limit_; }
    std::uint64_t InUse() const { return inUse_.load(std::memory_order_relaxed); }

private:
    std::uint64_t limit_;
    std::atomic<std::uint64_t> inUse_{0};
};

// A working buffer of `bytes` bytes, not cleared, charged to `budget` (when there is one)
// until it is freed. A request for 0 bytes succeeds.
void* AllocateWorkMemory(std::size_t bytes, WorkingMemoryBudget* budget = nullptr);
void FreeWorkMemory(void* memory);

// A heap working buffer of T, released on every path.
template <class T>
class WorkBuffer {
public:
    WorkBuffer() = default;
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    ~WorkBuffer() { FreeWorkMemory(data_); }

    // `count` elements, not cleared; false when memory is short, the budget is spent or the
    // size does not fit.
    bool Allocate(std::size_t count, WorkingMemoryBudget* budget = nullptr) {
        FreeWorkMemory(data_);
        data_ = nullptr;
        if (count > SIZE_MAX / sizeof(T)) return false;
        data_ = static_cast<T*>(AllocateWorkMemory(count * sizeof(T), budget));
        return data_ != nullptr;
    }
    T* Get() const { return data_; }
    T& operator[](std::size_t index) const { return data_[index]; }

private:
    T* data_ = nullptr;
};

}  // namespace qz

#endif
