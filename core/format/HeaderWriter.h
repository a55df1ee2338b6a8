// Header blocks and tile directories as real files have them, the reverse of RasterInfo:
// block 1 with the header type 0x0908, the words to follow, the data type, the matrix, the
// size, the device resolution, the orientation, the scannable flag, minimum and maximum and
// version 3; block 2 with the colour table's type and entries; the colour table behind it
// (Environ-V: a slot word, then red, green and blue words with the intensity in the high
// byte); for JPEG tiles the JPEG application packet behind the table, which block 2 points
// to: u16 application type 2, u16 sub type 12, u32 bytes remaining (32), u16 packet
// version 0, u16 quality, zeros. The header is as many 512-byte blocks as the table and the
// packet need, at least two.
#ifndef QZ_INGR_HEADER_WRITER_H
#define QZ_INGR_HEADER_WRITER_H

#include <cstdint>

#include "core/format/DataTypes.h"
#include "core/format/RasterInfo.h"
#include "core/platform/Memory.h"

namespace qz {

constexpr std::uint8_t writtenFileVersion = 3;

struct HeaderContents {
    // The colour table's entries come from `budget`'s allocator (null: the system's heap).
    explicit HeaderContents(WorkingMemoryBudget* budget = nullptr)
        : colourTable(WorkAllocator<RgbEntry>(budget)) {}

    std::uint16_t dataTypeCode = 0;                // 65 for a tiled file
    const DataTypeTraits* sampleTraits = nullptr;  // of the samples (the tiles' type when tiled)
    std::uint32_t width = 0, height = 0;
    std::int16_t deviceResolution = 0;
    std::uint8_t orientation = 4;
    bool lineHeaders = false;
    double matrix[16] = {};
    bool minMaxSet = false;
    double minimum = 0, maximum = 0;
    WorkVector<RgbEntry> colourTable;   // written as an Environ-V table when not empty
    bool jpegPacket = false;            // JPEG tiles: the packet holding `jpegQuality`
    std::uint16_t jpegQuality = 0;
};

// Bytes of the header of `contents`: a multiple of 512, at most 0x7FFF words. 0 when the
// colour table (and the packet) do not fit (over 8000 entries or so).
std::uint64_t HeaderBytes(const HeaderContents& contents);

// The whole header into `out`, which it replaces: HeaderBytes(contents) long (which must not
// be 0). Throws std::bad_alloc when `out` cannot grow.
void BuildHeader(const HeaderContents& contents, WorkBytes& out);

// A tile entry as the writer stores it: offset from the directory's start, bytes used
// (and allocated: the same).
struct TileRecord {
    std::uint32_t tileOffset = 0;
    std::uint32_t usedBytes = 0;
};

// Bytes of the directory of `tiles` tiles: 128 + 12 per tile.
std::uint64_t TileDirectoryBytes(std::uint64_t tiles);

// The directory into `out`, which it replaces: ids 1 and 7, its words to follow, the tiles'
// type and size, the records. Throws std::bad_alloc when `out` cannot grow.
void BuildTileDirectory(std::uint16_t tileDataTypeCode, std::uint32_t tileSize,
                        const WorkVector<TileRecord>& records, WorkBytes& out);

}  // namespace qz

#endif
