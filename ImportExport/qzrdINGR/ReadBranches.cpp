#include "ReadBranches.h"

#include <optional>

#include "PackedDib.h"
#include "core/codings/g4/CCITTG4Dec.h"
#include "g4/G4Decoder.h"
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

ReadStatus ReadUncompressedBranch(ReadContext& context) {
    SeekToRasterData(context);
    PackedDibPixels pixels{};
    const ReadStatus status =
        CreateImageBitmap(context.width, context.lines, greyDibShape, context.bitmap, pixels);
    if (status != ReadStatus::ok) return status;
    ReadType2Rows(context.file, context.width, context.lines, pixels.rows, pixels.rowStride);
    return ReadStatus::ok;
}

ReadStatus ReadBilevelRunLengthBranch(ReadContext& context) {
    SeekToRasterData(context);
    PackedDibPixels pixels{};  // arrives white, padding included
    const ReadStatus status =
        CreateImageBitmap(context.width, context.lines, runLengthDibShape, context.bitmap, pixels);
    if (status != ReadStatus::ok) return status;
    ReadType9Runs(context.file, context.width, context.lines, pixels.rows, pixels.rowStride);
    return ReadStatus::ok;
}

ReadStatus ReadColourRunLengthBranch(ReadContext& context) {
    SeekToRasterData(context);
    // A bitmap too large for 32 bits cannot be created; refuse it before reserving the
    // plane buffers for it, with the same result as its failed creation.
    const std::optional<PackedDibLayout> layout =
        ComputePackedDibLayout(context.width, context.lines, colourDibShape);
    if (!layout) return ReadStatus::outOfMemory;
    // An image without lines decodes nothing: it obtains no planes either, so that a width
    // alone costs no memory.
    if (context.lines == 0) {
        PackedDibPixels pixels{};
        return CreateImageBitmap(context.width, 0, colourDibShape, context.bitmap, pixels);
    }
    context.LimitWorkingMemory(layout->imageBytes);
    // One buffer per colour plane for the whole read, obtained in the order red, green,
    // blue before the bitmap; released on every path when they go out of scope.
    WorkBuffer<std::uint8_t> red;
    WorkBuffer<std::uint8_t> green;
    WorkBuffer<std::uint8_t> blue;
    if (!red.Allocate(context.width, &context.workingMemory) ||
        !green.Allocate(context.width, &context.workingMemory) ||
        !blue.Allocate(context.width, &context.workingMemory)) {
        return ReadStatus::outOfMemory;
    }
    PackedDibPixels pixels{};
    const ReadStatus status =
        CreateImageBitmap(context.width, context.lines, colourDibShape, context.bitmap, pixels);
    if (status != ReadStatus::ok) return status;
    ReadType27Runs(context.file, context.width, context.lines, pixels.rows, pixels.rowStride,
                   red.Get(), green.Get(), blue.Get());
    return ReadStatus::ok;
}

ReadStatus ReadGroup4Branch(ReadContext& context) {
    SeekToRasterData(context);
    // The decoder refuses lines wider than it can index; an image that has such lines is
    // refused before its bitmap is made, as memory that cannot be obtained.
    if (context.lines != 0 &&
        context.width > static_cast<std::uint32_t>(CCITTG4Dec::maxLineWidth)) {
        return ReadStatus::outOfMemory;
    }
    PackedDibPixels pixels{};  // arrives unset: the decode writes every row, padding included
    const ReadStatus status = CreateImageBitmap(context.width, context.lines,
                                                paintedBilevelDibShape, context.bitmap, pixels);
    if (status != ReadStatus::ok) return status;
    // The read refuses dimensions with the top bit set, so both fit the decoder's 32 bits.
    const auto width = static_cast<std::int32_t>(context.width);
    const auto lines = static_cast<std::int32_t>(context.lines);
    context.LimitWorkingMemory(pixels.imageBytes);
    G4Decoder decoder(context.file, pixels.rows, width, lines,
                      static_cast<std::int32_t>(pixels.rowStride));
    decoder.UseWorkingMemoryBudget(&context.workingMemory);
    // Without its working memory the decode cannot deliver the image; a white image would
    // then be reported as read, so the read fails instead, and the context frees the bitmap.
    // Damaged or short data leaves the image white from its first line not delivered on.
    if (!decoder.Decode(width, lines)) return ReadStatus::outOfMemory;
    return ReadStatus::ok;
}

ReadStatus ReadTiledBranch(ReadContext& context) {
    return ReadType65Tiles(context);
}

}  // namespace qz
