/*
 * Cuts a picture into square tiles and files each tile's encoded lines in a tiled-file builder.
 * TiledPicture walks the grid row by row, has TilePicture copy out the clipped part under each
 * tile, and hands that part to EncodeLines. Whole-byte pixels are copied a line at a time, one-bit
 * pixels are moved singly.
 */
#include "TiledLinesWriter.h"

#include <algorithm>

#include "core/codings/LineDecoder.h"

namespace qztest {

namespace {

std::size_t LineBytesOf(std::uint16_t dataTypeCode, std::uint32_t width) {
    return qz::LineBytes(qz::LineShape{dataTypeCode, width, 1, false});
}

bool IsBilevel(std::uint16_t dataTypeCode) {
    return dataTypeCode == 9 || dataTypeCode == 24;
}

}  // namespace

SamplePicture TilePicture(const SamplePicture& picture, std::uint32_t tileSize,
                          std::uint32_t column, std::uint32_t row) {
    // The tile must start inside the picture, because the unsigned subtractions below would wrap
    // otherwise. With width 10 and tileSize 4, column 2 gives x0 = 8 and a clipped width of min(4,
    // 2) = 2.
    const std::uint32_t x0 = column * tileSize;
    const std::uint32_t y0 = row * tileSize;
    SamplePicture tile{picture.dataTypeCode,
                       std::min(tileSize, picture.width - x0),
                       std::min(tileSize, picture.height - y0),
                       {}};
    const std::size_t sourceBytes = LineBytesOf(picture.dataTypeCode, picture.width);
    const std::size_t tileBytes = LineBytesOf(picture.dataTypeCode, tile.width);
    // The bilevel branch only sets bits, so the zero fill supplies the clear pixels and the
    // padding.
    tile.lines.assign(tileBytes * tile.height, 0);
    for (std::uint32_t r = 0; r < tile.height; ++r) {
        const std::uint8_t* source = picture.lines.data() + (y0 + r) * sourceBytes;
        std::uint8_t* line = tile.lines.data() + r * tileBytes;
        if (IsBilevel(picture.dataTypeCode)) {
            // Pixel by pixel: the tile's first pixel lands in the first byte's top bit.
            for (std::uint32_t x = 0; x < tile.width; ++x) {
                const std::uint32_t from = x0 + x;
                if ((source[from / 8] >> (7 - from % 8)) & 1) {
                    line[x / 8] = static_cast<std::uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
                }
            }
        } else {
            const std::size_t pixelBytes = sourceBytes / picture.width;
            std::copy_n(source + x0 * pixelBytes, tileBytes, line);
        }
    }
    return tile;
}

TiledFileBuilder TiledPicture(const SamplePicture& picture, std::uint32_t tileSize) {
    TiledFileBuilder builder(picture.width, picture.height, tileSize, picture.dataTypeCode);
    for (std::uint32_t i = 0; i < builder.TilesDown(); ++i) {
        for (std::uint32_t j = 0; j < builder.TilesAcross(); ++j) {
            // Entry order is row-major: with 3 tiles across, row 1, column 2 is entry 5.
            builder.tiles[i * builder.TilesAcross() + j].data =
                EncodeLines(TilePicture(picture, tileSize, j, i), false);
        }
    }
    return builder;
}

}  // namespace qztest
