// Look-up tables for the mode codes and the run-length code words, so that the line
// decoder reads a whole code from a peek of several bits instead of one tree step per bit.
// Both are derived, when the code is built, from the same code words that the code trees
// are laid out from (G4CodeTrees.cpp), and an entry gives exactly what reading the code bit
// by bit gives: the same result after the same number of bits.
//
// A peek holds the next coded bits with the first bit in bit 0 (the bit buffer's order).
// Bits of a peek beyond an entry's length do not matter to it: any value of them gives the
// same entry.
#ifndef QZ_G4_G4_CODE_TABLES_H
#define QZ_G4_G4_CODE_TABLES_H

#include <array>
#include <cstdint>

namespace qz {

// The modes of two-dimensional coding; a vertical mode's value is its offset from b1.
enum class G4Mode : std::int32_t {
    VL3 = -3,
    VL2 = -2,
    VL1 = -1,
    V0 = 0,
    VR1 = 1,
    VR2 = 2,
    VR3 = 3,
    Pass = 4,
    Horizontal = 5,
    EndOfBlock = 6,
};

// Mode codes are at most 7 bits; six 0 bits are the start of the end-of-block pattern.
constexpr int g4ModePeekBits = 7;

struct G4ModeEntry {
    std::int8_t mode;     // a G4Mode value
    std::uint8_t length;  // bits of the code; for EndOfBlock the six 0 bits, 18 more follow
};

using G4ModeTable = std::array<G4ModeEntry, 1u << g4ModePeekBits>;
extern const G4ModeTable g4ModeTable;

// Run-length code words are at most 13 bits: a first table over 9 bits, and for the code
// words that are longer a second table over the next 4 bits.
constexpr int g4RunPeekBits = 9;
constexpr int g4RunSecondPeekBits = 4;
constexpr int g4RunLongestCode = g4RunPeekBits + g4RunSecondPeekBits;
// Tree nodes 9 bits deep that are not leaves: one second table each. The white tree has 2
// (under the extended make-up words), the black tree 13; both tables have room for 13.
constexpr int g4RunSecondTables = 13;

struct G4RunEntry {
    // The run length of the code word, or the invalid run (-1) for eight 0 bits, which no
    // code word begins with. In a first-table entry of length 0: where its second table
    // starts in `second`.
    std::int16_t value;
    std::uint8_t length;  // bits of the code word (or the eight 0 bits); 0: see `second`
    std::uint8_t unused;
};

struct G4RunCodeTable {
    G4RunEntry first[1 << g4RunPeekBits];
    G4RunEntry second[g4RunSecondTables << g4RunSecondPeekBits];
};

extern const G4RunCodeTable whiteRunCodeTable;
extern const G4RunCodeTable blackRunCodeTable;

// The mode code at the front of `peek` (at least g4ModePeekBits valid bits).
constexpr G4ModeEntry LookUpMode(std::uint64_t peek) {
    return g4ModeTable[peek & ((1u << g4ModePeekBits) - 1)];
}

// The run-length code word at the front of `peek` (at least g4RunLongestCode valid bits).
constexpr G4RunEntry LookUpRunCode(const G4RunCodeTable& table, std::uint64_t peek) {
    const G4RunEntry entry = table.first[peek & ((1u << g4RunPeekBits) - 1)];
    if (entry.length != 0) return entry;
    const auto index = static_cast<std::uint64_t>(entry.value) +
                       ((peek >> g4RunPeekBits) & ((1u << g4RunSecondPeekBits) - 1));
    return table.second[index];
}

}  // namespace qz

#endif
