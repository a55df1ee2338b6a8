// Data types 29 (8-bit) and 27 (colour): lines of byte runs. A coded plane-line is a
// sequence of packets, each led by a count byte c: 1..127, c literal bytes follow;
// 128..255, one byte follows, repeated 256 - c times. A type 29 line is one plane-line; a
// type 27 line is three (red, green, blue), each coded on its own, delivered interleaved.
// Every plane-line holds exactly `width` samples; no packet crosses into the next one.
#ifndef QZ_INGR_BYTE_RUN_LINES_H
#define QZ_INGR_BYTE_RUN_LINES_H

#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

std::unique_ptr<LineDecoder> MakeByteRunLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                    ByteStream& file, WorkingMemoryBudget* budget,
                                                    const LineOptions& options);

}  // namespace qz

#endif
