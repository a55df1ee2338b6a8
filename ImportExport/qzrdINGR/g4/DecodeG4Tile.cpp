#include "DecodeG4Tile.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "core/codings/LineDecoder.h"
#include "core/codings/MakeLineDecoder.h"
#include "core/util/PackedBits.h"

namespace qz {

namespace {

constexpr std::uint16_t dataTypeGroup4 = 24;

}  // namespace

bool DecodeG4Tile(ByteStream& file, std::int32_t tileColumn, std::int32_t tileRow,
                  std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t tileSize,
                  std::int32_t imageWidth, std::int32_t imageHeight, std::uint8_t* pixelRows,
                  std::int32_t rowStride, WorkingMemoryBudget* budget) {
    // 64 bits: column * tile size may not fit in 32.
    const std::int64_t tileX = std::int64_t{tileColumn} * tileSize;
    const std::int64_t tileY = std::int64_t{tileRow} * tileSize;
    // Lines below the image are dropped unseen, so they are not decoded either.
    const std::int64_t lines = std::min<std::int64_t>(tileHeight, imageHeight - tileY);
    if (tileWidth <= 0 || lines <= 0) return true;  // no line to place
    // Image columns tileX to tileX + placed - 1 take each line's pixels: no bit after the
    // image's last pixel is written.
    const std::int64_t placed =
        tileX < 0 ? 0 : std::clamp<std::int64_t>(imageWidth - tileX, 0, tileWidth);

    WorkBuffer<std::uint8_t> line;
    if (!line.Allocate((static_cast<std::size_t>(tileWidth) + 7) / 8, budget)) return false;
    const LineShape shape{dataTypeGroup4, static_cast<std::uint32_t>(tileWidth),
                          static_cast<std::uint32_t>(lines), false};
    const std::unique_ptr<LineDecoder> decoder = MakeLineDecoder(shape, file, budget, 0);
    if (decoder == nullptr || !decoder->Ready()) return false;
    for (std::int64_t r = 0; r < lines; ++r) {
        if (!decoder->DecodeLine(line.Get())) break;  // the end of the codes
        const std::int64_t y = tileY + r;
        if (y < 0 || placed == 0) continue;
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(imageHeight - 1 - y) *
                                            static_cast<std::size_t>(rowStride);
        CopyBits(line.Get(), static_cast<std::uint32_t>(placed), row,
                 static_cast<std::uint64_t>(tileX));
    }
    return true;
}

}  // namespace qz
