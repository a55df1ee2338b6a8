#include "ingr/BottomUpRows.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

// Writes `row` into each of the `count` rows from `firstRow` up to just below it: the whole
// stride with its padding when `withPadding`, otherwise the line's bytes only.
void CopyRowToRowsBelow(const std::uint8_t* row, std::uint32_t count, std::size_t lineBytes,
                        std::uint8_t* firstRow, std::uint32_t rowStride, bool withPadding) {
    const std::size_t bytes = withPadding ? rowStride : lineBytes;
    const bool oneValue =
        withPadding && std::all_of(row, row + bytes, [row](std::uint8_t b) { return b == row[0]; });
    if (oneValue) {
        std::memset(firstRow, row[0], static_cast<std::size_t>(count) * rowStride);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(firstRow + static_cast<std::size_t>(i) * rowStride, row, bytes);
}

}  // namespace

std::uint32_t DecodeIntoBottomUpRows(LineDecoder& decoder, std::uint32_t lines,
                                     std::size_t lineBytes, std::uint8_t* pixelRows,
                                     std::uint32_t rowStride, bool clearPadding) {
    std::uint32_t whole = 0;
    bool stillWhole = true;
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(lines - 1 - line) * rowStride;
        const bool lineWhole = decoder.DecodeLine(row);
        if (clearPadding && rowStride > lineBytes) std::memset(row + lineBytes, 0, rowStride - lineBytes);
        if (lineWhole && stillWhole) {
            ++whole;
            continue;
        }
        // After the first line that did not come whole (which may keep part of what the data
        // held), every line shows the same fill: the second such line is copied to the rows
        // still to come, which lie below it, without asking the decoder line by line (a
        // header may promise millions of lines that the data never reaches).
        if (!stillWhole && line + 1 < lines) {
            CopyRowToRowsBelow(row, lines - 1 - line, lineBytes, pixelRows, rowStride,
                               clearPadding);
            break;
        }
        stillWhole = false;
    }
    return whole;
}

}  // namespace qz
