// Stored lines of a tiled image for the library's reads: the core's TiledLineReader, which
// owns the band of tile rows and the choice of how each row is decoded, with what it finds
// noted in the handle's damage log.
#ifndef INGR_LIBRARY_TILED_LINES_H
#define INGR_LIBRARY_TILED_LINES_H

#include <cstdint>

#include "StoredLines.h"
#include "core/format/RasterInfo.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "core/tiles/TileReader.h"
#include "core/tiles/TiledLineReader.h"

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
    TileReader& Reader() { return lines_.Reader(); }

private:
    ByteStream& file_;
    const RasterInfo& info_;
    WorkingMemoryBudget& budget_;
    TiledLineReader lines_;
};

// Notes what a read of tiles found in `damage`.
void NoteTileDamage(const TileDamage& found, DamageLog& damage);

}  // namespace qz::library

#endif
