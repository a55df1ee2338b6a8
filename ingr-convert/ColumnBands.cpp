#include "ColumnBands.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/raster/Transpose.h"

namespace ingrconvert {

namespace {

// The bits of the orientation byte of a picture stored as columns.
constexpr std::uint8_t originRight = 1;   // the first stored line is the last column
constexpr std::uint8_t originBottom = 2;  // the first sample of a line is its bottom row

std::uint32_t PixelBits(const PictureLayout& layout) {
    return layout.bands * layout.bitsPerSample;
}

// Columns of a band: whole tiles of the kernels (a multiple of 8 at 1 bit, so that every
// band starts on a byte), as many as `bandBytes` holds for the run of stored lines and the
// turned band together, at least one tile.
std::uint32_t ColumnsPerBand(const PictureLayout& layout, std::size_t lineBytes,
                             std::size_t bandBytes) {
    const std::uint32_t bits = PixelBits(layout);
    std::uint64_t unit = qz::TransposeTileRows(bits);
    if (bits == 1) unit = (unit + 7) / 8 * 8;
    // A column costs a stored line and its pixel in each row of the band.
    const std::uint64_t perColumn = lineBytes + (std::uint64_t{layout.height} * bits + 7) / 8;
    const std::uint64_t fits = bandBytes / std::max<std::uint64_t>(perColumn, 1) / unit * unit;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max(fits, unit), layout.width));
}

bool Allocate(std::vector<std::uint8_t>& buffer, std::uint64_t bytes, std::string& error) {
    try {
        if (bytes > SIZE_MAX) throw std::bad_alloc();
        buffer.resize(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        error = "out of memory for " + std::to_string(bytes) + " bytes of turned columns";
        return false;
    }
    return true;
}

}  // namespace

bool IsBlank(const std::uint8_t* part, std::size_t bytes) {
    return bytes == 0 || (part[0] == 0 && std::memcmp(part, part + 1, bytes - 1) == 0);
}

bool TurnsColumnsOf(const PictureLayout& layout) {
    const std::uint32_t bits = PixelBits(layout);
    return (bits == 1 || bits == 8 || bits == 16 || bits == 24) && qz::TransposesPixelsOf(bits) &&
           layout.width != 0 && layout.height != 0;
}

bool ReadColumnBands(RowSource& source, const StoredColumns& columns, std::size_t outputRowBytes,
                     std::size_t bandBytes, const ColumnBandTaker& take, std::string& error) {
    const PictureLayout& layout = source.Layout();
    if (!TurnsColumnsOf(layout) || columns.lineBytes == 0 || outputRowBytes < layout.rowBytes) {
        error = "cannot turn pictures of " + LayoutText(layout) + " samples";
        return false;
    }
    const std::uint32_t bits = PixelBits(layout);
    const bool linesReversed = (columns.orientation & originRight) != 0;
    const bool samplesReversed = (columns.orientation & originBottom) != 0;
    const std::uint32_t lines = layout.width;     // stored lines: the columns
    const std::uint32_t samples = layout.height;  // samples of a line: the rows
    const std::uint32_t perBand = ColumnsPerBand(layout, columns.lineBytes, bandBytes);
    // The band at the right also carries the bytes after the row's pixels.
    const std::size_t rowTail = outputRowBytes - layout.rowBytes;
    const std::size_t stride = qz::TransposedRowBytes(perBand, bits) + rowTail;
    std::vector<std::uint8_t> run, band, work;
    if (!Allocate(run, std::uint64_t{perBand} * columns.lineBytes, error) ||
        !Allocate(band, std::uint64_t{samples} * stride, error) ||
        !Allocate(work, qz::TransposeWorkBytes(bits), error)) {
        return false;
    }
    const std::uint32_t bandCount = (lines - 1) / perBand + 1;
    for (std::uint32_t n = 0; n < bandCount; ++n) {
        // Band b holds columns c0 to c1 - 1, from stored lines that come in the file's order
        // whichever way the columns go.
        const std::uint32_t b = linesReversed ? bandCount - 1 - n : n;
        const std::uint32_t c0 = b * perBand;
        const std::uint32_t c1 = std::min(lines, c0 + perBand);
        const std::uint32_t count = c1 - c0;
        const std::uint32_t first = linesReversed ? lines - c1 : c0;
        if (!source.ReadStoredLines(first, count, run.data(), columns.lineBytes, error)) {
            return false;
        }
        const std::size_t rowOffset = std::size_t{c0} * bits / 8;
        const std::size_t pixelBytes = qz::TransposedRowBytes(count, bits);
        const std::size_t tail = c1 == lines ? outputRowBytes - rowOffset - pixelBytes : 0;
        qz::TransposeJob job;
        job.bitsPerPixel = bits;
        job.width = samples;
        job.height = count;
        job.source = run.data();
        job.sourceStride = columns.lineBytes;
        job.target = band.data();
        job.targetStride = stride;
        job.targetPadding = tail;
        // Column c0 + k is stored line first + k, or with the lines reversed line c1 - 1 - k.
        job.sourceRowsReversed = linesReversed;
        // Sample x of a line is row x, or with the origin at the bottom row samples - 1 - x.
        job.targetRowsReversed = samplesReversed;
        qz::Transpose(job, work.data());
        if (!take(ColumnBand{c0, count, rowOffset, band.data(), stride, pixelBytes + tail})) {
            return true;
        }
    }
    return true;
}

}  // namespace ingrconvert
