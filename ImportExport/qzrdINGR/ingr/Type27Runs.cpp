// Type 27 lines through the core's byte-run lines, read leniently and laid out blue, green,
// red as the bitmap stores them. The decoder works in the caller's three plane buffers and
// reads ahead through a window on the stack, so the read obtains no working memory of its
// own. Where the data ends, the end reads as 0xFF: the rest of the image is white.
#include "Type27Runs.h"

#include "core/codings/LineWindow.h"
#include "core/codings/MakeLineDecoder.h"
#include "ingr/BottomUpRows.h"

namespace qz {

void ReadType27Runs(ByteStream& file, std::uint32_t width, std::uint32_t lines,
                    std::uint8_t* pixelRows, std::uint32_t rowStride, std::uint8_t* red,
                    std::uint8_t* green, std::uint8_t* blue) {
    // A plane of no bytes reads no packet, so an image without width reads nothing.
    if (width == 0 || lines == 0) return;
    LineShape shape{27, width, lines, false};
    shape.blueFirst = true;
    std::uint8_t window[LineWindow::leastSuppliedBytes];
    LineOptions options = FilterLineOptions();
    options.colourPlanes[0] = red;
    options.colourPlanes[1] = green;
    options.colourPlanes[2] = blue;
    options.windowBytes = window;
    options.windowSize = sizeof window;
    const std::unique_ptr<LineDecoder> decoder = MakeLineDecoder(shape, file, nullptr, options);
    DecodeIntoBottomUpRows(*decoder, lines, LineBytes(shape), pixelRows, rowStride, false);
}

}  // namespace qz
