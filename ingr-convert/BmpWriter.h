// BMP output: a 14-byte BITMAPFILEHEADER followed by the module's block exactly as it was
// handed back (header, palette, bottom-up rows), so the file is a byte-for-byte record of
// what the module produced.
#ifndef INGR_CONVERT_BMP_WRITER_H
#define INGR_CONVERT_BMP_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DibImage.h"

namespace ingrconvert {

constexpr std::size_t bmpFileHeaderSize = 14;

// Nothing when the file would be larger than the 32-bit size field of the header allows.
std::optional<std::vector<std::uint8_t>> EncodeBmp(const std::vector<std::uint8_t>& block,
                                                   const DibImage& image, std::string& error);

}  // namespace ingrconvert

#endif
