// JPEG-tiled (tile types 30 and 31) files for tests, coded with libjpeg's own encoder: each
// tile a baseline JPEG stream of the full tile size with the tables JPEG tiles use (T.81
// Annex K's quantisation tables scaled to 60 %, halved at quality 30; Annex K's typical
// Huffman tables), of which the file keeps only the scan's data. libjpeg's decode of those
// standalone streams is what a reader of the file must show.
#ifndef QZ_TESTS_JPEG_TILES_H
#define QZ_TESTS_JPEG_TILES_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "TiledFileBuilder.h"

namespace qztest {

// The colour of a pixel (grey pictures take the first value), defined also past the
// picture's edges, where edge tiles are coded too.
using JpegPixel = std::function<std::array<std::uint8_t, 3>(std::uint32_t x, std::uint32_t y)>;

// One tile coded by libjpeg: the whole stream, and where its scan's data begins.
struct JpegTileCode {
    Bytes stream;
    std::size_t scanStart = 0;
    // What a JPEG tile stores: the scan's data through the closing EOI marker.
    Bytes TileBytes() const {
        return Bytes(stream.begin() + static_cast<long>(scanStart), stream.end());
    }
};

// `pixels` holds tileSize x tileSize pixels of 1 (grey) or 3 (RGB) bytes.
JpegTileCode EncodeJpegTile(bool colour, std::uint32_t tileSize, std::uint16_t quality,
                            const Bytes& pixels);

// libjpeg's decode of a standalone stream with its default settings: lines of grey or RGB.
Bytes DecodeJpegStream(const Bytes& stream, bool colour);

struct JpegTiledFile {
    TiledFileBuilder builder;         // three header blocks, room for an application packet
    std::vector<JpegTileCode> codes;  // in entry order
    bool colour = false;
    // libjpeg's decode of every tile's stream, the part inside the picture, as the image's
    // lines (1 or 3 bytes a pixel).
    Bytes Expected() const;
};

JpegTiledFile JpegTiledPicture(bool colour, std::uint32_t width, std::uint32_t height,
                               std::uint32_t tileSize, std::uint16_t quality,
                               const JpegPixel& pixel);

// `file` (of three or more header blocks) with a JPEG application packet (type 2, sub type
// 12) holding `quality` at offset 1024, which block 2 points to; `afterOtherPacket` puts
// another application's packet before it, which a reader passes over.
Bytes WithJpegQualityPacket(Bytes file, std::uint16_t quality, bool afterOtherPacket = false);

}  // namespace qztest

#endif
