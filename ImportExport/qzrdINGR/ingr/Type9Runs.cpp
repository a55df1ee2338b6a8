// Type 9 records through the core's bilevel run lines, read leniently as records (the line
// header's words are not checked, only the run count), one byte per pixel: 0 for on (black)
// and 255 for off (white). The bitmap arrives white, so only the black runs are written, one
// memory fill each; a file that ends early leaves the rest of the image white.
#include "Type9Runs.h"

#include "core/codings/MakeLineDecoder.h"
#include "ingr/BottomUpRows.h"

namespace qz {

void ReadType9Runs(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                   std::uint8_t* pixelRows, std::uint32_t rowStride) {
    // Without pixels there is nothing the records could change.
    if (width == 0 || lines == 0) return;
    LineShape shape{9, width, lines, true};
    shape.bilevelBytes = BilevelBytes{0xFF, 0x00};
    LineOptions options = FilterLineOptions();
    options.linesArriveOff = true;
    const std::unique_ptr<LineDecoder> decoder = MakeLineDecoder(shape, file, nullptr, options);
    DecodeIntoBottomUpRows(*decoder, lines, LineBytes(shape), pixelRows, rowStride, false);
}

}  // namespace qz
