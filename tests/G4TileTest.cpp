// DecodeG4Tile: one coded tile placed into a larger bottom-up 1-bit bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "CountingMemory.h"
#include "G4Bits.h"
#include "g4/DecodeG4Tile.h"
#include "core/platform/ByteStream.h"

namespace {

using qztest::Bytes;

// A tile whose every pixel is black: line 1 is horizontal, white 0 and a black run of the
// whole width; every further line is V0, V0 against the black line above.
Bytes BlackTile(std::uint32_t width, std::uint32_t lines) {
    const std::pair<std::uint32_t, const char*> blackRuns[] = {
        {10, "0000100"},
        {12, "0000111"},
        {13, "00000100"},
        {16, "0000010111"},
        {36, "000011010100"},
        {64, "0000001111 0000110111"},     // make-up 64, then 0
        {100, "0000001111 000011010100"},  // make-up 64, then 36
    };
    std::string bits = "001 00110101 ";
    const auto* found = std::find_if(std::begin(blackRuns), std::end(blackRuns),
                                     [width](const auto& entry) { return entry.first == width; });
    if (found == std::end(blackRuns))
        throw std::invalid_argument("no black run code for this width");
    bits += found->second;
    for (std::uint32_t line = 1; line < lines; ++line) bits += " 1 1";
    return qztest::PackG4Bits(bits + " " + std::string(qztest::endOfBlockBits));
}

struct Bitmap {
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;
    Bytes pixels;
    Bitmap(std::int32_t w, std::int32_t h)
        : width(w),
          height(h),
          stride((w + 31) / 32 * 4),
          pixels(static_cast<std::size_t>(stride * h), 0) {}
    Bytes ImageLine(std::int32_t line) const {
        const auto start = pixels.begin() + (height - 1 - line) * stride;
        return Bytes(start, start + stride);
    }
};

TEST(G4Tile, PlacementInTheBitmap) {
    struct Case {
        const char* name;
        std::int32_t imageWidth, imageHeight, tileSize, column, row, tileWidth;
        std::int32_t firstPixel, lastPixel;  // image columns that the tile's pixels cover
        std::int32_t firstLine, lastLine;    // image lines that the tile covers
    };
    const Case cases[] = {
        {"100 x 100, tile 64, column 1, row 1", 100, 100, 64, 1, 1, 36, 64, 99, 64, 99},
        {"100 wide, tile 128, one column", 100, 50, 128, 0, 0, 100, 0, 99, 0, 49},
        // Pixels 12 to 23: shifted within the bytes to their true place.
        {"tile 12 starts inside byte 1", 30, 20, 12, 1, 0, 12, 12, 23, 0, 11},
        {"tile 13 starts inside byte 3", 40, 20, 13, 2, 0, 13, 26, 38, 0, 12},
        // A tile line wider than what is left of the image row stops at the image's edge.
        {"tile wider than the image row", 20, 16, 16, 1, 0, 16, 16, 19, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(c.imageWidth, c.imageHeight);
        const Bytes tile = BlackTile(static_cast<std::uint32_t>(c.tileWidth),
                                     static_cast<std::uint32_t>(c.tileSize));
        qz::MemoryByteStream stream(tile.data(), tile.size());
        ASSERT_TRUE(qz::DecodeG4Tile(stream, c.column, c.row, c.tileWidth, c.tileSize, c.tileSize,
                                     c.imageWidth, c.imageHeight, bitmap.pixels.data(),
                                     bitmap.stride));
        for (std::int32_t line = 0; line < c.imageHeight; ++line) {
            // Every other bit of the row, its padding included, stays 0.
            Bytes want(static_cast<std::size_t>(bitmap.stride), 0);
            if (line >= c.firstLine && line <= c.lastLine) {
                for (std::int32_t x = c.firstPixel; x <= c.lastPixel; ++x)
                    want[static_cast<std::size_t>(x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            EXPECT_EQ(bitmap.ImageLine(line), want) << "image line " << line;
        }
    }
}

// Neighbouring tiles that share a byte keep each other's pixels, whichever comes first.
TEST(G4Tile, TilesSharingAByteKeepEachOthersPixels) {
    // Image 20 x 10 in tiles of 10: the left tile all white (horizontal: white 10, black 0,
    // then V0 on every line), the right one all black, so byte 1 holds pixels of both.
    std::string whiteBits = "001 00111 0000110111";
    for (int line = 1; line < 10; ++line) whiteBits += " 1";
    const Bytes whiteTile =
        qztest::PackG4Bits(whiteBits + " " + std::string(qztest::endOfBlockBits));
    const Bytes blackTile = BlackTile(10, 10);
    for (const bool rightFirst : {false, true}) {
        SCOPED_TRACE(rightFirst ? "right tile first" : "left tile first");
        Bitmap bitmap(20, 10);
        const auto place = [&bitmap](const Bytes& tile, std::int32_t column) {
            qz::MemoryByteStream stream(tile.data(), tile.size());
            return qz::DecodeG4Tile(stream, column, 0, 10, 10, 10, 20, 10, bitmap.pixels.data(),
                                    bitmap.stride);
        };
        if (rightFirst) {
            ASSERT_TRUE(place(blackTile, 1));
            ASSERT_TRUE(place(whiteTile, 0));
        } else {
            ASSERT_TRUE(place(whiteTile, 0));
            ASSERT_TRUE(place(blackTile, 1));
        }
        for (std::int32_t line = 0; line < 10; ++line) {
            EXPECT_EQ(bitmap.ImageLine(line), (Bytes{0x00, 0x3F, 0xF0, 0x00})) << "line " << line;
        }
    }
}

TEST(G4Tile, WithoutWorkingMemoryNothingIsPlaced) {
    const Bytes tile = BlackTile(64, 64);
    for (int step = 1; step <= 3; ++step) {  // row buffer, two arrays
        Bitmap bitmap(64, 64);
        qz::MemoryByteStream stream(tile.data(), tile.size());
        qztest::CountingMemory memory;
        qz::WorkingMemoryBudget budget(UINT64_MAX, memory.WorkMemory());
        memory.FailStep(step);
        const bool decoded = qz::DecodeG4Tile(stream, 0, 0, 64, 64, 64, 64, 64,
                                              bitmap.pixels.data(), bitmap.stride, &budget);
        EXPECT_FALSE(decoded) << "step " << step;
        EXPECT_EQ(memory.Current().liveBuffers, 0) << "step " << step;
        EXPECT_EQ(bitmap.pixels, Bytes(bitmap.pixels.size(), 0)) << "step " << step;
    }
}

TEST(G4Tile, WithoutEndOfBlockTheTileEndsAtItsHeight) {
    // Line 1 is white 0, black 16; then V0, V0 per line, black lines for as long as the
    // bytes go on. The decode stops after the tile's 4 lines.
    const Bytes file =
        qztest::Concat({qztest::PackG4Bits("001 00110101 0000010111 111"), Bytes(8, 0xFF)});
    Bitmap bitmap(16, 4);
    qz::MemoryByteStream stream(file.data(), file.size());
    ASSERT_TRUE(
        qz::DecodeG4Tile(stream, 0, 0, 16, 4, 16, 16, 4, bitmap.pixels.data(), bitmap.stride));
    for (std::int32_t line = 0; line < 4; ++line) {
        EXPECT_EQ(bitmap.ImageLine(line), (Bytes{0xFF, 0xFF, 0, 0})) << "line " << line;
    }
}

}  // namespace
