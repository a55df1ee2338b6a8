// Pixel rows of a bitmap block in the forms that PNG and TIFF store: top line first, RGB
// order instead of the block's blue-green-red, and grey levels in place of palette indices
// where the palette holds only greys.
#ifndef INGR_CONVERT_ROW_CONVERSION_H
#define INGR_CONVERT_ROW_CONVERSION_H

#include <cstdint>

#include "DibImage.h"

namespace ingrconvert {

// How a 1-bit palette is stored as a bilevel grey image: when both entries are black or
// white, the grey of each index is known, and a bit of the output is 1 for white.
struct BilevelGreys {
    bool isBilevel = false;  // both entries are black (0) or white (255)
    bool indexWhite[2] = {false, false};
};
BilevelGreys ClassifyBilevelPalette(const DibImage& image);

// (Width + 7) / 8 bytes: bit 1 for white when `oneIsWhite`, for black otherwise; the
// leftmost pixel in the most significant bit.
void BilevelLine(const DibImage& image, std::uint32_t line, const BilevelGreys& greys,
                 bool oneIsWhite, std::uint8_t* out);
// Width bytes: the grey level of each pixel of an 8-bit image with a grey palette.
void GreyLine(const DibImage& image, std::uint32_t line, std::uint8_t* out);
// Width bytes: the palette index of each pixel of an 8-bit image.
void IndexLine(const DibImage& image, std::uint32_t line, std::uint8_t* out);
// 3 × width bytes, red, green, blue, from a 24-bit image.
void RgbLine(const DibImage& image, std::uint32_t line, std::uint8_t* out);

}  // namespace ingrconvert

#endif
