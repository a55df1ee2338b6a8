// Colour planes to the pixels of a 24-bit bitmap row: pixel x takes bytes 3x, 3x + 1 and
// 3x + 2 from blue[x], green[x] and red[x].
#ifndef QZ_INGR_COLOUR_INTERLEAVE_H
#define QZ_INGR_COLOUR_INTERLEAVE_H

#include <cstdint>

namespace qz {

// Writes the first 3 * width bytes of `row` and nothing behind them.
void InterleavePlanes(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                      std::uint32_t width, std::uint8_t* row);

}  // namespace qz

#endif
