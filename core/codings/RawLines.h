// Uncompressed lines: data types 2 (8-bit), 3 (16-bit), 4 (32-bit), 5 and 6 (32- and 64-bit
// float) and 28 (colour, red, green, blue per pixel). Samples are little-endian in the file
// and packed without padding; each line is read straight into the caller's line.
#ifndef QZ_INGR_RAW_LINES_H
#define QZ_INGR_RAW_LINES_H

#include <memory>

#include "core/codings/LineDecoder.h"

namespace qz {

std::unique_ptr<LineDecoder> MakeRawLineDecoder(const LineShape& shape, std::size_t lineBytes,
                                                ByteStream& file, const LineOptions& options);

}  // namespace qz

#endif
