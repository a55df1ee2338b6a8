#include "ReadBranches.h"

#include "PackedDib.h"
#include "ingr/Type2Rows.h"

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

// Not read yet: these data types are refused until their decoders are in place.
QzStatus ReadBilevelRunLengthBranch(ReadContext&) { return E_FAIL; }
QzStatus ReadGroup4Branch(ReadContext&) { return E_FAIL; }
QzStatus ReadColourRunLengthBranch(ReadContext&) { return E_FAIL; }
QzStatus ReadTiledBranch(ReadContext&) { return E_FAIL; }

}  // namespace qz
