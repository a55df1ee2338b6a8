// Type 2 rows through the core's raw-sample lines, read leniently: the line the data ends in
// keeps the bytes it got, and every pixel after them is 255.
#include "Type2Rows.h"

#include "core/codings/MakeLineDecoder.h"
#include "ingr/BottomUpRows.h"

namespace qz {

void ReadType2Rows(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                   std::uint8_t* pixelRows, std::uint32_t rowStride) {
    if (width == 0 || lines == 0) return;  // rows without pixels: nothing to read
    const LineShape shape{2, width, lines, false};
    const std::unique_ptr<LineDecoder> decoder =
        MakeLineDecoder(shape, file, nullptr, FilterLineOptions());
    DecodeIntoBottomUpRows(*decoder, lines, LineBytes(shape), pixelRows, rowStride, false);
}

}  // namespace qz
