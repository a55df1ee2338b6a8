// From a decoded line (LineDecoder.h's layout) to the samples a read delivers, and from
// those to their place in the caller's buffer, upright or in stored order.
#ifndef INGR_LIBRARY_LINE_CONVERSION_H
#define INGR_LIBRARY_LINE_CONVERSION_H

#include <cstddef>
#include <cstdint>

#include "ReadLayout.h"
#include "core/format/RasterInfo.h"
#include "core/platform/Memory.h"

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

// Places the stored lines of one read, given in order from line 0, in the caller's buffer
// as `layout` says. A turned placement gathers a band of lines (a few MiB at most) and
// turns the band into its columns with the core's transpose kernels, so that the buffer is
// written in whole rows rather than one pixel per cache line; any other placement goes line
// by line (PlaceLine).
class LinePlacer {
public:
    LinePlacer(const ReadLayout& layout, std::uint32_t storedWidth, std::uint32_t storedHeight,
               std::uint8_t* buffer, std::size_t stride);

    // Obtains the band, each of its lines at least `lineBytes` long (room for a line as the
    // decoder delivers it), and the transpose's working memory; false when memory is short.
    bool Prepare(std::size_t lineBytes, WorkingMemoryBudget* budget);

    // Where stored line `line` may be written before Place, so that it need not be copied:
    // its line of the band; null when the placement goes line by line.
    std::uint8_t* LineSlot(std::uint32_t line) const;

    // Stored line `line`, `pixels` in the delivered layout (or its LineSlot). A turned band
    // reaches the buffer when its last line is placed.
    void Place(std::uint32_t line, const std::uint8_t* pixels);

private:
    struct Band {
        std::uint32_t firstColumn;  // of the upright picture: the band's first turned column
        std::uint32_t columns;
        std::uint32_t firstLine;  // the stored line that the band's line 0 holds
    };
    Band BandOf(std::uint32_t line) const;
    void TurnBand(const Band& band);

    const ReadLayout& layout_;
    std::uint32_t storedWidth_;
    std::uint32_t storedHeight_;
    std::uint8_t* buffer_;
    std::size_t stride_;
    std::uint32_t bitsPerPixel_;
    std::uint32_t bandColumns_ = 0;  // 0: line by line
    std::size_t bandStride_ = 0;
    WorkBuffer<std::uint8_t> band_;
    WorkBuffer<std::uint8_t> work_;
};

}  // namespace qz::library

#endif
