/*
 * Turns a read's flags and the image's header into the shape of the delivered rows (size,
 * placement, sample conversion, bytes per row), and computes how many bytes a buffer of such rows
 * spans.
 */
#include "ReadLayout.h"

#include "FillValue.h"
#include "ingr/ingr.h"

namespace qz::library {

ReadStatus MakeReadLayout(const RasterInfo& info, unsigned flags, std::uint32_t storedWidth,
                          std::uint32_t storedHeight, ReadLayout& layout) {
    // Refused before `layout` is touched.
    if ((flags & ~knownReadFlags) != 0) return ReadStatus::invalidArgument;
    const DataTypeTraits& traits = *info.traits;
    const bool bilevel = traits.bitsPerSample == 1;
    layout = ReadLayout{};
    layout.width = storedWidth;
    layout.height = storedHeight;
    if ((flags & INGR_READ_UPRIGHT) != 0) {
        layout.placement = PlacementOf(info.header.scanlineOrientation);
        // Stored lines become columns: 1000 samples by 600 lines are delivered 600 wide and 1000
        // high.
        if (layout.placement.turned) {
            layout.width = storedHeight;
            layout.height = storedWidth;
        }
    }
    // Expansion goes first: the packed-bits flag is then not looked at.
    if ((flags & INGR_READ_EXPAND_COLOURS) != 0 && SamplesIndexColourTable(info)) {
        layout.conversion = SampleConversion::colourExpansion;
        layout.bands = 3;
        layout.bytesPerSample = 1;
    } else {
        layout.bands = traits.bands;
        layout.bytesPerSample = BytesPerSample(traits);
        if (bilevel) {
            layout.packedBits = (flags & INGR_READ_PACKED_BITS) != 0;
            if (!layout.packedBits) layout.conversion = SampleConversion::bilevelBytes;
        }
    }
    // A width of 10 takes 2 bytes packed, 30 expanded to colours.
    const std::uint64_t rowBytes = layout.packedBits ? (std::uint64_t{layout.width} + 7) / 8
                                                     : std::uint64_t{layout.width} * layout.bands *
                                                           layout.bytesPerSample;  // < 2^38
    if (rowBytes > SIZE_MAX) return ReadStatus::overLimit;
    layout.rowBytes = static_cast<std::size_t>(rowBytes);
    return ReadStatus::ok;
}

bool BufferExtent(std::uint32_t rows, std::size_t stride, std::size_t rowBytes,
                  std::size_t& extent) {
    if (rows == 0) {
        extent = 0;
        return true;
    }
    const std::size_t before = rows - 1;
    // Dividing keeps the test itself from overflowing. The last row counts without padding: 3 rows
    // of 90 bytes, 100 apart, span 290.
    if (before != 0 && stride > (SIZE_MAX - rowBytes) / before) return false;
    extent = before * stride + rowBytes;
    return true;
}

}  // namespace qz::library
