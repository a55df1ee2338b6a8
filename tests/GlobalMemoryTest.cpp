// The global memory functions that images travel in: the guarantees the module and its
// hosts rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "qzrdINGR/qzGlobalMemory.h"

namespace {

// A movable block's handle is not a pointer to its bytes, so code must go through GlobalLock to
// reach them. GlobalFree reports success by returning null.
TEST(GlobalMemory, ZeroInitialisedBlockIsNotItsOwnAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(static_cast<void*>(bytes), static_cast<void*>(block));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(GlobalSize(block), 1000u);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// Each lock needs its own unlock. GlobalUnlock returns nonzero while locks remain and 0 once none
// do; one unlock too many leaves the count at zero.
TEST(GlobalMemory, LocksAreCounted) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    EXPECT_EQ(first, second);
    EXPECT_NE(GlobalUnlock(block), 0) << "still locked once";
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalUnlock(block), 0) << "unlocking an unlocked block";
    GlobalFree(block);
}

// The block is unlocked before each resize, because a locked one is refused. Afterwards only the
// returned handle is used, and the bytes are locked anew since they may have moved.
TEST(GlobalMemory, ResizeKeepsTheFirstBytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), "ABCDEFGH", 8);
    GlobalUnlock(block);

    HGLOBAL grown = GlobalReAlloc(block, 4096, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 4096u);
    EXPECT_EQ(std::memcmp(GlobalLock(grown), "ABCDEFGH", 8), 0);
    GlobalUnlock(grown);

    HGLOBAL shrunk = GlobalReAlloc(grown, 3, GMEM_MOVEABLE);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(GlobalSize(shrunk), 3u);
    EXPECT_EQ(std::memcmp(GlobalLock(shrunk), "ABC", 3), 0);
    GlobalUnlock(shrunk);
    GlobalFree(shrunk);
}

// A refused resize returns null but keeps the old handle valid, so the caller still has to unlock
// and free it.
TEST(GlobalMemory, LockedBlockIsNotResized) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(block), 8u) << "the failed resize leaves the block as it was";
    GlobalUnlock(block);
    GlobalFree(block);
}

// A null from GlobalLock therefore does not prove a bad handle: an empty block has a valid one,
// which must still be freed.
TEST(GlobalMemory, EmptyMovableBlockExistsButCannotBeLocked) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FailuresAreNullNotCrashes) {
    // At SIZE_MAX, adding even one byte of bookkeeping would wrap round to a small size, so the
    // request must fail before such a sum is used.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_EQ(GlobalReAlloc(block, SIZE_MAX, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(block), 8u);
    GlobalFree(block);
}

}  // namespace
