// Pixel rows of a bitmap block in the forms that PNG and TIFF store: top line first, RGB
// order instead of the block's blue-green-red, grey levels in place of palette indices
// where the palette holds only greys, and bilevel bits with a chosen meaning of 1. A line
// that is already in the wanted form is handed out where it lies in the block; only a
// line that must change form is made over, into a buffer of one line.
#ifndef INGR_CONVERT_ROW_CONVERSION_H
#define INGR_CONVERT_ROW_CONVERSION_H

#include <cstdint>
#include <vector>

#include "DibImage.h"

namespace ingrconvert {

// How a 1-bit palette is stored as a bilevel grey image: when both entries are black or
// white, the grey of each index is known, and a bit of the output is 1 for white.
struct BilevelGreys {
    bool isBilevel = false;  // both entries are black (0) or white (255)
    bool indexWhite[2] = {false, false};
};
BilevelGreys ClassifyBilevelPalette(const DibImage& image);

enum class LineForm {
    stored,   // the block's bytes: 1-bit bits or 8-bit palette indices, as they are
    bilevel,  // (width + 7) / 8 bytes of a bilevel image, the leftmost pixel in the top bit
    grey,     // width bytes: the grey level of each pixel of an 8-bit grey palette image
    rgb,      // 3 x width bytes, red, green, blue, of a 24-bit image
};

class ImageLines {
public:
    // `oneIsWhite` says, for bilevel lines, whether a 1 bit is white (else black). May
    // throw std::bad_alloc for the line buffer.
    ImageLines(const DibImage& image, LineForm form, bool oneIsWhite = false);
    // Image line `line` (0 is the top line) in the form asked for; valid until the next
    // call, and to be read only.
    const std::uint8_t* Line(std::uint32_t line);
    // True when every line is handed out where it lies in the block.
    bool InPlace() const { return form_ == LineForm::stored; }

private:
    const DibImage& image_;
    LineForm form_;
    std::uint8_t keepMask_ = 0xFF;    // bilevel: the input bits kept as they are
    std::uint8_t invertMask_ = 0x00;  // bilevel: the input bits turned over
    std::vector<std::uint8_t> buffer_;
};

}  // namespace ingrconvert

#endif
