// The one interface between what the tool reads and the writers of its outputs: a picture
// described by its PictureLayout, handed out a band of rows at a time in the order the
// writer asks for. The PNG, TIFF and BMP writers take two sources: the library's reader
// (LibrarySource.h), which decodes the file band by band, and the module's bitmap block
// (BlockSource.h), which holds the whole picture in memory. The Intergraph writer takes
// the inputs it converts (PictureSource.h), whose bilevel rows are a byte per pixel. A
// writer asks only this interface and its OutputSettings.
#ifndef INGR_CONVERT_ROW_SOURCE_H
#define INGR_CONVERT_ROW_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "GeoReference.h"
#include "PictureLayout.h"

namespace ingrconvert {

struct RowBand {
    std::uint32_t firstRow = 0;  // output row of the first row handed out
    std::uint32_t rowCount = 0;
    const std::uint8_t* rows = nullptr;  // the first row (output order)
    std::ptrdiff_t stride = 0;           // to the next output row; negative for a reversed band
};

// topFirst: the bands come from the top row down. any: in whatever order the source reads
// them fastest, each band aligned to a multiple of `rowsPerBand` from the top.
enum class BandOrder { any, topFirst };

struct BandPlan {
    std::uint32_t rowsPerBand = 16;
    BandOrder order = BandOrder::topFirst;
    std::size_t backwardBytes = std::size_t{64} << 20;
};

using BandTaker = std::function<bool(const RowBand&)>;

// A picture whose stored lines are its columns (orientations 0 to 3, read upright): the
// orientation and the bytes of one stored line as read.
struct StoredColumns {
    std::uint8_t orientation = 0;
    std::size_t lineBytes = 0;
    // The byte that each byte of the picture is where the file holds nothing (the fill of a
    // damaged file's rest), when its fill is one byte repeated; else 0.
    std::uint8_t fillByte = 0;
};

// A picture that already is a packed bitmap (header, palette, rows) in memory, and where
// its rows start.
struct PackedBitmap {
    std::span<const std::uint8_t> bytes;
    std::size_t pixelOffset = 0;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    const PictureLayout& Layout() const { return layout_; }

    // Calls `take` for every band until all rows are handed out or it returns false. False,
    // with `error` set, when a read fails or memory is short; damage is no failure.
    virtual bool ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) = 0;

    // Nothing when the picture's rows are stored as rows.
    virtual std::optional<StoredColumns> Columns() const { return std::nullopt; }
    // Stored lines [first, first + count) of a picture stored as columns, `stride` bytes
    // apart. False, with `error` set, when the read fails.
    virtual bool ReadStoredLines(std::uint32_t first, std::uint32_t count, std::uint8_t* lines,
                                 std::size_t stride, std::string& error);

    // Nothing for a source whose picture is not a packed bitmap already.
    virtual std::optional<PackedBitmap> Packed() const { return std::nullopt; }

protected:
    PictureLayout layout_;
};

// Dots per inch across and down; 0 or less stores no resolution.
struct Resolution {
    double x = 0;
    double y = 0;
};

// How the outputs of one conversion are written, besides the picture itself.
//
// TIFF strips: `ofAbout64KiB` codes strips of about 64 KiB as their bands come, in any
// order, on `codingThreads` threads, and turns a picture stored as columns into tiles;
// `group4Whole` writes a bilevel picture as one Group 4 strip, as fax readers expect, and
// others in libtiff's default strips of about 8 KB, row by row from the top, which suits a
// picture held whole in memory.
enum class TiffStrips { ofAbout64KiB, group4Whole };

struct OutputSettings {
    Resolution resolution;
    std::optional<PixelToMap> map;      // TIFF: GeoTIFF tags
    std::optional<std::uint32_t> epsg;  // with `map`: the coordinate system's code
    unsigned codingThreads = 1;         // TIFF (ofAbout64KiB): threads that code the strips
    TiffStrips tiffStrips = TiffStrips::ofAbout64KiB;
    bool tiffSampleFormat = true;  // TIFF: write the SampleFormat tag
    // BMP and PNG of a picture stored as columns: the working memory of its bands of
    // columns (ColumnBands.h).
    std::size_t turnedBandBytes = std::size_t{32} << 20;
    // PNG of a picture stored as columns: the folder of its spool (SpooledColumns.h), the
    // output's own; without one, it is read in passes of output rows (RowBands.h).
    std::optional<std::filesystem::path> spoolFolder;
};

}  // namespace ingrconvert

#endif
