// What a writer holds: where its bytes go, the picture's shape as the file stores it, the
// coded bytes not yet handed on, and the state of the rows or tiles written so far. A tiled
// writer keeps one row of tiles of image lines (the band) and the records of every tile,
// which go into the tile directory at the end. The writer, its target, its buffers of lines
// and its coded bytes all come from the allocator of its working memory (the caller's, or
// the system's heap).
#ifndef INGR_LIBRARY_WRITER_HANDLE_H
#define INGR_LIBRARY_WRITER_HANDLE_H

#include <cstdint>
#include <memory>

#include "CountedAllocation.h"
#include "WriteTarget.h"
#include "core/codings/g4/G4Encoder.h"
#include "core/format/DataTypes.h"
#include "core/format/HeaderWriter.h"
#include "core/platform/Memory.h"
#include "core/platform/WorkerPool.h"

namespace qz::library {

struct WriterShape {
    std::uint16_t dataTypeCode = 0;
    const DataTypeTraits* traits = nullptr;  // of the samples: the tiles' type when tiled
    bool tiled = false;
    bool lineHeaders = false;
    std::uint32_t width = 0, height = 0;
    std::uint32_t tileSize = 0, tilesAcross = 0, tilesDown = 0;
    std::uint16_t jpegQuality = 0;  // JPEG tiles: 1 to 100; 0 for the other types
    bool bilevel = false;
    std::size_t callerRowBytes = 0;  // a row as the caller gives it without flags
    std::size_t lineBytes = 0;       // a line as the coders take it (bilevel packed)
};

}  // namespace qz::library

struct ingr_writer {
    explicit ingr_writer(const qz::MemoryAllocator& allocator)
        : workingMemory(UINT64_MAX, allocator),
          pending(Memory<std::uint8_t>()),
          line(Memory<std::uint8_t>()),
          band(Memory<std::uint8_t>()),
          records(Memory<qz::TileRecord>()),
          tileGiven(Memory<std::uint8_t>()),
          tileCodes(Memory<qz::WorkBytes>()),
          scratch(Memory<qz::WorkBytes>()) {}

    // The allocator of the writer's working memory, for its containers.
    template <class T>
    qz::WorkAllocator<T> Memory() {
        return qz::WorkAllocator<T>(&workingMemory);
    }
    // An empty vector of bytes from the writer's working memory.
    qz::WorkBytes NoBytes() { return qz::WorkBytes(Memory<std::uint8_t>()); }

    // Charged with every buffer of the writer's; no limit but the allocator's.
    qz::WorkingMemoryBudget workingMemory;
    qz::library::CountedPtr<qz::library::WriteTarget> target;
    qz::library::WriterShape shape;
    std::uint64_t dataOffset = 0;  // header bytes: the data or the tile directory starts here
    std::uint64_t written = 0;     // bytes handed to the target so far, from the start
    bool failed = false;           // a failure that leaves the file unusable
    qz::WorkBytes pending;         // coded bytes not yet handed to the target
    qz::WorkBytes line;            // one line in the coders' layout
    std::uint32_t rowsWritten = 0;
    qz::library::CountedPtr<qz::G4Encoder> group4;  // untiled type 24

    // Tiled files.
    bool gotRows = false, gotTiles = false;
    qz::WorkBytes band;  // one row of tiles of image lines
    qz::WorkVector<qz::TileRecord> records;
    qz::WorkBytes tileGiven;                  // per tile: 1 once written
    qz::WorkVector<qz::WorkBytes> tileCodes;  // of one row of tiles
    qz::WorkVector<qz::WorkBytes> scratch;    // per worker
    qz::WorkerPool pool;
};

#endif
