/*
 * Copies and fills runs of pixels by cutting them at the destination's byte boundaries. Each piece
 * then lies in one destination byte, which StoreBits merges under a mask, while FetchBits gathers
 * the matching source pixels from one or two bytes.
 */
#include "core/util/PackedBits.h"

#include <algorithm>

namespace qz {

namespace {

// `count` (1 to 8) pixels of `source` from pixel `first`, right-aligned.
unsigned FetchBits(const std::uint8_t* source, std::uint32_t first, unsigned count) {
    const std::uint8_t* byte = source + first / 8;
    const unsigned skip = first % 8;
    unsigned word = static_cast<unsigned>(byte[0]) << 8;
    if (skip + count > 8) word |= byte[1];  // only when the run reaches the next byte
    // For first 6 and count 4, both bytes are loaded, the word moves right by 6 and the mask keeps
    // 4 bits.
    return (word >> (16 - skip - count)) & ((1u << count) - 1);
}

// Writes `count` (1 to 8) right-aligned `bits` into the byte at `pixel`, which holds them all.
void StoreBits(std::uint8_t* destination, std::uint64_t pixel, unsigned count, unsigned bits) {
    std::uint8_t& byte = destination[pixel / 8];
    // Pixel 10 with count 3 gives shift 3 and mask 0x38, so the other five bits survive.
    const unsigned shift = 8 - static_cast<unsigned>(pixel % 8) - count;
    const unsigned mask = ((1u << count) - 1) << shift;
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((bits << shift) & mask));
}

void FillBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count, bool on) {
    for (std::uint32_t done = 0; done < count;) {
        const std::uint64_t pixel = firstPixel + done;
        const unsigned take = std::min<std::uint32_t>(8 - pixel % 8, count - done);
        StoreBits(destination, pixel, take, on ? 0xFFu : 0u);
        done += take;
    }
}

}  // namespace

void CopyBits(const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination,
              std::uint64_t firstPixel) {
    for (std::uint32_t done = 0; done < count;) {
        const std::uint64_t pixel = firstPixel + done;
        // From pixel 5, a run of 12 is cut into 3, 8 and 1; a count of 0 writes nothing.
        const unsigned take = std::min<std::uint32_t>(8 - pixel % 8, count - done);
        StoreBits(destination, pixel, take, FetchBits(source, done, take));
        done += take;
    }
}

void ClearBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count) {
    FillBits(destination, firstPixel, count, false);
}

void SetBits(std::uint8_t* destination, std::uint64_t firstPixel, std::uint32_t count) {
    FillBits(destination, firstPixel, count, true);
}

}  // namespace qz
