// The whole-image Group 4 decoder of type 24 files: coded bytes from the open file, each
// decoded line painted straight into its bottom-up row of a 1-bit bitmap that the caller
// owns, the row's padding bytes set to 0.
#ifndef QZ_G4_G4_DECODER_H
#define QZ_G4_G4_DECODER_H

#include <cstdint>

#include "core/codings/g4/CCITTG4Dec.h"
#include "core/platform/ByteStream.h"

namespace qz {

class G4Decoder final : public CCITTG4Dec {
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

    std::int32_t RowsDelivered() const { return rowsDelivered; }
    // Makes every row that no line was delivered to white, for a bitmap that did not
    // arrive white: after a decode, the rows above the last line delivered.
    void ClearRowsNotDelivered();

protected:
    int ReadData(std::uint8_t* destination, int count) override;
    bool PutLine(const std::uint8_t* row, std::int32_t pixels) override;
    bool PutChangingElements(const std::int32_t*, std::int32_t) override { return true; }
    std::uint8_t* RowToPaintInPlace(std::int32_t row) override;

private:
    [[maybe_unused]] std::int32_t imageWidth;  // not needed to place a row; kept with the shape
    std::int32_t rowStride;
    std::int32_t imageHeight;
    ByteStream& file;
    std::uint8_t* pixelRows;
    std::int32_t rowsDelivered = 0;
};

}  // namespace qz

#endif
