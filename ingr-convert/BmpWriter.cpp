/*
 * Builds the file header in a local array and hands it to the sink ahead of the finished block.
 */
#include "BmpWriter.h"

namespace ingrconvert {

namespace {

// Shifts put the low byte first whatever the machine's own byte order.
void PutLE32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool WriteBmp(std::span<const std::uint8_t> block, const DibImage& image, OutputSink& sink,
              std::string& error) {
    // Subtracting keeps the test from wrapping: 4294967281 bytes still pass, and the sum for
    // bfSize is then exactly UINT32_MAX.
    if (block.size() > UINT32_MAX - bmpFileHeaderSize) {
        error = "the image is too large for a BMP file";
        return false;
    }
    std::uint8_t header[bmpFileHeaderSize] = {'B', 'M'};
    PutLE32(header + 2, static_cast<std::uint32_t>(bmpFileHeaderSize + block.size()));  // bfSize
    PutLE32(header + 6, 0);                                                             // reserved
    PutLE32(header + 10, static_cast<std::uint32_t>(bmpFileHeaderSize + image.PixelOffset()));
    if (!sink.Write(header, sizeof header) || !sink.Write(block.data(), block.size())) {
        error = "cannot write the BMP file";
        return false;
    }
    return true;
}

}  // namespace ingrconvert
