// Placing one uncompressed tile of a tiled (type 65) file: one byte per pixel, the tile's
// top line first, each line as many bytes as the tile is wide, with nothing between lines.
#ifndef QZ_TILES_COPY_RAW_TILE_H
#define QZ_TILES_COPY_RAW_TILE_H

#include <cstdint>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

// Reads the tile's `usedBytes` stored bytes from `file`, standing at its first byte, and
// copies tile line r to image line y0 + r = tileRow * tileSize + r, column x0 = tileColumn *
// tileSize, of the 8-bit bottom-up bitmap at `pixelRows`, for every r below `tileHeight`
// whose image line is below `imageHeight`. The caller makes sure that x0 + tileWidth fits
// in a row. Bytes the file does not supply are not placed: their pixels keep what they held.
// False when the working buffer cannot be obtained (nothing is then placed).
bool CopyRawTile(ByteStream& file, std::uint32_t tileColumn, std::uint32_t tileRow,
                 std::uint32_t tileWidth, std::uint32_t tileHeight, std::uint32_t tileSize,
                 std::uint32_t usedBytes, std::uint32_t imageHeight, std::uint8_t* pixelRows,
                 std::uint32_t rowStride, WorkingMemoryBudget* budget = nullptr);

}  // namespace qz

#endif
