// Bit runs in packed bilevel lines (8 pixels per byte, the first pixel in the most
// significant bit): how a tile's line lands in an image line at a column that need not be a
// multiple of 8, leaving the neighbouring pixels of the bytes it shares as they were.
#ifndef QZ_TILES_PACKED_BITS_H
#define QZ_TILES_PACKED_BITS_H

#include <cstdint>

namespace qz {

// Sets pixels firstPixel to firstPixel + count - 1 of `destination` to pixels 0 to count - 1
// of `source`; reads only the (count + 7) / 8 bytes of `source`.
void CopyBits(const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination,
              std::uint64_t firstPixel);

// Sets pixels firstPixel to firstPixel + count - 1 of `destination` to 0.
void ClearBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count);

// The same, to 1.
void SetBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count);

}  // namespace qz

#endif
