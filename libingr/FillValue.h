// What the pixels that a file does not hold show: the part a damaged file lost, and tiles
// that store nothing. White where the samples are a picture, 0 where they are measurements.
#ifndef INGR_LIBRARY_FILL_VALUE_H
#define INGR_LIBRARY_FILL_VALUE_H

#include <cstdint>

#include "core/format/RasterInfo.h"

namespace qz::library {

struct FillValue {
    std::uint16_t sample = 0;  // the sample value, in every band
    bool white = false;        // it shows white (false: a plain 0 of 16-bit, 32-bit or float)
};

// With a colour table that the samples index (one band of bilevel, 8- or 16-bit unsigned
// samples), the entry nearest white, the lowest of equals, among those a sample can reach;
// bilevel without a table 0 (1 is black there); 8-bit and colour samples 255; wider samples
// 0.
FillValue FillValueOf(const RasterInfo& info);

// Whether the samples of `info` index its colour table (what INGR_READ_EXPAND_COLOURS takes).
bool SamplesIndexColourTable(const RasterInfo& info);

}  // namespace qz::library

#endif
