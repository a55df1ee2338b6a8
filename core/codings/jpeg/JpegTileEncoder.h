// The coding of one JPEG tile (tile types 30 grey and 31 colour) with libjpeg: the tile's
// pixels as one baseline scan of the full tile size, with the frame and tables of
// JpegTables.h, of which the tile keeps only the entropy-coded data and the closing EOI
// marker. Colour is taken as RGB and coded as JFIF's YCbCr, Y sampled 2 x 1. A tile the
// picture clips is coded at the full size too: its last column and its last line are
// repeated to fill it, which costs fewer bits than any other filling and keeps the edge of
// the picture sharp.
#ifndef QZ_JPEG_JPEG_TILE_ENCODER_H
#define QZ_JPEG_JPEG_TILE_ENCODER_H

#include <cstddef>
#include <cstdint>

#include "core/platform/Memory.h"

namespace qz {

// Whether this build codes JPEG tiles (it has libjpeg).
bool JpegTilesCoded();

// The largest tile libjpeg codes: its own limit on a frame's width and height.
constexpr std::uint32_t largestJpegTileSize = 65500;

struct JpegTileInput {
    bool colour = false;
    std::uint32_t tileSize = 0;           // 1 to largestJpegTileSize
    std::uint16_t quality = 0;            // chooses the tables, as JpegQuantisationTable does
    const std::uint8_t* lines = nullptr;  // the tile's first pixel; 1 or 3 bytes a pixel
    std::size_t stride = 0;               // bytes from one line to the next
    std::uint32_t width = 0, height = 0;  // the part inside the picture, 1 to tileSize
    // Where the coded stream grows while libjpeg writes it: the writer's working memory
    // (null: the system's heap).
    WorkingMemoryBudget* budget = nullptr;
};

// Codes the tile into `out`, which it replaces; `scratch` is working space kept between
// calls. False when libjpeg, or the room the stream grows in, could not have the memory
// asked for (`out` then holds nothing of use). Throws std::bad_alloc when `scratch` or
// `out` cannot grow.
bool EncodeJpegTile(const JpegTileInput& input, WorkBytes& out, WorkBytes& scratch);

}  // namespace qz

#endif
