#include "GlobalBlock.h"

#include <cstddef>
#include <cstdint>

#include "core/platform/TestHooks.h"

namespace qz {

#ifdef QZ_TEST_HOOKS
#define QZ_ALLOCATION_STEP_FAILS() (testhooks::AllocationStepFails())
#define QZ_COUNT_GLOBAL_BLOCK(delta) testhooks::CountGlobalBlock(delta)
#else
#define QZ_ALLOCATION_STEP_FAILS() false
#define QZ_COUNT_GLOBAL_BLOCK(delta) static_cast<void>(0)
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
    if (block == nullptr) return;
    QZ_COUNT_GLOBAL_BLOCK(-1);
    GlobalFree(block);
}

std::size_t GlobalBlockSize(HGLOBAL block) {
    return GlobalSize(block);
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
    Reset(AllocateGlobalBlock(flags, bytes));
    return handle_ != nullptr;
}

std::uint8_t* OwnedGlobalBlock::Lock() {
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
    Unlock();
    FreeGlobalBlock(handle_);
    handle_ = handle;
}

}  // namespace qz
