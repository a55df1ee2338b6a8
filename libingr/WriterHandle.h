// What a writer holds: where its bytes go, the picture's shape as the file stores it, the
// coded bytes not yet handed on, and the state of the rows or tiles written so far. A tiled
// writer keeps one row of tiles of image lines (the band) and the records of every tile,
// which go into the tile directory at the end. The writer, its target and its buffers of
// lines come from the allocator of its working memory (the caller's, or the system's heap).
#ifndef INGR_LIBRARY_WRITER_HANDLE_H
#define INGR_LIBRARY_WRITER_HANDLE_H

#include <cstdint>
#include <memory>
#include <vector>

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
    template <class T>
    using WorkVector = std::vector<T, qz::WorkAllocator<T>>;

    explicit ingr_writer(const qz::MemoryAllocator& allocator)
        : workingMemory(UINT64_MAX, allocator),
          line(qz::WorkAllocator<std::uint8_t>(&workingMemory)),
          band(qz::WorkAllocator<std::uint8_t>(&workingMemory)),
          tileGiven(qz::WorkAllocator<std::uint8_t>(&workingMemory)) {}

    // Charged with the buffers of lines; no limit but the allocator's.
    qz::WorkingMemoryBudget workingMemory;
    qz::library::CountedPtr<qz::library::WriteTarget> target;
    qz::library::WriterShape shape;
    std::uint64_t dataOffset = 0;       // header bytes: the data or the tile directory starts here
    std::uint64_t written = 0;          // bytes handed to the target so far, from the start
    bool failed = false;                // a failure that leaves the file unusable
    std::vector<std::uint8_t> pending;  // coded bytes not yet handed to the target
    WorkVector<std::uint8_t> line;      // one line in the coders' layout
    std::uint32_t rowsWritten = 0;
    qz::library::CountedPtr<qz::G4Encoder> group4;  // untiled type 24

    // Tiled files.
    bool gotRows = false, gotTiles = false;
    WorkVector<std::uint8_t> band;  // one row of tiles of image lines
    std::vector<qz::TileRecord> records;
    WorkVector<std::uint8_t> tileGiven;                // per tile: 1 once written
    std::vector<std::vector<std::uint8_t>> tileCodes;  // of one row of tiles
    std::vector<std::vector<std::uint8_t>> scratch;    // per worker
    qz::WorkerPool pool;
};

#endif
