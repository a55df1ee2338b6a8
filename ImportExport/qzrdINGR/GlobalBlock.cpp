/*
 * Forwards the global block operations to the GlobalAlloc family through one shared, stateless
 * object, and implements the owner that keeps a handle and its locked address together. The owner
 * frees its block in Reset, which allocation, move assignment and destruction go through, while
 * Release hands the handle out unfreed.
 */
#include "GlobalBlock.h"

#include <cstddef>
#include <cstdint>

namespace qz {

namespace {

class SystemBlocks final : public GlobalBlocks {
public:
    HGLOBAL Allocate(UINT flags, std::size_t bytes) override { return GlobalAlloc(flags, bytes); }
    HGLOBAL Resize(HGLOBAL block, std::size_t bytes, UINT flags) override {
        return GlobalReAlloc(block, bytes, flags);
    }
    std::uint8_t* Lock(HGLOBAL block) override {
        return static_cast<std::uint8_t*>(GlobalLock(block));
    }
    void Unlock(HGLOBAL block) override { GlobalUnlock(block); }
    void Free(HGLOBAL block) override {
        if (block != nullptr) GlobalFree(block);
    }
    std::size_t Size(HGLOBAL block) override { return GlobalSize(block); }
};

}  // namespace

GlobalBlocks& SystemGlobalBlocks() {
    // Built on the first call, so owners constructed during static initialisation elsewhere can
    // already point to it.
    static SystemBlocks system;
    return system;
}

HGLOBAL AllocateGlobalBlock(UINT flags, std::size_t bytes) {
    return SystemGlobalBlocks().Allocate(flags, bytes);
}

HGLOBAL ResizeGlobalBlock(HGLOBAL block, std::size_t bytes, UINT flags) {
    return SystemGlobalBlocks().Resize(block, bytes, flags);
}

std::uint8_t* LockGlobalBlock(HGLOBAL block) {
    return SystemGlobalBlocks().Lock(block);
}

void UnlockGlobalBlock(HGLOBAL block) {
    SystemGlobalBlocks().Unlock(block);
}

void FreeGlobalBlock(HGLOBAL block) {
    SystemGlobalBlocks().Free(block);
}

std::size_t GlobalBlockSize(HGLOBAL block) {
    return SystemGlobalBlocks().Size(block);
}

OwnedGlobalBlock& OwnedGlobalBlock::operator=(OwnedGlobalBlock&& other) noexcept {
    if (this != &other) {
        // Must come before blocks_ changes: the old block goes back to the source it came from.
        Reset();
        blocks_ = other.blocks_;
        handle_ = other.handle_;
        address_ = other.address_;
        other.handle_ = nullptr;
        other.address_ = nullptr;
    }
    return *this;
}

bool OwnedGlobalBlock::Allocate(UINT flags, std::size_t bytes) {
    // The new block is obtained before the old one is freed, so both exist briefly; on failure the
    // owner ends up empty.
    Reset(blocks_->Allocate(flags, bytes));
    return handle_ != nullptr;
}

std::uint8_t* OwnedGlobalBlock::Lock() {
    // A repeated call returns the stored address without locking again, so one Unlock balances it.
    if (address_ == nullptr && handle_ != nullptr) address_ = blocks_->Lock(handle_);
    return address_;
}

void OwnedGlobalBlock::Unlock() {
    if (address_ != nullptr) blocks_->Unlock(handle_);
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
    if (handle_ != nullptr) blocks_->Free(handle_);
    handle_ = handle;
}

}  // namespace qz
