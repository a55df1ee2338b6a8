// The module's bitmap block as a row source: the picture it shows, read in place, top line
// first. Its layout follows the block: 1 bit with a palette of black and white is bilevel
// (1 white when the first entry is black, else black), other pairs of colours a 1-bit
// palette; 8 bits with a palette of greys are grey levels, others a palette of 256
// entries (those the block does not hold black); 24 bits are RGB. Lines already in that
// form are handed out where they lie; the others are made over a band at a time. The BMP
// writer takes the block itself (Packed).
#ifndef INGR_CONVERT_BLOCK_SOURCE_H
#define INGR_CONVERT_BLOCK_SOURCE_H

#include <cstdint>
#include <span>

#include "DibImage.h"
#include "RowConversion.h"
#include "RowSource.h"

namespace ingrconvert {

class BlockSource final : public RowSource {
public:
    // `block` and `image`, its view, must outlive the source.
    BlockSource(std::span<const std::uint8_t> block, const DibImage& image);

    bool ReadBands(const BandPlan& plan, const BandTaker& take, std::string& error) override;
    std::optional<PackedBitmap> Packed() const override {
        return PackedBitmap{block_, image_.PixelOffset()};
    }

private:
    std::span<const std::uint8_t> block_;
    const DibImage& image_;
    LineForm form_ = LineForm::stored;
};

}  // namespace ingrconvert

#endif
