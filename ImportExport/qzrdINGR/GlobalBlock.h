// The movable global blocks that the module hands its images back in. Going through these
// functions lets the test build count and fail every allocation and lock; in the module
// itself they are thin calls to the system's GlobalAlloc family (on systems other than
// Windows, to libqzGlobalMemory, which the module and its hosts share). Only the module
// allocates global blocks: the shared format and decoder code writes into memory its
// caller owns and never links the global memory library.
#ifndef QZ_GLOBAL_BLOCK_H
#define QZ_GLOBAL_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "qzrdINGR/qzGlobalMemory.h"

namespace qz {

HGLOBAL AllocateGlobalBlock(UINT flags, std::size_t bytes);
// May move the block; on success the returned handle replaces `block`, on failure `block`
// is still valid and the result is null.
HGLOBAL ResizeGlobalBlock(HGLOBAL block, std::size_t bytes, UINT flags);
std::uint8_t* LockGlobalBlock(HGLOBAL block);
void UnlockGlobalBlock(HGLOBAL block);
void FreeGlobalBlock(HGLOBAL block);
std::size_t GlobalBlockSize(HGLOBAL block);

// Owns one global block and at most one lock on it; frees the block unless it is released.
class OwnedGlobalBlock {
public:
    OwnedGlobalBlock() = default;
    explicit OwnedGlobalBlock(HGLOBAL handle) : handle_(handle) {}
    OwnedGlobalBlock(const OwnedGlobalBlock&) = delete;
    OwnedGlobalBlock& operator=(const OwnedGlobalBlock&) = delete;
    OwnedGlobalBlock(OwnedGlobalBlock&& other) noexcept
        : handle_(other.handle_), address_(other.address_) {
        other.handle_ = nullptr;
        other.address_ = nullptr;
    }
    OwnedGlobalBlock& operator=(OwnedGlobalBlock&& other) noexcept;
    ~OwnedGlobalBlock() { Reset(); }

    bool Allocate(UINT flags, std::size_t bytes);
    // Locks the block once; null when it cannot be locked.
    std::uint8_t* Lock();
    void Unlock();
    std::uint8_t* Address() const { return address_; }
    HGLOBAL Get() const { return handle_; }
    // Gives up ownership: the block is unlocked and the caller takes the handle.
    HGLOBAL Release();
    // Frees the block (unlocking it first) and takes `handle` in its place.
    void Reset(HGLOBAL handle = nullptr);

private:
    HGLOBAL handle_ = nullptr;
    std::uint8_t* address_ = nullptr;
};

}  // namespace qz

#endif
