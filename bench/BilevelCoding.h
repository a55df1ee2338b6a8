// The benchmarks' bilevel images in Group 4, coded by libtiff through the fixtures' one
// wrapper of its codec (LibtiffG4.h), with failures reported as messages the way every
// benchmark input reports them.
#ifndef QZ_BENCH_BILEVEL_CODING_H
#define QZ_BENCH_BILEVEL_CODING_H

#include <cstdint>
#include <string>

#include "BilevelImage.h"
#include "LibtiffG4.h"

namespace qzbench {

using Bytes = qztest::Bytes;

// The Group 4 (T.6) coding of `image`, ended by the end-of-block pattern, least significant
// bit first. Empty when libtiff fails; `error` then says why.
Bytes EncodeGroup4(const BilevelImage& image, std::string& error);

// `group4` (as EncodeGroup4 gives it) as the one strip of a width x height TIFF, FillOrder 2,
// or with `lsbFirst` false turned to FillOrder 1. Empty when libtiff fails; `error` then
// says why. libtiff's read of it is qztest::DecodeG4Tiff.
Bytes WrapGroup4InTiff(const Bytes& group4, std::int32_t width, std::int32_t height,
                       std::string& error, bool lsbFirst = true);

}  // namespace qzbench

#endif
