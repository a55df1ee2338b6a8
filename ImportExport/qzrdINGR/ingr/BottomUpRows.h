// The filter's reading of stored lines: the core's line decoder for a data type, read with
// the filter's options, each line written straight into its row of a bottom-up bitmap.
#ifndef QZ_INGR_BOTTOM_UP_ROWS_H
#define QZ_INGR_BOTTOM_UP_ROWS_H

#include <cstddef>
#include <cstdint>

#include "core/codings/LineDecoder.h"

namespace qz {

// What the filter asks of every line decoder: read as far as the data goes, checking
// nothing else; lines the data does not reach show white (the coding's own white).
inline LineOptions FilterLineOptions() {
    LineOptions options;
    options.lenient = true;
    return options;
}

// Decodes `lines` lines into the rows of a bottom-up bitmap, image line k into row
// lines - 1 - k. Each line writes its LineBytes; with `clearPadding` the bytes behind them up
// to `rowStride` are set to 0, otherwise they are left as they are. The number of lines
// that came whole from the data (those up to the first that did not).
std::uint32_t DecodeIntoBottomUpRows(LineDecoder& decoder, std::uint32_t lines,
                                     std::size_t lineBytes, std::uint8_t* pixelRows,
                                     std::uint32_t rowStride, bool clearPadding);

}  // namespace qz

#endif
