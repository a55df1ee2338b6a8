// Movable global memory blocks for systems other than Windows: the library that stands in
// for the system's GlobalAlloc family there. The module allocates its images here and hosts
// lock, size and free them here, so both link this one library.
//
// A handle is the address of a small control record, never the address of the data, so a
// host that uses a handle as a pointer fails at once instead of reading header bytes by
// luck. As on Windows, a movable block of 0 bytes exists but cannot be locked, and a
// block cannot be resized while it is locked.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzrdINGR/qzGlobalMemory.h"

struct QzGlobalBlock {
    std::uint64_t magic;
    std::size_t size;
    unsigned lockCount;
    unsigned char* data;  // null for a block of 0 bytes
};

namespace {

constexpr std::uint64_t liveMagic = 0x4b4c424c424f4c47ULL;  // "GLOBLBLK"
constexpr UINT knownFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

bool IsLiveBlock(const QzGlobalBlock* block) {
    return block != nullptr && block->magic == liveMagic;
}

// Large images are written once from end to end right after they are allocated. Asking for
// transparent huge pages over such a block saves the kernel hundreds of small page faults
// per megabyte; it is a hint only, and where it is refused the block works the same.
constexpr std::size_t hugePageSize = std::size_t{2} << 20;
constexpr std::size_t hugePageHintFrom = 4 * hugePageSize;

void AdviseHugePages(unsigned char* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (bytes < hugePageHintFrom) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + hugePageSize - 1) & ~(std::uintptr_t{hugePageSize} - 1);
    const std::uintptr_t end = (start + bytes) & ~(std::uintptr_t{hugePageSize} - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

unsigned char* AllocateData(std::size_t bytes, bool zeroInit) {
    if (bytes == 0) return nullptr;
    auto* data = static_cast<unsigned char*>(zeroInit ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (data != nullptr) AdviseHugePages(data, bytes);
    return data;
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if ((flags & ~knownFlags) != 0) return nullptr;
    auto* block = new (std::nothrow) QzGlobalBlock{liveMagic, bytes, 0, nullptr};
    if (block == nullptr) return nullptr;
    if (bytes != 0) {
        block->data = AllocateData(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (block->data == nullptr) {
            delete block;
            return nullptr;
        }
    }
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    if (!IsLiveBlock(block) || (flags & ~knownFlags) != 0) return nullptr;
    if (block->lockCount != 0) return nullptr;
    if (bytes == block->size) return block;
    unsigned char* data = nullptr;
    if (bytes == 0) {
        std::free(block->data);
    } else if (block->data == nullptr) {
        data = AllocateData(bytes, false);
        if (data == nullptr) return nullptr;
    } else {
        // realloc keeps the first bytes and, for a large block, can move its pages instead
        // of copying them, so a resize never holds the old and the new block at once. On
        // failure the old data is untouched and the block stays as it was.
        data = static_cast<unsigned char*>(std::realloc(block->data, bytes));
        if (data == nullptr) return nullptr;
        if (bytes > block->size) AdviseHugePages(data, bytes);
    }
    const std::size_t kept = bytes < block->size ? bytes : block->size;
    if ((flags & GMEM_ZEROINIT) != 0 && bytes > kept) std::memset(data + kept, 0, bytes - kept);
    block->data = data;
    block->size = bytes;
    return block;
}

LPVOID GlobalLock(HGLOBAL block) {
    if (!IsLiveBlock(block) || block->data == nullptr) return nullptr;
    ++block->lockCount;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL block) {
    if (!IsLiveBlock(block) || block->lockCount == 0) return 0;
    --block->lockCount;
    return block->lockCount != 0 ? 1 : 0;
}

SIZE_T GlobalSize(HGLOBAL block) {
    return IsLiveBlock(block) ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!IsLiveBlock(block)) return block;
    block->magic = 0;
    std::free(block->data);
    delete block;
    return nullptr;
}

}  // extern "C"
