/*
 * Codes one tile out of a band of image lines, choosing among four routes by data type code: Group
 * 4, JPEG, bilevel runs, or a line coder for the rest. JPEG takes the tile in one call; the others
 * go line by line, adding to the same output. Only the bilevel run route needs CopyBits, because
 * its coder is given no starting bit.
 */
#include "core/tiles/TileEncoder.h"

#include <cstring>
#include <new>

#include "core/codings/g4/G4Encoder.h"
#include "core/codings/jpeg/JpegTileEncoder.h"
#include "core/format/DataTypes.h"
#include "core/codings/LineEncoders.h"

namespace qz {

void CopyBits(const std::uint8_t* from, std::uint64_t firstBit, std::uint32_t width,
              std::uint8_t* to) {
    const std::size_t bytes = (std::size_t{width} + 7) / 8;
    const std::uint8_t* source = from + firstBit / 8;
    const unsigned shift = static_cast<unsigned>(firstBit % 8);
    if (shift == 0) {
        std::memcpy(to, source, bytes);
    } else {
        // Bytes the bits touch in the source, so the last step reads nothing beyond them: from bit
        // 3, width 5 touches one byte, and `next` is 0.
        const std::size_t sourceBytes = (shift + std::size_t{width} + 7) / 8;
        for (std::size_t i = 0; i < bytes; ++i) {
            const unsigned next = i + 1 < sourceBytes ? source[i + 1] : 0u;
            to[i] =
                static_cast<std::uint8_t>((unsigned{source[i]} << shift) | (next >> (8 - shift)));
        }
    }
    // Width 13 leaves 5 bits in the last byte: 0xFF00 >> 5 ends in 0xF8, which keeps the top five.
    if (width % 8 != 0) to[bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
}

void EncodeTile(const TileShape& shape, const std::uint8_t* lines, std::size_t stride,
                WorkBytes& out, WorkBytes& scratch) {
    out.clear();
    const std::uint16_t code = shape.tileDataTypeCode;
    if (code == 24) {
        G4Encoder encoder(shape.width, shape.budget);
        for (std::uint32_t y = 0; y < shape.height; ++y)
            encoder.EncodeLine(lines + y * stride, shape.x0, out);
        encoder.Finish(out);
    } else if (IsJpegTileType(code)) {
        JpegTileInput input;
        input.colour = code == 31;
        input.tileSize = shape.codedSize;
        input.quality = shape.jpegQuality;
        // Whole bytes per pixel here, so the tile's left edge is a plain byte offset.
        input.lines = lines + std::size_t{shape.x0} * (input.colour ? 3 : 1);
        input.stride = stride;
        input.width = shape.width;
        input.height = shape.height;
        input.budget = shape.budget;
        // With the tile's shape checked by the writer, only memory libjpeg could not have
        // makes it fail.
        if (!EncodeJpegTile(input, out, scratch)) throw std::bad_alloc();
    } else if (code == 9) {
        // Holds one packed line, overwritten for each line of the tile.
        scratch.resize((std::size_t{shape.width} + 7) / 8);
        for (std::uint32_t y = 0; y < shape.height; ++y) {
            CopyBits(lines + y * stride, shape.x0, shape.width, scratch.data());
            EncodeBilevelRuns(scratch.data(), shape.width, out);
        }
    } else {
        const DataTypeTraits* traits = FindDataType(code);
        const std::size_t pixelBytes = std::size_t{traits->bands} * BytesPerSample(*traits);
        for (std::uint32_t y = 0; y < shape.height; ++y) {
            EncodeLine(code, lines + y * stride + shape.x0 * pixelBytes, shape.width, out);
        }
    }
    // The test matters: resize would otherwise cut longer tiles down.
    if (out.size() < minimumTileBytes) out.resize(minimumTileBytes, 0);
}

}  // namespace qz
