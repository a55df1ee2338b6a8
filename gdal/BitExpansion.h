// Bilevel rows come from the library packed, 8 pixels a byte with the first pixel in the
// most significant bit; GDAL's Byte bands want one byte per pixel, 0 or 1. Spreading them
// with a table of eight-byte patterns costs one store per packed byte, far less than a
// per-pixel conversion.
#ifndef INGR_GDAL_BITEXPANSION_H
#define INGR_GDAL_BITEXPANSION_H

#include <cstdint>

// Writes `width` bytes of value 0 or 1 from the first `width` bits of `packed`.
void ExpandBits(const std::uint8_t* packed, std::uint32_t width, std::uint8_t* bytes);

#endif
