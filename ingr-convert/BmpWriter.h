// BMP output: a 14-byte BITMAPFILEHEADER followed by the module's block exactly as it was
// handed back (header, palette, bottom-up rows), so the file is a byte-for-byte record of
// what the module produced. The block is written from where it lies.
#ifndef INGR_CONVERT_BMP_WRITER_H
#define INGR_CONVERT_BMP_WRITER_H

#include <cstdint>
#include <span>
#include <string>

#include "DibImage.h"
#include "OutputSink.h"

namespace ingrconvert {

constexpr std::size_t bmpFileHeaderSize = 14;

// False when the file would be larger than the 32-bit size field of the header allows, or
// when the sink fails.
bool WriteBmp(std::span<const std::uint8_t> block, const DibImage& image, OutputSink& sink,
              std::string& error);

}  // namespace ingrconvert

#endif
