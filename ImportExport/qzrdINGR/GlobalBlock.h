// The movable global blocks that the module hands its images back in. A read obtains them
// from a GlobalBlocks, its seam: the exports pass the system's (the GlobalAlloc family; on
// systems other than Windows, libqzGlobalMemory, which the module and its hosts share), and
// the unit tests one that counts and fails them around the system's. Only the module
// allocates global blocks: the shared format and decoder code writes into memory its
// caller owns and never links the global memory library.
#ifndef QZ_GLOBAL_BLOCK_H
#define QZ_GLOBAL_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "qzrdINGR/qzGlobalMemory.h"

namespace qz {

// Where the global blocks of a read come from; the functions of the GlobalAlloc family.
// A tiled read's worker threads never call it: only the reading thread does.
class GlobalBlocks {
public:
    virtual HGLOBAL Allocate(UINT flags, std::size_t bytes) = 0;
    // May move the block; on success the returned handle replaces `block`, on failure
    // `block` is still valid and the result is null.
    virtual HGLOBAL Resize(HGLOBAL block, std::size_t bytes, UINT flags) = 0;
    virtual std::uint8_t* Lock(HGLOBAL block) = 0;
    virtual void Unlock(HGLOBAL block) = 0;
    virtual void Free(HGLOBAL block) = 0;
    virtual std::size_t Size(HGLOBAL block) = 0;

protected:
    ~GlobalBlocks() = default;
};

// The system's global memory.
GlobalBlocks& SystemGlobalBlocks();

// The system's functions, for code outside a read (hosts' helpers, tests).
HGLOBAL AllocateGlobalBlock(UINT flags, std::size_t bytes);
HGLOBAL ResizeGlobalBlock(HGLOBAL block, std::size_t bytes, UINT flags);
std::uint8_t* LockGlobalBlock(HGLOBAL block);
void UnlockGlobalBlock(HGLOBAL block);
void FreeGlobalBlock(HGLOBAL block);
std::size_t GlobalBlockSize(HGLOBAL block);

// Owns one global block of `blocks` and at most one lock on it; frees the block unless it is
// released.
class OwnedGlobalBlock {
public:
    OwnedGlobalBlock() = default;
    explicit OwnedGlobalBlock(GlobalBlocks& blocks) : blocks_(&blocks) {}
    OwnedGlobalBlock(GlobalBlocks& blocks, HGLOBAL handle) : blocks_(&blocks), handle_(handle) {}
    explicit OwnedGlobalBlock(HGLOBAL handle) : handle_(handle) {}
    OwnedGlobalBlock(const OwnedGlobalBlock&) = delete;
    OwnedGlobalBlock& operator=(const OwnedGlobalBlock&) = delete;
    OwnedGlobalBlock(OwnedGlobalBlock&& other) noexcept
        : blocks_(other.blocks_), handle_(other.handle_), address_(other.address_) {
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
    GlobalBlocks& Blocks() const { return *blocks_; }
    // Gives up ownership: the block is unlocked and the caller takes the handle.
    HGLOBAL Release();
    // Frees the block (unlocking it first) and takes `handle`, of the same blocks, in its
    // place.
    void Reset(HGLOBAL handle = nullptr);

private:
    GlobalBlocks* blocks_ = &SystemGlobalBlocks();
    HGLOBAL handle_ = nullptr;
    std::uint8_t* address_ = nullptr;
};

}  // namespace qz

#endif
