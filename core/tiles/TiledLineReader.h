// Stored lines of a tiled image, any line in any order, through one row of tiles held in a
// band: a line in the row held is a copy, a line in another row decodes that row into the
// band first. Rows read in order thus decode each tile once. The band is only for rows whose
// tiles store bytes, and only while it costs little beside their decoders: a row of tiles
// that store nothing is filled straight into the caller's lines, and a row whose band would
// be large (tall tiles claimed over a short file) is pulled a line at a time from one decoder
// per stored tile. Rows of tiles that a read of several lines covers whole are decoded
// straight into the caller's rows instead, several tile rows at a time; of a row it covers
// in part, the lines it covers go straight to the caller and only the others into the band.
//
// This is the one owner of the band and of the choice between band and line-at-a-time
// decoding; the tile reader underneath only decodes the rows and tiles it is asked for.
#ifndef QZ_TILES_TILED_LINE_READER_H
#define QZ_TILES_TILED_LINE_READER_H

#include <cstddef>
#include <cstdint>

#include "core/format/RasterInfo.h"
#include "core/format/ReadStatus.h"
#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"
#include "core/tiles/TileReader.h"

namespace qz {

// Where reads of lines report what they found: what each decode of tiles found (in the
// order of the decodes), then each line delivered and whether it came whole from the file.
class TileLinesReport {
public:
    virtual void NoteTiles(const TileDamage& found) = 0;
    virtual void NoteLine(bool whole) = 0;

protected:
    TileLinesReport() = default;
    TileLinesReport(const TileLinesReport&) = default;
    TileLinesReport& operator=(const TileLinesReport&) = default;
    ~TileLinesReport() = default;
};

class TiledLineReader {
public:
    TiledLineReader() = default;
    TiledLineReader(const TiledLineReader&) = delete;
    TiledLineReader& operator=(const TiledLineReader&) = delete;

    // Opens the tile reader (TileReader::Open); `file` and `budget` outlive this object.
    // The band is obtained with the first line that needs it.
    HeaderRefusal Open(ByteStream& file, const RasterInfo& info, WorkingMemoryBudget* budget,
                       LineFill fill);
    // Stored line `row` (below the image's height) into `destination`, LineBytes of the
    // image's shape. ok, or outOfMemory when working memory cannot be obtained (then the line
    // is not counted).
    ReadStatus ReadLine(std::uint32_t row, std::uint8_t* destination, TileLinesReport& report);
    // Lines first to first + count - 1 (within the image) into rows of `destination`,
    // `stride` bytes apart, as ReadLine would write them one by one.
    ReadStatus ReadLines(std::uint32_t first, std::uint32_t count, std::uint8_t* destination,
                         std::size_t stride, TileLinesReport& report);
    TileReader& Reader() { return reader_; }

private:
    // Whether tile row `tileRow` is pulled a line at a time rather than held in the band.
    ReadStatus ChooseStreaming(std::uint32_t tileRow, bool& streaming);
    ReadStatus ReadStreamedLine(std::uint32_t row, std::uint8_t* destination,
                                TileLinesReport& report);
    ReadStatus ObtainBand();
    // Lines from `line` to the end of its tile row or `end`, whichever comes first, decoded
    // straight into rows of `destination` (the first at `line`), the rest of the tile row
    // into the band; `lines` tells how many went straight, 0 when the band holds `line`
    // already or the row is streamed (ReadLine then reads it).
    ReadStatus ReadPartOfRow(std::uint32_t line, std::uint32_t end, std::uint8_t* destination,
                             std::size_t stride, TileLinesReport& report, std::uint32_t& lines);
    // Tile rows from `line`, the first line of one, that end by line `end`: none when the
    // band holds that row already.
    std::uint32_t WholeRowsFrom(std::uint32_t line, std::uint32_t end) const;

    WorkingMemoryBudget* budget_ = nullptr;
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

}  // namespace qz

#endif
