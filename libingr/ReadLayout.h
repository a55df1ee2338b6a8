// The shape of what a read with given flags delivers, worked out from the header before a
// read touches the caller's buffer: row width and count, bands, bytes per sample, the least
// stride, and what has to happen between a decoded line and the caller's row.
#ifndef INGR_LIBRARY_READ_LAYOUT_H
#define INGR_LIBRARY_READ_LAYOUT_H

#include <cstddef>
#include <cstdint>

#include "Orientation.h"
#include "core/format/RasterInfo.h"
#include "core/format/ReadStatus.h"

namespace qz::library {

enum class SampleConversion : std::uint8_t {
    none,            // rows are the decoder's lines
    bilevelBytes,    // a byte 0 or 1 per bilevel pixel
    colourExpansion  // through the colour table to red, green, blue
};

struct ReadLayout {
    std::uint32_t width = 0;   // of the rows delivered
    std::uint32_t height = 0;  // rows delivered
    std::uint32_t bands = 0;
    std::uint32_t bytesPerSample = 0;
    std::size_t rowBytes = 0;  // the least stride
    bool packedBits = false;   // rows of 8 bilevel pixels per byte, first in the high bit
    SampleConversion conversion = SampleConversion::none;
    Placement placement;  // stored order unless the read is upright
};

// Every flag bit the reads know.
constexpr unsigned knownReadFlags = 7u;

// The layout of a read of `info` with `flags` of lines `storedWidth` samples wide (the
// image's, or a tile's); `upright` applies the orientation. invalidArgument for unknown
// flags; overLimit when a row does not fit in memory's sizes.
ReadStatus MakeReadLayout(const RasterInfo& info, unsigned flags, std::uint32_t storedWidth,
                          std::uint32_t storedHeight, ReadLayout& layout);

// Bytes a buffer of `rows` rows `stride` apart needs for rows of `rowBytes`; false when that
// does not fit in size_t.
bool BufferExtent(std::uint32_t rows, std::size_t stride, std::size_t rowBytes,
                  std::size_t& extent);

}  // namespace qz::library

#endif
