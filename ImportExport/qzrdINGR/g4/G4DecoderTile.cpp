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
    // The copy starts at the whole byte holding tileX: pixels are not shifted within a byte.
    // It stops at the end of the image row's pixel bytes, so a tile that reaches past the
    // image's right edge (or starts beyond it) writes nothing outside its row.
    const std::int64_t rowBytes = (static_cast<std::int64_t>(imageWidth) + 7) / 8;
    const std::int64_t firstByte = tileX / 8;
    if (firstByte >= rowBytes) return true;
    const std::int64_t bytes =
        std::min<std::int64_t>((static_cast<std::int64_t>(pixels) + 7) / 8, rowBytes - firstByte);
    const auto rowIndex = static_cast<std::size_t>(imageHeight - 1 - y);
    std::memcpy(pixelRows + rowIndex * static_cast<std::size_t>(rowStride) +
                    static_cast<std::size_t>(firstByte),
                row, static_cast<std::size_t>(bytes));
    return true;
}

}  // namespace qz
