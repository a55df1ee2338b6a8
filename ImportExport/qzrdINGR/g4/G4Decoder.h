// The whole-image Group 4 decode of type 24 files: the core's Group 4 lines (CCITTG4Dec
// behind the line decoder interface) pulled one by one from the open file, each decoded
// line painted straight into its bottom-up row of a 1-bit bitmap that the caller owns, the
// row's padding bytes set to 0. Every row of the lines decoded is written, whatever the block
// held: the rows the data does not deliver (after the end-of-block pattern, the end of the
// data or damaged codes) are white.
#ifndef QZ_G4_G4_DECODER_H
#define QZ_G4_G4_DECODER_H

#include <cstdint>

#include "core/platform/ByteStream.h"
#include "core/platform/Memory.h"

namespace qz {

class G4Decoder {
public:
    // `sourceFile` stands at the first coded byte; `bitmapRows` is the bitmap's bottom row,
    // and image line k goes to row bitmapHeight - 1 - k. Neither is owned.
    G4Decoder(ByteStream& sourceFile, std::uint8_t* bitmapRows, std::int32_t bitmapWidth,
              std::int32_t bitmapHeight, std::int32_t bitmapStride)
        : imageWidth(bitmapWidth),
          rowStride(bitmapStride),
          imageHeight(bitmapHeight),
          file(sourceFile),
          pixelRows(bitmapRows) {}

    // Charges the decode's working memory to `budget` (none: not limited beyond memory).
    void UseWorkingMemoryBudget(WorkingMemoryBudget* budget) { workingMemory = budget; }
    // Decodes lines of `width` pixels into the bitmap's rows, at most `lines` of them (the
    // bitmap's height). False when the working memory cannot be obtained, at the start or
    // as the decode's lists grow with the coded data; the rows are then not all decoded.
    // Lines without pixels, or no lines, read nothing and obtain nothing.
    bool Decode(std::int32_t width, std::int32_t lines);
    // The lines the decode delivered, from the top: those before the first it did not.
    std::int32_t RowsDelivered() const { return rowsDelivered; }

private:
    [[maybe_unused]] std::int32_t imageWidth;  // the rows are as wide as the decoded lines
    std::int32_t rowStride;
    std::int32_t imageHeight;
    ByteStream& file;
    std::uint8_t* pixelRows;
    std::int32_t rowsDelivered = 0;
    WorkingMemoryBudget* workingMemory = nullptr;
};

}  // namespace qz

#endif
