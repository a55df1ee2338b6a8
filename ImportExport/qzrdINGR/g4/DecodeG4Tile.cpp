/*
 * Turns a tile's grid position into a pixel origin for a decoder that lives for one call, and
 * computes how much input such a decode takes.
 */
#include "DecodeG4Tile.h"

#include "G4DecoderTile.h"

namespace qz {

bool DecodeG4Tile(ByteStream& file, std::int32_t tileColumn, std::int32_t tileRow,
                  std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t tileSize,
                  std::int32_t imageWidth, std::int32_t imageHeight, std::uint8_t* pixelRows,
                  std::int32_t rowStride, WorkingMemoryBudget* budget) {
    // Widened before multiplying, since the product can exceed 32 bits.
    const std::int64_t tileX = static_cast<std::int64_t>(tileColumn) * tileSize;
    const std::int64_t tileY = static_cast<std::int64_t>(tileRow) * tileSize;
    G4DecoderTile decoder(file, pixelRows, imageWidth, imageHeight, rowStride, tileX, tileY);
    decoder.UseWorkingMemoryBudget(budget);
    return decoder.Decode(tileWidth, tileHeight);
}

std::size_t G4TileReadAhead(std::uint32_t usedBytes) {
    constexpr std::uint64_t fill = CCITTG4Dec::inputBufferSize;
    // With 1024-byte fills, 1500 used bytes give 2048 and 0 gives 0.
    return static_cast<std::size_t>((std::uint64_t{usedBytes} + fill - 1) / fill * fill);
}

}  // namespace qz
