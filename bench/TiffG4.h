// Group 4 through libtiff: encoding the generated pictures (every Group 4 byte that the
// benchmarks read comes from libtiff's encoder), and the peer's decode that our reads are
// timed against. All TIFF files live in memory.
//
// Intergraph Group 4 data is taken from each byte least significant bit first, which is
// TIFF's FillOrder 2. The encoder is run with the usual order (most significant bit first)
// and the bytes are bit-reversed afterwards, so the result never depends on how an encoder
// treats the fill order; the peer decodes those same reversed bytes from a TIFF that says
// FillOrder 2.
#ifndef QZ_BENCH_TIFF_G4_H
#define QZ_BENCH_TIFF_G4_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BilevelImage.h"

namespace qzbench {

using Bytes = std::vector<std::uint8_t>;

// The Group 4 (T.6) coding of `image`, ended by the end-of-block pattern, least significant
// bit first. Empty when libtiff fails; `error` then says why.
Bytes EncodeGroup4(const BilevelImage& image, std::string& error);

// A one-strip TIFF, FillOrder 2, white is 0, holding `group4` (as EncodeGroup4 gives it) as
// the coded data of a width x height image. With `lsbFirst` false the bytes are turned
// back to the usual order and the TIFF says FillOrder 1, as most Group 4 TIFFs do.
Bytes WrapGroup4InTiff(const Bytes& group4, std::int32_t width, std::int32_t height,
                       std::string& error, bool lsbFirst = true);

// libtiff's read of such a TIFF: opening it from memory (mapped, so the coded bytes are not
// copied) and decoding its strip into a new buffer of `size` bytes: packed rows of
// (width + 7) / 8 bytes, the top row first, 1 for black. Null when libtiff fails.
std::unique_ptr<std::uint8_t[]> DecodeTiffStrip(const Bytes& tiff, std::size_t& size);

}  // namespace qzbench

#endif
