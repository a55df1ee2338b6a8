#include "CopyRawTile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/platform/Memory.h"

namespace qz {

bool CopyRawTile(ByteStream& file, std::uint32_t tileColumn, std::uint32_t tileRow,
                 std::uint32_t tileWidth, std::uint32_t tileHeight, std::uint32_t tileSize,
                 std::uint32_t usedBytes, std::uint32_t imageHeight, std::uint8_t* pixelRows,
                 std::uint32_t rowStride, WorkingMemoryBudget* budget) {
    const std::uint64_t x0 = std::uint64_t{tileColumn} * tileSize;
    const std::uint64_t y0 = std::uint64_t{tileRow} * tileSize;
    const std::uint64_t lines =
        y0 < imageHeight ? std::min<std::uint64_t>(tileHeight, imageHeight - y0) : 0;
    // Only the lines inside the image are placed, so no more than their bytes are read: a
    // damaged entry that claims gigabytes costs no more memory than the tile can show.
    const auto wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(usedBytes, std::uint64_t{tileWidth} * lines));
    WorkBuffer<std::uint8_t> buffer;
    if (!buffer.Allocate(wanted, budget)) return false;
    // Where the file ends inside the tile, the bytes it did not supply are not placed: a line
    // cut short keeps the part that was read, and the lines after it stay as they were.
    const std::size_t got = file.Read(buffer.Get(), wanted);
    std::size_t start = 0;
    for (std::uint64_t r = 0; r < lines && start < got; ++r, start += tileWidth) {
        const std::size_t row = static_cast<std::size_t>(imageHeight - 1 - (y0 + r));
        std::memcpy(pixelRows + row * rowStride + x0, buffer.Get() + start,
                    std::min<std::size_t>(tileWidth, got - start));
    }
    return true;
}

}  // namespace qz
