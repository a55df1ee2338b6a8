// The state of one read: the open file, the header copies and what is derived from them,
// the bitmap being built and the caller's result variables. It lives on the caller's stack
// for one call; nothing of it survives. Its memory comes from the read's seams (ReadMemory):
// the bitmap from its global blocks, every working buffer from its allocator.
#ifndef QZ_READ_CONTEXT_H
#define QZ_READ_CONTEXT_H

#include <cstdint>

#include "GlobalBlock.h"
#include "PackedDib.h"
#include "core/format/IngrHeader.h"
#include "core/format/IngrTileDirectory.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "qzrdINGR/qzrdINGR.h"

namespace qz {

struct ReadResults {
    HGLOBAL* bitmap;
    std::int32_t* xResolution;
    std::int32_t* yResolution;
    QzChar16* description;
};

// Where the memory of a read comes from: the exports pass the system's; the unit tests
// count and fail it.
struct ReadMemory {
    GlobalBlocks& blocks = SystemGlobalBlocks();
    MemoryAllocator workMemory = SystemMemory();  // also the worker threads' streams
};

struct ReadContext {
    explicit ReadContext(ByteStream& stream, ReadResults results, const ReadMemory& memory = {})
        : file(stream),
          bitmap(memory.blocks),
          workingMemory(0, memory.workMemory),
          outputs(results) {}

    ByteStream& file;
    std::uint8_t headerBlock1[headerBlockSize] = {};
    std::uint8_t headerBlock2[headerBlockSize] = {};
    std::uint8_t tileDirectory[tileDirectorySize] = {};
    IngrHeader header;
    std::uint32_t width = 0;  // pixelsPerLine
    std::uint32_t lines = 0;  // numberOfLines
    std::int32_t dataOffset = 0;
    std::int32_t resolution = 0;
    OwnedGlobalBlock bitmap;  // the image while it is built; unlocked when a branch succeeds
    // Every working buffer of the read; a branch sets its limit from the bitmap's layout
    // (LimitWorkingMemory) before it obtains any.
    WorkingMemoryBudget workingMemory;

    // The working memory a read of a bitmap of `imageBytes` pixel bytes from this file may
    // take (ReadWorkingMemoryLimit).
    void LimitWorkingMemory(std::uint32_t imageBytes) {
        workingMemory.SetLimit(ReadWorkingMemoryLimit(imageBytes, file.Size()));
    }
    ReadResults outputs;
};

// The read of an open stream standing at its start: header, dispatch, decode, and on
// success the four results. The stream stays open; its owner closes it.
QzStatus ReadIngrImage(ByteStream& file, ReadResults results, const ReadMemory& memory = {});
// qzReadImageW with the memory of `memory`: opens the file (E_FAIL when it cannot), reads it
// and closes it. Its streams for worker threads come from memory.workMemory.
QzStatus ReadIngrFile(const QzChar16* path, ReadResults results, const ReadMemory& memory = {});

}  // namespace qz

#endif
