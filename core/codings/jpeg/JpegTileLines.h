// The lines of one JPEG tile (tile types 30 grey and 31 colour), decoded with libjpeg. A
// tile is coded at the full tile size, edge tiles included; the decoder delivers the part
// inside the picture: `shape.width` pixels of each of the first `shape.lines` lines. Colour
// comes out RGB, grey as grey.
//
// A tile libjpeg cannot decode, or decodes only with a warning (a bad Huffman code, data
// that ends early, a marker inside the data), is damaged from the eight-line band of blocks
// where that showed: that band and every line below it read white. libjpeg's working memory
// grows with the tile's width; what a tile may take is charged to the read's budget for as
// long as the decoder lives.
#ifndef QZ_JPEG_JPEG_TILE_LINES_H
#define QZ_JPEG_JPEG_TILE_LINES_H

#include <cstdint>
#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

// Null when this build has no JPEG decoder, or `shape` is not a JPEG tile (no coded size,
// or one smaller than the part delivered).
std::unique_ptr<LineDecoder> MakeJpegTileLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                     ByteStream& file, WorkingMemoryBudget* budget);

// What libjpeg may take to decode one tile `tileSize` pixels square with `components`
// components, beside the decoder's own buffers: the budget's charge per tile.
std::uint64_t JpegTileWorkingMemory(std::uint32_t tileSize, std::uint32_t components);

}  // namespace qz

#endif
