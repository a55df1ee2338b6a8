// Fuzz target for the Group 4 decoder alone, without a file header in the way: the first
// bytes of the input choose the shape of the decode, the rest is the coded data.
//
//   bytes 0-1  width, little-endian, modulo 4096 (line width, or image width for a tile)
//   bytes 2-3  height, little-endian, modulo 1024 (rows, or image height for a tile)
//   byte  4    options: bit 0 decodes one tile with DecodeG4Tile instead of a whole image;
//              bit 1 gives the tile a line width of its own (byte 7) instead of the one
//              that fits the image
//   byte  5    tile size 1 to 256
//   byte  6    tile column (low nibble) and row (high nibble)
//   byte  7    tile line width when bit 1 of the options is set
//   then       the coded data, first bit in the least significant bit of each byte
//
// Every byte of the bitmap is read afterwards, so that the sanitizers see it. A whole-image
// decode is made a second time with the bit-by-bit reference line decoder, into a bitmap of
// its own; any difference from the table-driven decode aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "G4StepwiseDecoder.h"
#include "ReadEveryByte.h"
#include "g4/DecodeG4Tile.h"
#include "g4/G4Decoder.h"
#include "core/platform/ByteStream.h"

namespace {

constexpr std::size_t headerBytes = 8;

// The whole-image decode of type 24 (G4Decoder) with the reference line decoder.
class StepwiseDecoder final : public qztest::G4StepwiseDecoder {
public:
    StepwiseDecoder(qz::ByteStream& file, std::uint8_t* rows, std::int32_t lines,
                    std::int32_t stride)
        : file_(file), rows_(rows), lines_(lines), stride_(stride) {
        DecodeStepwise();
    }

protected:
    int ReadData(std::uint8_t* destination, int count) override {
        return static_cast<int>(file_.Read(destination, static_cast<std::size_t>(count)));
    }
    bool PutLine(const std::uint8_t* row, std::int32_t pixels) override {
        if (delivered_ < lines_) {
            const auto at = static_cast<std::size_t>(lines_ - 1 - delivered_);
            std::memcpy(rows_ + at * static_cast<std::size_t>(stride_), row,
                        (static_cast<std::size_t>(pixels) + 7) / 8);
        }
        ++delivered_;
        return true;
    }
    bool PutChangingElements(const std::int32_t*, std::int32_t) override { return true; }

private:
    qz::ByteStream& file_;
    std::uint8_t* rows_;
    std::int32_t lines_;
    std::int32_t stride_;
    std::int32_t delivered_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[headerBytes] = {};
    for (std::size_t i = 0; i < headerBytes && i < size; ++i) head[i] = data[i];
    const std::size_t codedSize = size > headerBytes ? size - headerBytes : 0;
    qz::MemoryByteStream stream(data + (size - codedSize), codedSize);

    const std::int32_t width = (head[0] | (head[1] << 8)) % 4096;
    const std::int32_t height = (head[2] | (head[3] << 8)) % 1024;
    const std::int32_t stride = (width + 31) / 32 * 4;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(stride) *
                                     static_cast<std::size_t>(height));

    if ((head[4] & 1) == 0) {
        qz::G4Decoder decoder(stream, bitmap.data(), width, height, stride);
        const bool decoded = decoder.Decode(width, height);
        qz::MemoryByteStream again(data + (size - codedSize), codedSize);
        std::vector<std::uint8_t> reference(bitmap.size());
        StepwiseDecoder stepwise(again, reference.data(), height, stride);
        if (stepwise.Decode(width, height) != decoded || reference != bitmap) std::abort();
    } else {
        const std::int32_t tileSize = head[5] + 1;
        const std::int32_t column = head[6] & 15;
        const std::int32_t row = head[6] >> 4;
        std::int32_t tileWidth = width - column * tileSize;
        if (tileWidth > tileSize) tileWidth = tileSize;
        if ((head[4] & 2) != 0) tileWidth = head[7];
        static_cast<void>(qz::DecodeG4Tile(stream, column, row, tileWidth, tileSize, tileSize,
                                           width, height, bitmap.data(), stride));
    }
    qzfuzz::ReadEveryByte(bitmap.data(), bitmap.size());
    return 0;
}
