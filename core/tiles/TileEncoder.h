// The stored form of one tile of a tiled (type 65) file, coded from the tile's part of a
// band of image lines: the tile's lines at its clipped width (the right and bottom edges
// clip it), top line first, without line headers; Group 4 tiles end with their own
// end-of-block pattern. Every tile is at least minimumTileBytes long, padded with zeros
// behind its data, which no reader takes for pixels: a reader of the format may take a
// tile that stores fewer bytes for a blank one (the filter module's tiled branch does, and
// a solid black Group 4 tile codes to less). JPEG tiles (30 and 31) are the exception to
// the clipped size: they are coded at the full tile size (see JpegTileEncoder.h).
#ifndef QZ_TILES_TILE_ENCODER_H
#define QZ_TILES_TILE_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "core/platform/Memory.h"

namespace qz {

constexpr std::size_t minimumTileBytes = 67;

struct TileShape {
    std::uint16_t tileDataTypeCode = 0;  // 2 to 6, 9, 10, 24, 27 to 29, 30 or 31
    std::uint32_t x0 = 0;                // first image column of the tile
    std::uint32_t width = 0;             // clipped width and height
    std::uint32_t height = 0;
    // JPEG tiles: the tile size they are coded at, and the quality that chooses the tables.
    std::uint32_t codedSize = 0;
    std::uint16_t jpegQuality = 0;
    // The writer's working memory, which the coder's own lists and a JPEG tile's stream
    // come from (null: the system's heap).
    WorkingMemoryBudget* budget = nullptr;
};

// Codes the tile whose first line lies at `lines` (image lines in the LineDecoder.h layout,
// `stride` bytes apart) into `out`, which it replaces. `scratch` is working space kept
// between calls; both grow from their own allocators. Throws std::bad_alloc when memory is
// short.
void EncodeTile(const TileShape& shape, const std::uint8_t* lines, std::size_t stride,
                WorkBytes& out, WorkBytes& scratch);

// Copies `width` bits from bit `firstBit` of `from` (bit 0 the most significant of byte 0)
// to the start of `to`, (width + 7) / 8 bytes; the bits past `width` are 0.
void CopyBits(const std::uint8_t* from, std::uint64_t firstBit, std::uint32_t width,
              std::uint8_t* to);

}  // namespace qz

#endif
