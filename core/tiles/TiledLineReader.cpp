/*
 * Delivers stored lines of a tiled image from one of three places: the band holding a decoded tile
 * row, a decoder pulled line by line, or a decode straight into the caller's rows. ReadLines takes
 * the longest run of whole tile rows first, then tries ReadPartOfRow, and falls back on ReadLine
 * for a single line. The band fields and the streamed fields say what can be reused. Both row
 * markers are set to noRow before work that may fail, so a failed decode is not taken for usable
 * lines.
 */
#include "core/tiles/TiledLineReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qz {

HeaderRefusal TiledLineReader::Open(ByteStream& file, const RasterInfo& info,
                                    WorkingMemoryBudget* budget, LineFill fill) {
    budget_ = budget;
    reader_.SetFill(fill);
    return reader_.Open(file, info, budget);
}

ReadStatus TiledLineReader::ChooseStreaming(std::uint32_t tileRow, bool& streaming) {
    // Beyond this a band must also be cheap beside the decoders of its stored tiles.
    constexpr std::uint64_t freeBandBytes = std::uint64_t{16} << 20;
    // With no stored tiles the row is streamed whatever its size, so such a row needs no band.
    std::uint32_t stored = 0;
    if (const ReadStatus counted = reader_.CountStoredTiles(tileRow, stored);
        counted != ReadStatus::ok) {
        return counted;
    }
    // Widened first, so the product is worked out in 64 bits.
    const std::uint64_t bandBytes =
        std::uint64_t{reader_.TileHeight(tileRow)} * reader_.ImageLineBytes();
    // A band of exactly 16 MiB is still used. One of 4096 lines of 8192 bytes is 32 MiB, so that
    // row is streamed only when its decoders cost less than 8 MiB.
    streaming =
        stored == 0 || (bandBytes > freeBandBytes && bandBytes / 4 > reader_.RowLinesCost(stored));
    return ReadStatus::ok;
}

ReadStatus TiledLineReader::ReadStreamedLine(std::uint32_t row, std::uint8_t* destination,
                                        TileLinesReport& report) {
    const std::uint32_t tileRow = row / reader_.TileSize();
    const std::uint32_t lineInRow = row - tileRow * reader_.TileSize();
    if (tileRow != streamedRow_ || lineInRow < streamedNext_) {
        streamedRow_ = noRow;
        if (const ReadStatus started = reader_.StartRowLines(tileRow); started != ReadStatus::ok) {
            return started;
        }
        streamedRow_ = tileRow;
        streamedNext_ = 0;
    }
    // Lines passed over land in the destination, which the line asked for then overwrites.
    TileDamage found;
    bool whole = false;
    for (; streamedNext_ <= lineInRow; ++streamedNext_) {
        const ReadStatus status = reader_.NextRowLine(destination, whole, found);
        if (status != ReadStatus::ok) {
            // The decoders stopped partway, so the next read of this row must start it again.
            streamedRow_ = noRow;
            return status;
        }
    }
    report.NoteTiles(found);
    // Holds the state of the last line pulled, the one asked for; lines passed over are not
    // reported as delivered.
    report.NoteLine(whole);
    return ReadStatus::ok;
}

ReadStatus TiledLineReader::ReadLine(std::uint32_t row, std::uint8_t* destination, TileLinesReport& report) {
    const std::uint32_t tileSize = reader_.TileSize();
    const std::uint32_t tileRow = row / tileSize;
    const std::size_t lineBytes = reader_.ImageLineBytes();
    if (tileRow == streamedRow_) return ReadStreamedLine(row, destination, report);
    const std::uint32_t lineInBand = row - tileRow * tileSize;
    if (tileRow != bandRow_ || (lineInBand >= bandHoleFrom_ && lineInBand < bandHoleTo_)) {
        bool streaming = false;
        if (const ReadStatus chosen = ChooseStreaming(tileRow, streaming);
            chosen != ReadStatus::ok) {
            return chosen;
        }
        if (streaming) return ReadStreamedLine(row, destination, report);
        if (const ReadStatus obtained = ObtainBand(); obtained != ReadStatus::ok) return obtained;
        TileDamage found;
        // The decode overwrites the band, so its old row is given up first.
        bandRow_ = noRow;
        const ReadStatus status = reader_.ReadTileRow(tileRow, band_.Get(), lineBytes, found);
        if (status != ReadStatus::ok) return status;
        report.NoteTiles(found);
        bandRow_ = tileRow;
        bandWholeLines_ = found.wholeLines;
        bandHoleFrom_ = bandHoleTo_ = 0;
    }
    std::memcpy(destination, band_.Get() + lineInBand * lineBytes, lineBytes);
    // wholeLines counts from the top of the tile row, so a line is whole when its index is below
    // it.
    report.NoteLine(lineInBand < bandWholeLines_);
    return ReadStatus::ok;
}

