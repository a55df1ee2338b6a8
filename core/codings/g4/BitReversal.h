// The byte bit-reversal table: bit i of a byte becomes bit 7 - i. Group 4 data of Intergraph
// files is stored with the first coded bit in the least significant bit of each byte, the
// order in which the decoder's bit buffer takes bits; data stored the other way round is
// turned over with this table as it is filled in.
#ifndef QZ_G4_BIT_REVERSAL_H
#define QZ_G4_BIT_REVERSAL_H

#include <array>
#include <cstdint>

namespace qz {

constexpr std::array<std::uint8_t, 256> MakeBitReversalTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((byte >> bit) & 1u) reversed |= 0x80u >> bit;
        }
        table[byte] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}

inline constexpr std::array<std::uint8_t, 256> bitReversal = MakeBitReversalTable();

static_assert(bitReversal[0x01] == 0x80 && bitReversal[0x03] == 0xC0);
static_assert(bitReversal[0x0F] == 0xF0 && bitReversal[0xAC] == 0x35);

}  // namespace qz

#endif
