// Decoding of one CCITT Group 4 tile of a tiled (type 65) file into its place in a 1-bit
// bottom-up bitmap that the caller owns.
#ifndef QZ_G4_DECODE_G4_TILE_H
#define QZ_G4_DECODE_G4_TILE_H

#include <cstddef>
#include <cstdint>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

// Decodes up to `tileHeight` coded lines of `tileWidth` pixels from `file`, standing at the
// tile's coded data, and stores each line r whose image line tileRow * tileSize + r lies
// inside the image in its bottom-up row of `pixelRows`, at column tileColumn * tileSize.
// False when the decoder's working memory cannot be obtained (nothing is then placed); it
// is charged to `budget` when there is one.
bool DecodeG4Tile(ByteStream& file, std::int32_t tileColumn, std::int32_t tileRow,
                  std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t tileSize,
                  std::int32_t imageWidth, std::int32_t imageHeight, std::uint8_t* pixelRows,
                  std::int32_t rowStride, WorkingMemoryBudget* budget = nullptr);

// The bytes that the decode of a tile storing `usedBytes` takes from the file when the
// tile's codes end where it says: its fills of the decoder's input buffer, rounded up.
std::size_t G4TileReadAhead(std::uint32_t usedBytes);

}  // namespace qz

#endif
