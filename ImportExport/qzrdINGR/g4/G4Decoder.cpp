/*
 * Supplies the base decoder with coded bytes from the file and stores each finished line in the
 * bitmap.
 */
#include "G4Decoder.h"

#include <cstddef>
#include <cstring>

namespace qz {

int G4Decoder::ReadData(std::uint8_t* destination, int count) {
    return static_cast<int>(file.Read(destination, static_cast<std::size_t>(count)));
}

bool G4Decoder::PutLine(const std::uint8_t* row, std::int32_t pixels) {
    // Lines past the bitmap's last row are taken and dropped.
    if (rowsDelivered < imageHeight) {
        const auto rowIndex = static_cast<std::size_t>(imageHeight - 1 - rowsDelivered);
        // Ten pixels copy 2 bytes; the row's remaining stride bytes stay untouched.
        std::memcpy(pixelRows + rowIndex * static_cast<std::size_t>(rowStride), row,
                    (static_cast<std::size_t>(pixels) + 7) / 8);
    }
    // Dropped lines count too, so RowsDelivered() can exceed imageHeight.
    rowsDelivered += 1;
    return true;
}

}  // namespace qz
