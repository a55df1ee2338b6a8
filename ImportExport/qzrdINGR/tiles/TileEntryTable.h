// The entry table of a tiled (type 65) file, as far as the file holds it: one 12-byte
// record per tile, row by row, right behind the fixed part of the tile directory.
//
// The table is read in growing chunks rather than allocated at the size the header asks
// for, so a damaged header that names millions of tiles in a short file costs memory in
// proportion to the bytes the file really holds, not to the grid it claims.
#ifndef QZ_TILES_TILE_ENTRY_TABLE_H
#define QZ_TILES_TILE_ENTRY_TABLE_H

#include <cstddef>
#include <cstdint>

#include "core/format/IngrTileDirectory.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

class TileEntryTable {
public:
    TileEntryTable() = default;
    TileEntryTable(const TileEntryTable&) = delete;
    TileEntryTable& operator=(const TileEntryTable&) = delete;
    ~TileEntryTable();

    // Reads up to `entryCount` records from the file's current position. Only whole records
    // that the file supplied count; the table ends where the data ends. False when its
    // memory cannot be obtained (or `entryCount` records would not fit in memory at all).
    bool Read(ByteStream& file, std::uint64_t entryCount, WorkingMemoryBudget* budget = nullptr);

    // The records the file supplied: entries 0 to SuppliedEntries() - 1.
    std::uint64_t SuppliedEntries() const { return bytesRead_ / tileEntrySize; }
    // Entry `index`, which must be below SuppliedEntries().
    IngrTileEntry Entry(std::uint64_t index) const;

private:
    bool Grow(std::size_t capacity, WorkingMemoryBudget* budget);

    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t bytesRead_ = 0;
};

}  // namespace qz

#endif
