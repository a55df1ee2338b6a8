/*
 * Joins the library's StoredLines interface to the core's tiled line reader. Each read wraps the
 * caller's damage log in a short-lived report object, through which the core hands back damaged
 * tiles and the state of each line. Open sets up the grid and comes before any read.
 */
#include "TiledLines.h"

#include "FillValue.h"

namespace qz::library {

namespace {

// The damage log as the core's reads report into it.
class DamageLogReport final : public TileLinesReport {
public:
    explicit DamageLogReport(DamageLog& damage) : damage_(damage) {}
    void NoteTiles(const TileDamage& found) override { NoteTileDamage(found, damage_); }
    void NoteLine(bool whole) override { damage_.NoteLine(whole); }

private:
    DamageLog& damage_;
};

}  // namespace

TiledLines::TiledLines(ByteStream& file, const RasterInfo& info, WorkingMemoryBudget& budget)
    : file_(file), info_(info), budget_(budget) {}

HeaderRefusal TiledLines::Open() {
    return lines_.Open(file_, info_, &budget_, FillValueOf(info_).sample);
}

void NoteTileDamage(const TileDamage& found, DamageLog& damage) {
    if (found.first.kind != DamageKind::none) damage.Note(found.first);
    // The count stops at UINT32_MAX instead of wrapping: with room for 2 more and 5 found, 2 are
    // added. The first damage is noted separately, so it isn't lost when the count is full.
    const std::uint32_t room = UINT32_MAX - damage.damagedTiles;
    damage.damagedTiles += found.damagedTiles < room ? found.damagedTiles : room;
}

ReadStatus TiledLines::ReadLine(std::uint32_t row, std::uint8_t* destination, DamageLog& damage) {
    DamageLogReport report(damage);
    return lines_.ReadLine(row, destination, report);
}

ReadStatus TiledLines::ReadLines(std::uint32_t first, std::uint32_t count,
                                 std::uint8_t* destination, std::size_t stride, DamageLog& damage) {
    DamageLogReport report(damage);
    return lines_.ReadLines(first, count, destination, stride, report);
}

}  // namespace qz::library
