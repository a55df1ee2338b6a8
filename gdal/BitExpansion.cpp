/*
 * Spreads packed one-bit pixels to bytes: whole packed bytes are copied as eight-byte patterns
 * from a table built at compile time, and the pixels of a last partial byte are shifted out
 * singly.
 */
#include "BitExpansion.h"

#include <array>
#include <cstring>

namespace {

using Spread = std::array<std::uint8_t, 8>;

// Byte value v as eight bytes 0 or 1, its most significant bit first.
constexpr std::array<Spread, 256> MakeSpreads() {
    std::array<Spread, 256> spreads{};
    for (unsigned value = 0; value < 256; ++value) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            spreads[value][bit] = static_cast<std::uint8_t>((value >> (7 - bit)) & 1u);
        }
    }
    return spreads;
}

constexpr std::array<Spread, 256> kSpreads = MakeSpreads();

}  // namespace

void ExpandBits(const std::uint8_t* packed, std::uint32_t width, std::uint8_t* bytes) {
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i) {
        std::memcpy(bytes + 8 * std::size_t{i}, kSpreads[packed[i]].data(), 8);
    }
    // For a width of 10 this writes bytes 8 and 9 from the top two bits of packed[1]; a table copy
    // would run past the row.
    for (std::uint32_t x = whole * 8; x < width; ++x) {
        bytes[x] = static_cast<std::uint8_t>((packed[x / 8] >> (7 - x % 8)) & 1u);
    }
}
