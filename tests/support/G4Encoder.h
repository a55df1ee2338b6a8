// A Group 4 coder of our own for tests, so that Group 4 pictures can be written without
// libtiff: each line coded against the line above with pass, vertical and horizontal mode,
// the first against a white line, the end-of-block pattern behind the last line, bits
// packed least significant first (as type 24 stores them).
#ifndef QZ_TESTS_G4_ENCODER_H
#define QZ_TESTS_G4_ENCODER_H

#include <cstdint>
#include <vector>

namespace qztest {

// `packedLines`: `height` lines of (width + 7) / 8 bytes, 8 pixels per byte, the first in
// the most significant bit, 1 = black.
std::vector<std::uint8_t> EncodeG4(const std::vector<std::uint8_t>& packedLines,
                                   std::uint32_t width, std::uint32_t height);

}  // namespace qztest

#endif
