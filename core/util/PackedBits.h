// Bit runs in packed bilevel lines (8 pixels per byte, the first pixel in the most
// significant bit): runs that a decoder sets in a line, and how a tile's line lands in an
// image line at a column that need not be a multiple of 8, leaving the neighbouring pixels
// of the bytes it shares as they were.
#ifndef QZ_UTIL_PACKED_BITS_H
#define QZ_UTIL_PACKED_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz {

// Sets pixels firstPixel to firstPixel + count - 1 of `destination` to pixels 0 to count - 1
// of `source`; reads only the (count + 7) / 8 bytes of `source`.
void CopyBits(const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination,
              std::uint64_t firstPixel);

// Sets pixels firstPixel to firstPixel + count - 1 of `destination` to 0.
void ClearBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count);

// The same, to 1.
void SetBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count);

// Sets pixels start to end - 1 (start < end) of a line whose bits there are 0.
inline void SetPackedBits(std::uint8_t* line, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t first = start / 8;
    const std::uint64_t last = (end - 1) / 8;
    const auto head = static_cast<std::uint8_t>(0xFFu >> (start % 8));
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - (end - 1) % 8));
    if (first == last) {
        line[first] |= static_cast<std::uint8_t>(head & tail);
        return;
    }
    line[first] |= head;
    if (last > first + 1)
        std::memset(line + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    line[last] |= tail;
}

}  // namespace qz

#endif
