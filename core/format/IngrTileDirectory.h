// The tile directory of a tiled (type 65) file: a 128-byte fixed part at the data offset,
// followed by one 12-byte entry per tile, row by row. Tile data offsets count from the
// start of the directory.
#ifndef QZ_INGR_INGR_TILE_DIRECTORY_H
#define QZ_INGR_INGR_TILE_DIRECTORY_H

#include <cstddef>
#include <cstdint>

namespace qz {

constexpr std::size_t tileDirectorySize = 128;
constexpr std::size_t tileEntrySize = 12;
constexpr std::uint16_t tileDirectoryIdExpected = 1;
constexpr std::uint16_t tileDirectorySubIdExpected = 7;

// Byte offsets of the fields of the fixed part, and of an entry.
namespace tileDirectoryField {
constexpr std::size_t directoryId = 0;        // u16
constexpr std::size_t directorySubId = 2;     // u16
constexpr std::size_t wordsToFollow = 4;      // u32
constexpr std::size_t tileDataTypeCode = 18;  // u16
constexpr std::size_t tileSize = 120;         // u32
}  // namespace tileDirectoryField
namespace tileEntryField {
constexpr std::size_t tileOffset = 0;      // u32
constexpr std::size_t allocatedBytes = 4;  // u32
constexpr std::size_t usedBytes = 8;       // u32
}  // namespace tileEntryField

struct IngrTileDirectory {
    std::uint16_t directoryId = 0;
    std::uint16_t directorySubId = 0;
    std::uint32_t wordsToFollow = 0;     // the directory is 8 + 2 * wordsToFollow bytes long
    std::uint16_t tileDataTypeCode = 0;  // 24: Group 4 tiles; 2: uncompressed 8-bit tiles
    std::uint32_t tileSize = 0;          // width and height of every tile, in pixels
};

struct IngrTileEntry {
    std::uint32_t tileOffset = 0;  // from the start of the tile directory
    std::uint32_t usedBytes = 0;   // stored bytes of the tile
};

IngrTileDirectory ParseTileDirectory(const std::uint8_t (&directory)[tileDirectorySize]);
IngrTileEntry ParseTileEntry(const std::uint8_t* entry);

}  // namespace qz

#endif