// Allocates once and keeps the band for every later row. The height of tile row 0 suffices, since
// only the last row can be clipped shorter.
ReadStatus TiledLineReader::ObtainBand() {
    if (band_.Get() != nullptr) return ReadStatus::ok;
    // One row of tiles, no taller than the image.
    const std::size_t lineBytes = reader_.ImageLineBytes();
    const std::uint32_t bandLines = reader_.TileHeight(0);
    // Tests by division, as the product itself could wrap; the zero check keeps that division
    // valid.
    if (lineBytes != 0 && bandLines > SIZE_MAX / lineBytes) return ReadStatus::outOfMemory;
    if (!band_.Allocate(lineBytes * bandLines, budget_)) return ReadStatus::outOfMemory;
    return ReadStatus::ok;
}

ReadStatus TiledLineReader::ReadPartOfRow(std::uint32_t line, std::uint32_t end,
                                     std::uint8_t* destination, std::size_t stride,
                                     TileLinesReport& report, std::uint32_t& lines) {
    lines = 0;
    const std::uint32_t tileSize = reader_.TileSize();
    const std::uint32_t tileRow = line / tileSize;
    const std::uint32_t rowStart = tileRow * tileSize;
    const std::uint32_t lineInRow = line - rowStart;
    if (tileRow == bandRow_ && (lineInRow < bandHoleFrom_ || lineInRow >= bandHoleTo_)) {
        return ReadStatus::ok;  // the band holds the line
    }
    if (tileRow == streamedRow_) return ReadStatus::ok;
    bool streaming = false;
    if (const ReadStatus chosen = ChooseStreaming(tileRow, streaming); chosen != ReadStatus::ok) {
        return chosen;
    }
    if (streaming) return ReadStatus::ok;
    if (const ReadStatus obtained = ObtainBand(); obtained != ReadStatus::ok) return obtained;
    // The lines asked for go straight to the caller; the band keeps the rest of the row for
    // the lines a later read asks for.
    const std::uint32_t windowEnd = std::min(end - rowStart, reader_.TileHeight(tileRow));
    const TileReader::RowWindow window{destination, stride, lineInRow, windowEnd};
    TileDamage found;
    bandRow_ = noRow;
    const ReadStatus status =
        reader_.ReadTileRowAround(tileRow, band_.Get(), reader_.ImageLineBytes(), window, found);
    if (status != ReadStatus::ok) return status;
    report.NoteTiles(found);
    bandRow_ = tileRow;
    bandWholeLines_ = found.wholeLines;
    bandHoleFrom_ = lineInRow;
    bandHoleTo_ = windowEnd;
    for (std::uint32_t r = lineInRow; r < windowEnd; ++r) report.NoteLine(r < found.wholeLines);
    lines = windowEnd - lineInRow;
    return ReadStatus::ok;
}

std::uint32_t TiledLineReader::WholeRowsFrom(std::uint32_t line, std::uint32_t end) const {
    const std::uint32_t tileSize = reader_.TileSize();
    const std::uint32_t tileRow = line / tileSize;
    // Only the first row is compared with the band; later rows of the run are decoded directly
    // even if the band holds one.
    if (line % tileSize != 0 || tileRow == bandRow_) return 0;
    std::uint32_t rows = 0;
    for (std::uint32_t row = tileRow; row < reader_.TilesDown(); ++row) {
        // Below 2^32: the row starts inside the image, and TileHeight clips it there.
        if (std::uint64_t{row} * tileSize + reader_.TileHeight(row) > end) break;
        ++rows;
    }
    return rows;
}

ReadStatus TiledLineReader::ReadLines(std::uint32_t first, std::uint32_t count,
                                 std::uint8_t* destination, std::size_t stride, TileLinesReport& report) {
    const std::uint32_t tileSize = reader_.TileSize();
    const std::uint32_t end = first + count;  // within the image
    std::uint32_t line = first;
    while (line < end) {
        std::uint8_t* const target = destination + std::size_t{line - first} * stride;
        std::uint32_t rows = WholeRowsFrom(line, end);
        if (rows == 0) {
            std::uint32_t straight = 0;
            if (const ReadStatus status =
                    ReadPartOfRow(line, end, target, stride, report, straight);
                status != ReadStatus::ok) {
                return status;
            }
            if (straight != 0) {
                line += straight;
                continue;
            }
            // Reached when the band holds this line or the row is streamed; one line is read, then
            // the choice is made afresh.
            if (const ReadStatus status = ReadLine(line, target, report);
                status != ReadStatus::ok) {
                return status;
            }
            ++line;
            continue;
        }
        // Each row of the batch needs its own slot in found, so this cap must stay within
        // maxRowsAtOnce. Rows left over are taken by the next pass.
        rows = std::min(rows, reader_.RowsAtOnce());
        std::array<TileDamage, TileReader::maxRowsAtOnce> found;
        const std::uint32_t tileRow = line / tileSize;
        const ReadStatus status = reader_.ReadTileRows(tileRow, rows, target, stride, found.data());
        if (status != ReadStatus::ok) return status;
        // Reports follow row order, each row's damage before its lines, though the batch was
        // decoded in one call.
        for (std::uint32_t i = 0; i < rows; ++i) {
            report.NoteTiles(found[i]);
            const std::uint32_t lines = reader_.TileHeight(tileRow + i);
            for (std::uint32_t r = 0; r < lines; ++r) report.NoteLine(r < found[i].wholeLines);
            line += lines;
        }
    }
    return ReadStatus::ok;
}

}  // namespace qz
