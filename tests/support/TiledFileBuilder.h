// Builds tiled (type 65) files in memory for tests: the header, the tile directory with one
// entry per tile, and the tiles' data in any order behind it.
#ifndef QZ_TESTS_TILED_FILE_BUILDER_H
#define QZ_TESTS_TILED_FILE_BUILDER_H

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "IngrFileBuilder.h"

namespace qztest {

struct TileContent {
    Bytes data;                               // the tile's stored bytes
    std::optional<std::uint32_t> usedBytes;   // the entry's usedBytes; data.size() unless set
    std::optional<std::uint32_t> tileOffset;  // the entry's tileOffset; where data lands unless set
};

struct TiledFileBuilder {
    IngrFileBuilder header;  // dataTypeCode 65; its data is replaced by the directory and tiles
    std::uint16_t tileDataTypeCode = 2;
    std::uint32_t tileSize = 0;
    std::uint16_t directoryId = 1;
    std::uint16_t directorySubId = 7;
    std::vector<TileContent> tiles;      // entry order: row by row, left to right
    std::vector<std::size_t> fileOrder;  // order of the tiles' data in the file; empty: entry order

    TiledFileBuilder(std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize,
                     std::uint16_t tileDataTypeCode);
    std::uint32_t TilesAcross() const;
    std::uint32_t TilesDown() const;
    // Header length: the offset of the directory, from which tile offsets count.
    std::size_t DirectoryOffset() const { return header.HeaderLength(); }
    // Where in the file Build puts the data of tile `index`.
    std::size_t TileDataPosition(std::size_t index) const;
    Bytes Build() const;
};

// The stored form of an uncompressed tile of an 8-bit picture: `storedLines` lines of
// min(T, W - x0) bytes each, top line first; lines below the picture hold `outside`.
Bytes RawTile(const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& picture,
              std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize, std::uint32_t row,
              std::uint32_t column, std::uint32_t storedLines, std::uint8_t outside = 0xEE);

// An uncompressed tiled file of the whole picture: every tile stored with all its T lines
// (those below the picture holding 0xEE), in entry order.
TiledFileBuilder RawTiledPicture(
    const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& picture, std::uint32_t width,
    std::uint32_t lines, std::uint32_t tileSize);

}  // namespace qztest

#endif
