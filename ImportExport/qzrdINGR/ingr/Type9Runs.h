// Data type 9: a two-colour image as run lengths. Each line is one record of 16-bit
// little-endian words: an unused word, n, another unused word, then n - 1 run lengths
// (none when n is 0 or 1). The runs alternate black, white, black, ... from the left edge;
// a zero-length run covers nothing but still switches the colour. Records lie back to back,
// the top line first.
#ifndef QZ_INGR_TYPE9_RUNS_H
#define QZ_INGR_TYPE9_RUNS_H

#include <cstdint>

#include "core/platform/ByteStream.h"

namespace qz {

// Reads `lines` records from where `file` stands and draws their black runs (index 0) into
// the bottom-up rows of an 8-bit bitmap whose pixel area, padding included, is already 255
// (white). Only pixels 0 to width - 1 of each row are ever written. A file that ends early
// leaves the rest of the image white.
void ReadType9Runs(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                   std::uint8_t* pixelRows, std::uint32_t rowStride);

}  // namespace qz

#endif
