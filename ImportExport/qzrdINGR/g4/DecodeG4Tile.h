// Decoding of one CCITT Group 4 tile of a tiled (type 65) file into its place in a 1-bit
// bottom-up bitmap that the caller owns: the core's Group 4 line decoder, each line placed
// at the tile's column. The tiled branch places its tiles through the core's tile reader,
// which does the same for every tile of a file.
#ifndef QZ_G4_DECODE_G4_TILE_H
#define QZ_G4_DECODE_G4_TILE_H

#include <cstdint>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

// Decodes up to `tileHeight` coded lines of `tileWidth` pixels from `file`, standing at the
// tile's coded data (read on past the tile's stored bytes until its end-of-block pattern or
// its line count), and stores each line r whose image line tileRow * tileSize + r lies
// inside the image in its bottom-up row of `pixelRows`, at column tileColumn * tileSize;
// only the tile's own pixels inside the image are written, the bits of neighbouring tiles
// in shared bytes are kept. Lines below the image are not decoded. The lines after the
// first that does not come whole keep what they held. False when the decoder's working
// memory cannot be obtained (nothing is then placed); it is charged to `budget` when there
// is one.
bool DecodeG4Tile(ByteStream& file, std::int32_t tileColumn, std::int32_t tileRow,
                  std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t tileSize,
                  std::int32_t imageWidth, std::int32_t imageHeight, std::uint8_t* pixelRows,
                  std::int32_t rowStride, WorkingMemoryBudget* budget = nullptr);

}  // namespace qz

#endif
