#include "TiledLines.h"

#include <cstring>

namespace qz::library {

TiledLines::TiledLines(ByteStream& file, const RasterInfo& info, WorkingMemoryBudget& budget)
    : file_(file), info_(info), budget_(budget) {}

HeaderRefusal TiledLines::Open() {
    return reader_.Open(file_, info_, &budget_);
}

void NoteTileDamage(const TileDamage& found, DamageLog& damage) {
    if (found.first.kind != DamageKind::none) damage.Note(found.first);
    const std::uint32_t room = UINT32_MAX - damage.damagedTiles;
    damage.damagedTiles += found.damagedTiles < room ? found.damagedTiles : room;
}

ReadStatus TiledLines::ReadLine(std::uint32_t row, std::uint8_t* destination, DamageLog& damage) {
    const std::uint32_t tileSize = reader_.TileSize();
    const std::uint32_t tileRow = row / tileSize;
    const std::size_t lineBytes = reader_.ImageLineBytes();
    if (tileRow != bandRow_) {
        if (band_.Get() == nullptr) {
            // One row of tiles, no taller than the image.
            const std::uint32_t bandLines = reader_.TileHeight(0);
            if (lineBytes != 0 && bandLines > SIZE_MAX / lineBytes) return ReadStatus::outOfMemory;
            if (!band_.Allocate(lineBytes * bandLines, &budget_)) return ReadStatus::outOfMemory;
        }
        TileDamage found;
        bandRow_ = noRow;
        const ReadStatus status = reader_.ReadTileRow(tileRow, band_.Get(), lineBytes, found);
        if (status != ReadStatus::ok) return status;
        NoteTileDamage(found, damage);
        bandRow_ = tileRow;
        bandWholeLines_ = found.wholeLines;
    }
    const std::uint32_t lineInBand = row - tileRow * tileSize;
    std::memcpy(destination, band_.Get() + lineInBand * lineBytes, lineBytes);
    damage.NoteLine(lineInBand < bandWholeLines_);
    return ReadStatus::ok;
}

}  // namespace qz::library
