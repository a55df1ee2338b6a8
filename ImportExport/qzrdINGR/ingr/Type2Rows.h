// Data type 2: uncompressed 8-bit samples, `width` bytes per line, lines back to back with
// nothing between them, the top line first.
#ifndef QZ_INGR_TYPE2_ROWS_H
#define QZ_INGR_TYPE2_ROWS_H

#include <cstdint>

#include "core/platform/ByteStream.h"

namespace qz {

// Reads `lines` lines of `width` bytes from where `file` stands into the bottom-up rows of
// an 8-bit bitmap. Pixels that the file does not hold come out 255 (white).
void ReadType2Rows(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                   std::uint8_t* pixelRows, std::uint32_t rowStride);

}  // namespace qz

#endif
