#include "G4Decoder.h"

#include <cstddef>
#include <cstring>

namespace qz {

int G4Decoder::ReadData(std::uint8_t* destination, int count) {
    return static_cast<int>(file.Read(destination, static_cast<std::size_t>(count)));
}

std::uint8_t* G4Decoder::RowToPaintInPlace(std::int32_t row) {
    if (row < 0 || row >= imageHeight) return nullptr;
    return pixelRows + static_cast<std::size_t>(imageHeight - 1 - row) *
                           static_cast<std::size_t>(rowStride);
}

bool G4Decoder::PutLine(const std::uint8_t* row, std::int32_t pixels) {
    // Lines past the bitmap's last row are taken and dropped.
    if (rowsDelivered < imageHeight) {
        std::uint8_t* target = RowToPaintInPlace(rowsDelivered);
        const std::size_t bytes = (static_cast<std::size_t>(pixels) + 7) / 8;
        if (target != row) std::memcpy(target, row, bytes);
        const auto stride = static_cast<std::size_t>(rowStride);
        if (stride > bytes) std::memset(target + bytes, 0, stride - bytes);
    }
    rowsDelivered += 1;
    return true;
}

void G4Decoder::ClearRowsNotDelivered() {
    if (rowsDelivered >= imageHeight) return;
    // Line k is row imageHeight - 1 - k: the rows not delivered are the first ones.
    const auto rows = static_cast<std::size_t>(imageHeight - rowsDelivered);
    std::memset(pixelRows, 0, rows * static_cast<std::size_t>(rowStride));
}

}  // namespace qz
