/*
 * Lays out a tiled file in memory: the header, the tile directory, then the tiles' data, with
 * directory and data handed to the header's builder as one block. The constructor sizes the tile
 * list, callers fill it and may override entry fields or the data order, and Build and
 * TileDataPosition walk the data in the same order, so their positions agree. RawTiledPicture
 * fills such a builder from a pixel function.
 */
#include "TiledFileBuilder.h"

#include <algorithm>
#include <numeric>

namespace qztest {

TiledFileBuilder::TiledFileBuilder(std::uint32_t width, std::uint32_t lines,
                                   std::uint32_t tileSize_, std::uint16_t tileDataTypeCode_)
    : tileDataTypeCode(tileDataTypeCode_), tileSize(tileSize_) {
    header.dataTypeCode = 65;
    header.pixelsPerLine = width;
    header.numberOfLines = lines;
    // Sized once: a later change of tileSize or the header's dimensions changes TilesAcross and
    // TilesDown but not this list.
    tiles.resize(std::size_t{TilesAcross()} * TilesDown());
}

std::uint32_t TiledFileBuilder::TilesAcross() const {
    // Rounds up, so 5 pixels in tiles of 4 need 2 tiles; a tile size of 0 gives none instead of
    // dividing by zero.
    return tileSize == 0 ? 0 : (header.pixelsPerLine + tileSize - 1) / tileSize;
}

std::uint32_t TiledFileBuilder::TilesDown() const {
    return tileSize == 0 ? 0 : (header.numberOfLines + tileSize - 1) / tileSize;
}

namespace {

std::vector<std::size_t> OrderOf(const TiledFileBuilder& builder) {
    if (!builder.fileOrder.empty()) return builder.fileOrder;
    std::vector<std::size_t> order(builder.tiles.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

}  // namespace

std::size_t TiledFileBuilder::TileDataPosition(std::size_t index) const {
    // The directory takes 128 bytes plus 12 per tile, so with 2 tiles the data starts 152 bytes
    // behind the header.
    std::size_t position = DirectoryOffset() + 128 + 12 * tiles.size();
    for (std::size_t i : OrderOf(*this)) {
        if (i == index) return position;
        position += tiles[i].data.size();
    }
    return position;
}

Bytes TiledFileBuilder::Build() const {
    std::vector<TileEntryValues> entries(tiles.size());
    Bytes data;
    for (std::size_t i : OrderOf(*this)) {
        // Offsets count from the directory, not from the file's start, and must be taken before
        // the tile's data is appended.
        entries[i].tileOffset = static_cast<std::uint32_t>(128 + 12 * tiles.size() + data.size());
        data.insert(data.end(), tiles[i].data.begin(), tiles[i].data.end());
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        entries[i].usedBytes =
            tiles[i].usedBytes.value_or(static_cast<std::uint32_t>(tiles[i].data.size()));
        // An override changes only the entry; the data stays where the loop above put it.
        if (tiles[i].tileOffset) entries[i].tileOffset = *tiles[i].tileOffset;
    }
    IngrFileBuilder file = header;
    file.data = Concat(
        {BuildTileDirectory(tileDataTypeCode, tileSize, entries, directoryId, directorySubId),
         data});
    return file.Build();
}

Bytes RawTile(const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& picture,
              std::uint32_t width, std::uint32_t lines, std::uint32_t tileSize, std::uint32_t row,
              std::uint32_t column, std::uint32_t storedLines, std::uint8_t outside) {
    const std::uint32_t x0 = column * tileSize;
    const std::uint32_t y0 = row * tileSize;
    // The column must lie inside the picture, or the unsigned subtraction wraps. For width 5, T =
    // 4 and column 1, each line has 1 byte.
    const std::uint32_t lineBytes = std::min(tileSize, width - x0);
    Bytes tile;
    for (std::uint32_t r = 0; r < storedLines; ++r) {
        for (std::uint32_t x = 0; x < lineBytes; ++x) {
            tile.push_back(y0 + r < lines ? picture(x0 + x, y0 + r) : outside);
        }
    }
    return tile;
}

TiledFileBuilder RawTiledPicture(
    const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& picture, std::uint32_t width,
    std::uint32_t lines, std::uint32_t tileSize) {
    TiledFileBuilder builder(width, lines, tileSize, 2);
    for (std::uint32_t i = 0; i < builder.TilesDown(); ++i) {
        for (std::uint32_t j = 0; j < builder.TilesAcross(); ++j) {
            builder.tiles[i * builder.TilesAcross() + j].data =
                RawTile(picture, width, lines, tileSize, i, j, tileSize);
        }
    }
    return builder;
}

}  // namespace qztest
