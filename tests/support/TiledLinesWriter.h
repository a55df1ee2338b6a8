// Tiled (type 65) files of a picture of any data type for tests: the picture cut into
// T x T tiles, those at the right and bottom edges clipped to the picture, each coded on
// its own by EncodeLines (without line headers) at its clipped size.
#ifndef QZ_TESTS_TILED_LINES_WRITER_H
#define QZ_TESTS_TILED_LINES_WRITER_H

#include <cstdint>

#include "LineEncoders.h"
#include "TiledFileBuilder.h"

namespace qztest {

// The part of `picture` that the tile in tile column `column` and tile row `row` covers:
// min(T, W - x0) pixels wide and min(T, H - y0) lines high, in the layout of its lines.
SamplePicture TilePicture(const SamplePicture& picture, std::uint32_t tileSize,
                          std::uint32_t column, std::uint32_t row);

// A builder of the tiled file of `picture`, its tiles in entry order; tests may change an
// entry or the tiles' order before building.
TiledFileBuilder TiledPicture(const SamplePicture& picture, std::uint32_t tileSize);

}  // namespace qztest

#endif
