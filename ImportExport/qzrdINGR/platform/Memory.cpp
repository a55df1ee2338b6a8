/*
 * Passes global block calls on to the GlobalAlloc family and builds working buffers on malloc,
 * with a hidden record in front of each. Where an allocation, resize or lock can be made to fail,
 * that check comes before the real call, so a forced failure leaves nothing to undo.
 * OwnedGlobalBlock sits on the global block functions and keeps a handle together with the address
 * of its one lock.
 */
#include "Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TestHooks.h"

namespace qz {

#ifdef QZ_TEST_HOOKS
#define QZ_ALLOCATION_STEP_FAILS() (testhooks::AllocationStepFails())
#define QZ_COUNT_GLOBAL_BLOCK(delta) testhooks::CountGlobalBlock(delta)
#define QZ_COUNT_WORK_BUFFER(delta, bytes) testhooks::CountWorkBuffer(delta, bytes)
#else
#define QZ_ALLOCATION_STEP_FAILS() false
#define QZ_COUNT_GLOBAL_BLOCK(delta) static_cast<void>(0)
#define QZ_COUNT_WORK_BUFFER(delta, bytes) static_cast<void>(0)
#endif

HGLOBAL AllocateGlobalBlock(UINT flags, std::size_t bytes) {
    if (QZ_ALLOCATION_STEP_FAILS()) return nullptr;
    HGLOBAL block = GlobalAlloc(flags, bytes);
    if (block != nullptr) QZ_COUNT_GLOBAL_BLOCK(1);
    return block;
}

HGLOBAL ResizeGlobalBlock(HGLOBAL block, std::size_t bytes, UINT flags) {
    if (QZ_ALLOCATION_STEP_FAILS()) return nullptr;
    return GlobalReAlloc(block, bytes, flags);
}

std::uint8_t* LockGlobalBlock(HGLOBAL block) {
    if (QZ_ALLOCATION_STEP_FAILS()) return nullptr;
    return static_cast<std::uint8_t*>(GlobalLock(block));
}

void UnlockGlobalBlock(HGLOBAL block) {
    GlobalUnlock(block);
}

void FreeGlobalBlock(HGLOBAL block) {
    // Null must return before the count drops, or freeing nothing would unbalance the live block
    // count.
    if (block == nullptr) return;
    QZ_COUNT_GLOBAL_BLOCK(-1);
    GlobalFree(block);
}

std::size_t GlobalBlockSize(HGLOBAL block) {
    return GlobalSize(block);
}

namespace {

// Every working buffer starts with this record, so that freeing it gives its bytes back to
// the budget it was charged to. Its size keeps the buffer as aligned as malloc's blocks.
struct alignas(std::max_align_t) WorkBufferRecord {
    std::size_t bytes;
    WorkingMemoryBudget* budget;
};

}  // namespace

void* AllocateWorkMemory(std::size_t bytes, WorkingMemoryBudget* budget) {
    if (QZ_ALLOCATION_STEP_FAILS()) return nullptr;
    // Keeps the sum passed to malloc from wrapping round to a small block.
    if (bytes > SIZE_MAX - sizeof(WorkBufferRecord)) return nullptr;
    // Only the caller's bytes are charged, not the record: with a 16-byte record, a request for
    // 100 charges 100 and allocates 116.
    if (budget != nullptr && !budget->Charge(bytes)) return nullptr;
    void* memory = std::malloc(sizeof(WorkBufferRecord) + bytes);
    if (memory == nullptr) {
        if (budget != nullptr) budget->Refund(bytes);
        return nullptr;
    }
    auto* record = static_cast<WorkBufferRecord*>(memory);
    record->bytes = bytes;
    record->budget = budget;
    QZ_COUNT_WORK_BUFFER(1, static_cast<long long>(bytes));
    // The caller gets the address just past the record; FreeWorkMemory steps back by one record to
    // find it, so it accepts only pointers from here.
    return record + 1;
}

void FreeWorkMemory(void* memory) {
    if (memory == nullptr) return;
    WorkBufferRecord* record = static_cast<WorkBufferRecord*>(memory) - 1;
    QZ_COUNT_WORK_BUFFER(-1, -static_cast<long long>(record->bytes));
    if (record->budget != nullptr) record->budget->Refund(record->bytes);
    std::free(record);
}

OwnedGlobalBlock& OwnedGlobalBlock::operator=(OwnedGlobalBlock&& other) noexcept {
    if (this != &other) {
        Reset();
        handle_ = other.handle_;
        address_ = other.address_;
        other.handle_ = nullptr;
        other.address_ = nullptr;
    }
    return *this;
}

bool OwnedGlobalBlock::Allocate(UINT flags, std::size_t bytes) {
    // The new block is obtained before Reset frees the old one, so both exist for a moment. If
    // allocation fails, the old block is still freed and the object ends up empty.
    Reset(AllocateGlobalBlock(flags, bytes));
    return handle_ != nullptr;
}

std::uint8_t* OwnedGlobalBlock::Lock() {
    // A repeated call returns the stored address without a second lock; after a failed lock the
    // next call tries again.
    if (address_ == nullptr && handle_ != nullptr) address_ = LockGlobalBlock(handle_);
    return address_;
}

void OwnedGlobalBlock::Unlock() {
    if (address_ != nullptr) UnlockGlobalBlock(handle_);
    address_ = nullptr;
}

HGLOBAL OwnedGlobalBlock::Release() {
    Unlock();
    HGLOBAL handle = handle_;
    handle_ = nullptr;
    return handle;
}

void OwnedGlobalBlock::Reset(HGLOBAL handle) {
    // Unlock needs the old handle, so it runs before that handle is freed and replaced.
    Unlock();
    FreeGlobalBlock(handle_);
    handle_ = handle;
}

}  // namespace qz
