// Builds small Intergraph raster files in memory for tests: header block 1 with the fields
// the module reads, header block 2, optional padding blocks, and raw data behind them.
#ifndef QZ_TESTS_INGR_FILE_BUILDER_H
#define QZ_TESTS_INGR_FILE_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qztest {

using Bytes = std::vector<std::uint8_t>;

struct IngrFileBuilder {
    std::uint16_t headerType = 0x0908;
    std::int16_t wordsToFollow = 0x01FE;  // two header blocks; data at 1024
    std::uint16_t dataTypeCode = 2;
    std::uint32_t pixelsPerLine = 0;
    std::uint32_t numberOfLines = 0;
    std::int16_t deviceResolution = 0;
    std::uint8_t scanlineOrientation = 0;
    std::uint16_t colorTableType = 0;
    Bytes data;  // placed at the data offset

    // The header (its length follows wordsToFollow when the low byte is 0xFE, otherwise
    // two blocks) followed by `data`.
    Bytes Build() const;
    // The length of the header that Build writes.
    std::size_t HeaderLength() const;
};

// Appends little-endian values.
void PutLE16(Bytes& bytes, std::uint16_t value);
void PutLE32(Bytes& bytes, std::uint32_t value);
void PutLE16At(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutLE32At(Bytes& bytes, std::size_t offset, std::uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

// Tile directory of a tiled file: 128 bytes, then one 12-byte entry per tile.
struct TileEntryValues {
    std::uint32_t tileOffset;  // from the start of the directory
    std::uint32_t usedBytes;
};
Bytes BuildTileDirectory(std::uint16_t tileDataTypeCode, std::uint32_t tileSize,
                         const std::vector<TileEntryValues>& entries, std::uint16_t directoryId = 1,
                         std::uint16_t directorySubId = 7);
// The entries of tiles of the stored sizes given, stored one after another right behind the
// directory in entry order: for writers that stream the tiles behind it.
std::vector<TileEntryValues> ConsecutiveTileEntries(const std::vector<std::uint32_t>& storedSizes);

}  // namespace qztest

#endif
