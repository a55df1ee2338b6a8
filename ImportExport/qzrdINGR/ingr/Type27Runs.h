// Data type 27: 24-bit colour, every line stored as its red, green and blue planes one
// after the other, each coded on its own with byte runs. Nothing separates planes or lines.
// A coded plane is a sequence of packets, each led by a count byte c taken as signed:
//   c = 1..127     c literal bytes follow;
//   c = -1..-128   one byte follows, repeated -c times (0x80 gives 128 copies);
//   c = 0          one byte follows and is dropped; the packet yields nothing.
// This is not PackBits. A plane is complete once it holds `width` bytes, tested only between
// packets: the last packet is read in full and what it yields beyond the plane is dropped.
#ifndef QZ_INGR_TYPE27_RUNS_H
#define QZ_INGR_TYPE27_RUNS_H

#include <cstdint>

#include "core/platform/ByteStream.h"

namespace qz {

// Decodes `lines` lines from where `file` stands into the bottom-up rows of a 24-bit bitmap
// (blue, green, red per pixel), using the three plane buffers of `width` bytes each as
// scratch; they need not be cleared. Row padding is left as it is. Pixels that the file
// does not hold come out white. The file is read ahead in pieces of 32 KiB, so afterwards it
// may stand anywhere behind the last packet decoded.
void ReadType27Runs(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                    std::uint8_t* pixelRows, std::uint32_t rowStride, std::uint8_t* red,
                    std::uint8_t* green, std::uint8_t* blue);

}  // namespace qz

#endif
