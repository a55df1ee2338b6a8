// The tiled branch of the read. A type 65 file holds, behind its header, a tile directory
// (128 bytes at D0, the header length), one 12-byte entry per tile, row by row, and the
// tiles' data, which the entries locate relative to D0 and which may lie in any order. All
// tiles are T x T pixels, the last tile column and row cut by the image's edges, and all
// share one coding: Group 4 (tile data type 24, a 1-bit bitmap) or one byte per pixel
// (tile data type 2, an 8-bit bitmap).
//
// A tile whose stored size is below a threshold is blank: it is neither sought nor read and
// keeps the zero bytes of the new bitmap (white at 1 bit, palette entry 0 at 8 bits). The
// threshold is 67 bytes in a tile row that lies wholly inside the image, and an eighth of
// the image lines that the last tile row covers otherwise.
//
// The tiles are placed by the core's tile reader, straight into the bitmap's bottom-up
// rows, with the filter's own rules: the blank threshold above; Group 4 tiles decoded on
// past their stored bytes into whatever follows in the file, until their end-of-block
// pattern or their line count (each tile is reached by its own seek, so a tile's codes that
// end where it says read nothing beyond it); uncompressed tiles cut short placing
// the bytes they hold, also of the line cut short; and threads only for images that pay.
// What no tile writes keeps the zero bytes of the new bitmap.
#include "Type65Tiles.h"

#include <cstdint>

#include "PackedDib.h"
#include "core/format/IngrTileDirectory.h"
#include "core/format/RasterInfo.h"
#include "core/tiles/TileReader.h"
#include "ingr/ModuleDataTypes.h"
#include "tiles/BitmapRotation.h"

namespace qz {

namespace {

constexpr std::uint16_t tileDataTypeGroup4 = 24;
constexpr std::uint32_t fullTileRowBlankThreshold = 67;

// Scan-line orientations that ask for a quarter turn.
constexpr std::uint8_t orientationTurnClockwise = 1;         // turned by 270
constexpr std::uint8_t orientationTurnCounterclockwise = 2;  // turned by 90

PackedDibShape ShapeFor(std::uint16_t tileDataTypeCode, std::uint16_t colorTableType) {
    if (tileDataTypeCode == tileDataTypeGroup4) return bilevelDibShape;
    const bool greyRamp = colorTableType == 0 || colorTableType == 1;
    return PackedDibShape{8, greyRamp ? DibPalette::greyRamp : DibPalette::allZero, 0};
}

TileRules FilterTileRules() {
    TileRules rules;
    rules.blankBelowBytes = fullTileRowBlankThreshold;
    rules.readPastUsedBytes = true;
    rules.keepCutLines = true;
    rules.plainTileInOneRead = true;
    rules.destinationFilled = true;  // the new bitmap's zero bytes
    // Threads pay only for images with many tiles to decode; below these a read stays on
    // the calling thread (and small reads keep their exact sequence of steps). At 1 bit,
    // tiles of a size that is no multiple of 8 share bytes with their neighbours, which a
    // line merges into; those stay on the calling thread too.
    rules.parallelMinimumPixels = 4 * 1000 * 1000;
    rules.parallelMinimumStoredTiles = 16;
    rules.sharedBytesOnThreads = false;
    return rules;
}

// Places every tile into the bitmap of `pixels`. ok, or why not (outOfMemory when a tile's
// working memory cannot be obtained: a tile not placed would leave a hole in an image
// reported as read).
ReadStatus PlaceTiles(ReadContext& context, const IngrTileDirectory& directory,
                      const PackedDibPixels& pixels) {
    RasterInfo info;
    info.header = context.header;
    info.dataOffset = static_cast<std::uint64_t>(context.dataOffset);
    info.tileDataTypeCode = directory.tileDataTypeCode;
    info.tileSize = directory.tileSize;
    TileReader reader;
    const HeaderRefusal refusal = reader.Open(context.file, info, &context.workingMemory);
    if (refusal.status != ReadStatus::ok) return refusal.status;
    // White at 1 bit, palette entry 0 at 8 bits: what the new bitmap holds already.
    reader.SetFill(0);
    reader.SetRules(FilterTileRules());
    if (context.width == 0 || context.lines == 0) return ReadStatus::ok;
    // Image line 0 is the bitmap's last row.
    const auto stride = static_cast<std::ptrdiff_t>(pixels.rowStride);
    std::uint8_t* const topLine =
        pixels.rows + static_cast<std::ptrdiff_t>(context.lines - 1) * stride;
    return reader.PlaceTiles(topLine, -stride);
}

}  // namespace

ReadStatus ReadType65Tiles(ReadContext& context) {
    context.file.Read(context.headerBlock2, sizeof context.headerBlock2);  // short: zeros
    // D0, twice the words to follow plus 4, is the data offset for every header we accept.
    const auto directoryOffset = static_cast<std::uint64_t>(context.dataOffset);
    context.file.Seek(directoryOffset);
    context.file.Read(context.tileDirectory, sizeof context.tileDirectory);
    const IngrTileDirectory directory = ParseTileDirectory(context.tileDirectory);

    // Tiles of any other coding are not ours to read (the probe turns such files away too).
    if (!ModuleReadsTileType(directory.tileDataTypeCode)) return ReadStatus::unsupportedType;
    // A tile size of 0, also what a file cut short inside its directory gives, makes no grid.
    if (directory.tileSize == 0) return ReadStatus::badHeader;
    // A grid whose entry table would not fit in 32 bits is refused; no real file has one.
    const std::uint64_t across =
        (std::uint64_t{context.width} + directory.tileSize - 1) / directory.tileSize;
    const std::uint64_t down =
        (std::uint64_t{context.lines} + directory.tileSize - 1) / directory.tileSize;
    if (across * down > UINT32_MAX / tileEntrySize) return ReadStatus::badHeader;

    PackedDibPixels pixels{};
    const ReadStatus created = CreateImageBitmap(
        context.width, context.lines,
        ShapeFor(directory.tileDataTypeCode, ColorTableType(context.headerBlock2)), context.bitmap,
        pixels);
    if (created != ReadStatus::ok) return created;

    context.LimitWorkingMemory(pixels.imageBytes);
    if (const ReadStatus placed = PlaceTiles(context, directory, pixels);
        placed != ReadStatus::ok) {
        return placed;
    }
    context.bitmap.Unlock();

    const std::uint8_t orientation = context.header.scanlineOrientation;
    if (orientation == orientationTurnClockwise || orientation == orientationTurnCounterclockwise) {
        const HGLOBAL turned = RotatePackedDib(context.bitmap.Get(),
                                               orientation == orientationTurnClockwise ? 270 : 90,
                                               context.bitmap.Blocks());
        // The rotation accepts every bitmap this branch builds, so no turned copy means its
        // memory could not be obtained (or its size would not fit in 32 bits); handing back
        // the bitmap unturned would report a wrong picture as read.
        if (turned == nullptr) return ReadStatus::outOfMemory;
        context.bitmap.Reset(turned);
    }
    return ReadStatus::ok;
}

}  // namespace qz
