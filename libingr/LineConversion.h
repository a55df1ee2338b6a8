// From a decoded line (LineDecoder.h's layout) to the samples a read delivers, and from
// those to their place in the caller's buffer, upright or in stored order.
#ifndef INGR_LIBRARY_LINE_CONVERSION_H
#define INGR_LIBRARY_LINE_CONVERSION_H

#include <cstddef>
#include <cstdint>

#include "ReadLayout.h"
#include "core/format/RasterInfo.h"

namespace qz::library {

// Writes the `width` samples of `decoded` to `converted` as `layout` has them (a layout
// whose conversion is not none).
void ConvertLine(const RasterInfo& info, const ReadLayout& layout, std::uint32_t width,
                 const std::uint8_t* decoded, std::uint8_t* converted);

// Writes stored line `line` of a picture `storedWidth` x `storedHeight`, `pixels` in the
// delivered layout, to its place in `buffer` (rows `stride` apart). A turned placement
// writes one column: its rows must have been cleared beforehand when packed.
void PlaceLine(const ReadLayout& layout, std::uint32_t storedWidth, std::uint32_t storedHeight,
               std::uint32_t line, const std::uint8_t* pixels, std::uint8_t* buffer,
               std::size_t stride);

}  // namespace qz::library

#endif
