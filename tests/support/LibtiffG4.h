// libtiff's Group 4 codec as the independent reader and writer of the tests: bilevel rows
// encoded into one strip with FillOrder 2 (first coded bit in the least significant bit, as
// Intergraph type 24 stores it), and such a strip decoded back to rows.
//
// Rows are packed most significant bit first, (width + 7) / 8 bytes each, 1 = black.
#ifndef QZ_TESTS_LIBTIFF_G4_H
#define QZ_TESTS_LIBTIFF_G4_H

#include <cstdint>
#include <vector>

#include "IngrFileBuilder.h"

namespace qztest {

// The coded strip as stored in the file.
Bytes EncodeG4WithLibtiff(std::uint32_t width, const std::vector<Bytes>& rows);
// `lines` rows decoded from a stored strip.
std::vector<Bytes> DecodeG4WithLibtiff(std::uint32_t width, std::uint32_t lines,
                                       const Bytes& strip);

}  // namespace qztest

#endif
