// Group 4 test strips written as annotated bit strings: "001 1011 011 1" is horizontal
// mode, white run 4, black run 4, V0. Only 0 and 1 count; spaces and anything else are
// there for the reader. The bits are packed the way Intergraph type 24 stores them, the
// first bit in the least significant bit of each byte, and the last byte is padded with 0.
#ifndef QZ_TESTS_G4_BITS_H
#define QZ_TESTS_G4_BITS_H

#include <string_view>

#include "IngrFileBuilder.h"

namespace qztest {

// The 24 bits of the end-of-block pattern (two EOL code words).
inline constexpr std::string_view endOfBlockBits = "000000000001 000000000001";

Bytes PackG4Bits(std::string_view annotatedBits);

// A type 24 file of `width` x `lines` holding `data`.
Bytes Type24File(std::uint32_t width, std::uint32_t lines, const Bytes& data);

}  // namespace qztest

#endif
