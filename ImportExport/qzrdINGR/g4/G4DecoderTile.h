// The Group 4 decoder of one tile of a tiled file: coded bytes from the open file, each
// decoded line copied into the tile's place in a larger 1-bit bottom-up bitmap that the
// caller owns. Tile lines below the image's last line are decoded but not copied.
#ifndef QZ_G4_G4_DECODER_TILE_H
#define QZ_G4_G4_DECODER_TILE_H

#include <cstdint>

#include "core/codings/g4/CCITTG4Dec.h"
#include "core/platform/ByteStream.h"

namespace qz {

class G4DecoderTile final : public CCITTG4Dec {
public:
    // The tile's top left pixel is (tileX, tileY), tileY counted from the image's top line.
    G4DecoderTile(ByteStream& sourceFile, std::uint8_t* bitmapRows, std::int32_t bitmapWidth,
                  std::int32_t bitmapHeight, std::int32_t bitmapStride, std::int64_t left,
                  std::int64_t top)
        : imageWidth(bitmapWidth),
          rowStride(bitmapStride),
          imageHeight(bitmapHeight),
          file(sourceFile),
          pixelRows(bitmapRows),
          tileX(left),
          tileY(top) {}

protected:
    int ReadData(std::uint8_t* destination, int count) override;
    bool PutLine(const std::uint8_t* row, std::int32_t pixels) override;
    bool PutChangingElements(const std::int32_t*, std::int32_t) override { return true; }

private:
    std::int32_t imageWidth;
    std::int32_t rowStride;
    std::int32_t imageHeight;
    ByteStream& file;
    std::uint8_t* pixelRows;
    std::int32_t rowsDelivered = 0;
    std::int64_t tileX;  // 64 bits: column * tile size may not fit in 32
    std::int64_t tileY;
};

}  // namespace qz

#endif
