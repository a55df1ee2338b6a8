#include "Type2Rows.h"

#include <cstring>

namespace qz {

void ReadType2Rows(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                   std::uint8_t* pixelRows, std::uint32_t rowStride) {
    if (width == 0) return;  // rows without pixels: nothing to read
    bool dataEnded = false;
    for (std::uint32_t line = 0; line < lines; ++line) {
        std::uint8_t* row = pixelRows + static_cast<std::size_t>(lines - 1 - line) * rowStride;
        // One read per line goes straight into the bitmap; where the data ends, the rest of
        // the image is the low byte of the end mark, 255.
        const std::size_t got = dataEnded ? 0 : file.Read(row, width);
        if (got < width) {
            std::memset(row + got, 0xFF, width - got);
            dataEnded = true;
        }
    }
}

}  // namespace qz
