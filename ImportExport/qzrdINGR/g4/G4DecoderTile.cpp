#include "G4DecoderTile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qz {

int G4DecoderTile::ReadData(std::uint8_t* destination, int count) {
    // Reads on past the tile's stored bytes into whatever follows in the file; the decode
    // ends by its end-of-block pattern or its line count.
    return static_cast<int>(file.Read(destination, static_cast<std::size_t>(count)));
}

bool G4DecoderTile::PutLine(const std::uint8_t* row, std::int32_t pixels) {
    const std::int64_t y = tileY + rowsDelivered;
    rowsDelivered += 1;
    if (y < 0 || y >= imageHeight || tileX < 0) return true;
    // No bit after the image's last pixel is ever written, so a tile that reaches past the
    // image's right edge (or starts beyond it) stays inside its row and the bits after the
    // last pixel keep the zeros of the new bitmap.
    const std::int64_t rowBytes = (static_cast<std::int64_t>(imageWidth) + 7) / 8;
    const std::int64_t firstByte = tileX / 8;
    if (firstByte >= rowBytes) return true;
    std::uint8_t* target = pixelRows + static_cast<std::size_t>(imageHeight - 1 - y) *
                                           static_cast<std::size_t>(rowStride);
    // Image columns tileX to end - 1 take this line's pixels.
    const std::int64_t end = std::min<std::int64_t>(tileX + pixels, imageWidth);
    if (end <= tileX) return true;
    const std::int64_t lineBytes = (static_cast<std::int64_t>(pixels) + 7) / 8;
    if (tileX % 8 == 0) {
        // Tiles of a size that is a multiple of 8, as in every real file: whole bytes, and
        // in a last byte shared with the next tile only this tile's bits.
        const std::int64_t wholeBytes = (end - tileX) / 8;
        std::memcpy(target + firstByte, row, static_cast<std::size_t>(wholeBytes));
        const std::int64_t tailBits = (end - tileX) % 8;
        if (tailBits != 0) {
            const auto mask = static_cast<unsigned>(0xFF00u >> tailBits) & 0xFFu;
            std::uint8_t& last = target[firstByte + wholeBytes];
            last = static_cast<std::uint8_t>((last & ~mask) | (row[wholeBytes] & mask));
        }
        return true;
    }
    // A tile size that is no multiple of 8 puts the tile's first pixel inside a byte. Its
    // pixels go where they belong, shifted within the bytes, and the bits of the
    // neighbouring tiles in the first and last byte are kept: copying whole bytes from the
    // byte that holds tileX would move the tile left and overwrite its left neighbour.
    const auto sourceByte = [row, lineBytes](std::int64_t index) -> unsigned {
        return index >= 0 && index < lineBytes ? row[index] : 0u;
    };
    for (std::int64_t byte = firstByte; byte * 8 < end; ++byte) {
        // Bits of the tile line that land in this byte: from tile pixel byte * 8 - tileX on.
        const std::int64_t from = byte * 8 - tileX;
        const std::int64_t index = from >= 0 ? from / 8 : -1;
        const auto bitOffset = static_cast<unsigned>(from - index * 8);
        const unsigned pair = sourceByte(index) << 8 | sourceByte(index + 1);
        const unsigned bits = (pair << bitOffset) >> 8 & 0xFFu;
        const auto skipped = static_cast<unsigned>(std::max<std::int64_t>(tileX - byte * 8, 0));
        const auto beyond = static_cast<unsigned>(std::max<std::int64_t>(byte * 8 + 8 - end, 0));
        const unsigned mask = (0xFFu >> skipped) & (0xFFu << beyond) & 0xFFu;
        target[byte] = static_cast<std::uint8_t>((target[byte] & ~mask) | (bits & mask));
    }
    return true;
}

}  // namespace qz
