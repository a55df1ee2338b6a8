// Working memory of the readers and the writer: heap blocks for working buffers, obtained
// from the allocator of the read (or write) they serve and charged to its budget. The
// allocator is the caller's seam: the library passes its user's callbacks, the module the
// system's heap, and tests a counting or failing one. It travels with the budget, so that
// the worker threads of a read allocate from the same allocator as the read itself.
#ifndef QZ_PLATFORM_MEMORY_H
#define QZ_PLATFORM_MEMORY_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace qz {

// Where working memory comes from: a pair of functions and the context they are given.
// `allocate` returns `bytes` (at least 1) aligned as malloc's blocks, or null when memory is
// short; `release` takes back a block of `allocate` with the size it was asked for. Both may
// be called from several threads at once (the workers of one read), so they must be
// thread-safe. A plain value: every block keeps a copy of the allocator it came from.
struct MemoryAllocator {
    void* context = nullptr;
    void* (*allocate)(void* context, std::size_t bytes) = nullptr;
    void (*release)(void* context, void* memory, std::size_t bytes) = nullptr;
};

// malloc and free.
MemoryAllocator SystemMemory();

// The working memory that one read may hold at once, what it holds now, and the allocator
// its buffers come from. Every working buffer of a read is charged to its budget while it
// lives; a buffer that would take the read past its limit is not obtained, as when the
// memory is short. Threads that work for one read charge the same budget at once: the count
// is atomic, and a charge that would pass the limit is refused whichever thread makes it.
class WorkingMemoryBudget {
public:
    explicit WorkingMemoryBudget(std::uint64_t limitBytes = 0,
                                 const MemoryAllocator& allocator = SystemMemory())
        : limit_(limitBytes), allocator_(allocator) {}
    WorkingMemoryBudget(const WorkingMemoryBudget&) = delete;
    WorkingMemoryBudget& operator=(const WorkingMemoryBudget&) = delete;

    // Sets the limit before anything is charged (and before any other thread uses it).
    void SetLimit(std::uint64_t limitBytes) { limit_ = limitBytes; }
    // Sets the allocator before anything is obtained from it.
    void SetAllocator(const MemoryAllocator& allocator) { allocator_ = allocator; }
    const MemoryAllocator& Allocator() const { return allocator_; }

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
    MemoryAllocator allocator_;
    std::atomic<std::uint64_t> inUse_{0};
};

// A working buffer of `bytes` bytes, not cleared, from the allocator of `budget` and charged
// to it until it is freed; without a budget from the system's heap, uncharged. A request for
// 0 bytes succeeds.
void* AllocateWorkMemory(std::size_t bytes, WorkingMemoryBudget* budget = nullptr);
// The same from `allocator`, charged to no budget: objects that outlive one read.
void* AllocateWorkMemory(std::size_t bytes, const MemoryAllocator& allocator);
// Frees a buffer of either function (null is ignored): back to its allocator and its budget.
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

// A standard allocator over working memory charged to a budget (the system's heap without
// one), for containers of working memory: a block that cannot be had throws std::bad_alloc.
template <class T>
class WorkAllocator {
public:
    using value_type = T;
    WorkAllocator() = default;
    explicit WorkAllocator(WorkingMemoryBudget* budget) : budget_(budget) {}
    template <class U>
    WorkAllocator(const WorkAllocator<U>& other) : budget_(other.Budget()) {}

    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* memory = AllocateWorkMemory(count * sizeof(T), budget_);
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) { FreeWorkMemory(memory); }
    WorkingMemoryBudget* Budget() const { return budget_; }

    template <class U>
    bool operator==(const WorkAllocator<U>& other) const {
        return budget_ == other.Budget();
    }

private:
    WorkingMemoryBudget* budget_ = nullptr;
};

// A vector whose blocks come from a budget's allocator: a vector made without one (or from
// WorkAllocator<T>()) takes the system's heap. Copies keep the allocator they were copied
// from.
template <class T>
using WorkVector = std::vector<T, WorkAllocator<T>>;
using WorkBytes = WorkVector<std::uint8_t>;

}  // namespace qz

#endif
