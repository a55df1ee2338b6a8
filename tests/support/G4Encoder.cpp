#include "G4Encoder.h"

#include "core/codings/g4/G4Encoder.h"

namespace qztest {

std::vector<std::uint8_t> EncodeG4(const std::vector<std::uint8_t>& packedLines,
                                   std::uint32_t width, std::uint32_t height) {
    if (width == 0) {
        // No pixel to code: the end-of-block pattern alone, first bit in bit 0.
        return {0x00, 0x08, 0x80};
    }
    qz::WorkBytes code;
    qz::G4Encoder encoder(width);
    const std::size_t lineBytes = (std::size_t{width} + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y)
        encoder.EncodeLine(packedLines.data() + y * lineBytes, 0, code);
    encoder.Finish(code);
    return std::vector<std::uint8_t>(code.begin(), code.end());
}

}  // namespace qztest
