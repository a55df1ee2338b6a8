// libtiff's Group 4 codec as the independent coder and reader of the tests, the benchmarks
// and the samples' generator: bilevel rows coded into one strip, such a strip decoded back
// to rows, and a strip wrapped in a one-strip TIFF for a peer to read. Every TIFF lives in
// memory.
//
// Rows are packed most significant bit first, (width + 7) / 8 bytes each, 1 = black. A
// strip is stored as Intergraph type 24 data and Group 4 tiles store it: the lines one after
// another, the end-of-block pattern behind the last, each byte filled from its least
// significant bit (TIFF's FillOrder 2). libtiff codes with the usual order and the bytes
// are turned afterwards, so the code never depends on how the encoder treats a fill order.
#ifndef QZ_TESTS_LIBTIFF_G4_H
#define QZ_TESTS_LIBTIFF_G4_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "IngrFileBuilder.h"

namespace qztest {

// True for a black pixel at column x of line y (0 = top).
using BilevelPixels = std::function<bool(std::uint32_t x, std::uint32_t y)>;

// `lines` rows of `width` pixels of `black`, packed as above.
Bytes PackBilevelRows(std::uint32_t width, std::uint32_t lines, const BilevelPixels& black);

// The coded strip of `lines` packed rows at `rows`. Throws std::runtime_error when libtiff
// fails, naming its message.
Bytes EncodeG4WithLibtiff(std::uint32_t width, std::uint32_t lines, const std::uint8_t* rows);
// The same of rows held one by one; throws std::invalid_argument for a row of another size.
Bytes EncodeG4WithLibtiff(std::uint32_t width, const std::vector<Bytes>& rows);

// `lines` rows decoded from a stored strip. A strip that is damaged or ends early gives
// what libtiff decoded of it, the rest of the rows 0 (white).
std::vector<Bytes> DecodeG4WithLibtiff(std::uint32_t width, std::uint32_t lines,
                                       const Bytes& strip);

// A one-strip TIFF, white is 0, holding `strip` as the coded data of a width x lines image,
// saying FillOrder 2; with `lsbFirst` false the bytes are turned back to the usual order
// and it says FillOrder 1, as most Group 4 TIFFs do. Throws std::runtime_error when libtiff
// fails.
Bytes WrapG4InTiff(const Bytes& strip, std::uint32_t width, std::uint32_t lines,
                   bool lsbFirst = true);

// libtiff's read of such a TIFF, the peer that reads are timed against: opened from memory
// (mapped, so the coded bytes are not copied) and its strip decoded into a new buffer of
// `size` bytes of packed rows, the top row first. The bits after a row's last pixel are
// what libtiff leaves there: the buffer is not cleared, so that a timed read does no more
// than the peer's own. Null when libtiff fails or decodes less than the whole strip.
std::unique_ptr<std::uint8_t[]> DecodeG4Tiff(const Bytes& tiff, std::size_t& size);

}  // namespace qztest

#endif
