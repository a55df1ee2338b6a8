#include "ReadBranches.h"

#include "PackedDib.h"
#include "ingr/Type27Runs.h"
#include "ingr/Type2Rows.h"
#include "ingr/Type9Runs.h"
#include "tiles/Type65Tiles.h"

namespace qz {

namespace {

void SeekToRasterData(ReadContext& context) {
    context.file.Seek(static_cast<std::uint64_t>(context.dataOffset));
}

}  // namespace

QzStatus ReadUncompressedBranch(ReadContext& context) {
    SeekToRasterData(context);
    PackedDibPixels pixels{};
    const QzStatus status =
        CreatePackedDib(context.width, context.lines, greyDibShape, context.bitmap, pixels);
    if (status != S_OK) return status;
    ReadType2Rows(context.file, context.width, context.lines, pixels.rows, pixels.rowStride);
    return S_OK;
}

QzStatus ReadBilevelRunLengthBranch(ReadContext& context) {
    SeekToRasterData(context);
    PackedDibPixels pixels{};  // arrives white, padding included
    const QzStatus status =
        CreatePackedDib(context.width, context.lines, runLengthDibShape, context.bitmap, pixels);
    if (status != S_OK) return status;
    ReadType9Runs(context.file, context.width, context.lines, pixels.rows, pixels.rowStride);
    return S_OK;
}

QzStatus ReadColourRunLengthBranch(ReadContext& context) {
    SeekToRasterData(context);
    // A bitmap too large for 32 bits cannot be created; refuse it before reserving the
    // plane buffers for it, with the same result as its failed creation.
    if (!ComputePackedDibLayout(context.width, context.lines, colourDibShape)) return E_OUTOFMEMORY;
    // One buffer per colour plane for the whole read, obtained in the order red, green,
    // blue before the bitmap; released on every path when they go out of scope.
    WorkBuffer<std::uint8_t> red;
    WorkBuffer<std::uint8_t> green;
    WorkBuffer<std::uint8_t> blue;
    if (!red.Allocate(context.width) || !green.Allocate(context.width) ||
        !blue.Allocate(context.width)) {
        return E_OUTOFMEMORY;
    }
    PackedDibPixels pixels{};
    const QzStatus status =
        CreatePackedDib(context.width, context.lines, colourDibShape, context.bitmap, pixels);
    if (status != S_OK) return status;
    ReadType27Runs(context.file, context.width, context.lines, pixels.rows, pixels.rowStride,
                   red.Get(), green.Get(), blue.Get());
    return S_OK;
}

QzStatus ReadTiledBranch(ReadContext& context) { return ReadType65Tiles(context); }

// Not read yet: refused until its decoder is in place.
QzStatus ReadGroup4Branch(ReadContext&) { return E_FAIL; }

}  // namespace qz
