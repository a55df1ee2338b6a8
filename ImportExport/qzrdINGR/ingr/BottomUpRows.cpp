#include "ingr/BottomUpRows.h"

#include <cstring>

namespace qz {

std::uint32_t DecodeIntoBottomUpRows(LineDecoder& decoder, std::uint32_t lines,
                                     std::size_t lineBytes, std::uint8_t* pixelRows,
                                     std::uint32_t rowStride, bool clearPadding) {
    std::uint32_t whole = 0;
    bool stillWhole = true;
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(lines - 1 - line) * rowStride;
        stillWhole = decoder.DecodeLine(row) && stillWhole;
        if (stillWhole) ++whole;
        if (clearPadding && rowStride > lineBytes) std::memset(row + lineBytes, 0, rowStride - lineBytes);
    }
    return whole;
}

}  // namespace qz
