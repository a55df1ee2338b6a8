// Stored lines of a tiled image through one row of tiles held in a band: a line in the row
// held is a copy, a line in another row decodes that row into the band first. Rows read in
// order thus decode each tile once. The band is only for rows whose tiles store bytes, and
// only while it costs little beside their decoders: a row of tiles that store nothing is
// white straight into the caller's lines, and a row whose band would be large (tall tiles
// claimed over a short file) is pulled a line at a time from one decoder per stored tile.
// Rows of tiles that a read of several lines covers whole are decoded straight into the
// caller's rows instead, several tile rows at a time; of a row it covers in part, the lines
// it covers go straight to the caller and only the others into the band.
#ifndef INGR_LIBRARY_TILED_LINES_H
#define INGR_LIBRARY_TILED_LINES_H

#include <cstdint>

#include "StoredLines.h"
#include "core/format/RasterInfo.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "core/tiles/TileReader.h"

namespace qz::library {

class TiledLines final : public StoredLines {
public:
    // `file`, `info` and `budget` outlive this object.
    TiledLines(ByteStream& file, const RasterInfo& info, WorkingMemoryBudget& budget);
    // The grid from the header; the band is obtained with the first line.
    HeaderRefusal Open();
    ReadStatus ReadLine(std::uint32_t row, std::uint8_t* destination, DamageLog& damage) override;
    ReadStatus ReadLines(std::uint32_t first, std::uint32_t count, std::uint8_t* destination,
                         std::size_t stride, DamageLog& damage) override;
    TileReader& Reader() { return reader_; }

private:
    // Whether tile row `tileRow` is pulled a line at a time rather than held in the band.
    ReadStatus ChooseStreaming(std::uint32_t tileRow, bool& streaming);
    ReadStatus ReadStreamedLine(std::uint32_t row, std::uint8_t* destination, DamageLog& damage);
    ReadStatus ObtainBand();
    // Lines from `line` to the end of its tile row or `end`, whichever comes first, decoded
    // straight into rows of `destination` (the first at `line`), the rest of the tile row
    // into the band; `lines` tells how many went straight, 0 when the band holds `line`
    // already or the row is streamed (ReadLine then reads it).
    ReadStatus ReadPartOfRow(std::uint32_t line, std::uint32_t end, std::uint8_t* destination,
                             std::size_t stride, DamageLog& damage, std::uint32_t& lines);
    // Tile rows from `line`, the first line of one, that end by line `end`: none when the
    // band holds that row already.
    std::uint32_t WholeRowsFrom(std::uint32_t line, std::uint32_t end) const;

    ByteStream& file_;
    const RasterInfo& info_;
    WorkingMemoryBudget& budget_;
    TileReader reader_;
    WorkBuffer<std::uint8_t> band_;
    static constexpr std::uint32_t noRow = UINT32_MAX;
    std::uint32_t bandRow_ = noRow;  // the tile row in the band
    std::uint32_t bandWholeLines_ = 0;
    // Lines of the band's row that went straight to a caller instead, not held.
    std::uint32_t bandHoleFrom_ = 0;
    std::uint32_t bandHoleTo_ = 0;
    std::uint32_t streamedRow_ = noRow;  // the tile row pulled a line at a time
    std::uint32_t streamedNext_ = 0;     // its next line
};

// Notes what a read of tiles found in `damage`.
void NoteTileDamage(const TileDamage& found, DamageLog& damage);

}  // namespace qz::library

#endif
