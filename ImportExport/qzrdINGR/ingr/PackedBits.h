// Setting runs of pixels in a packed bilevel line: 8 pixels per byte, the first in the most
// significant bit.
#ifndef QZ_INGR_PACKED_BITS_H
#define QZ_INGR_PACKED_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz {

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
