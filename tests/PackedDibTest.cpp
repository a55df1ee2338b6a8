// The bitmap block each data type creates: strides, sizes, header fields, palettes and the
// initial pixel bytes.
#include <gtest/gtest.h>

#include "CountingMemory.h"
#include "PackedDib.h"
#include "ReadHelpers.h"

namespace {

using qz::ComputePackedDibLayout;

// The block is a 40-byte header, 4 bytes per palette entry and the rows, each padded to a multiple
// of 4 bytes. For 100 by 10 bilevel, 100 bits round up to 16 bytes a row, and 40 + 8 + 160 = 208.
TEST(PackedDib, RowStrideAndBlockSize) {
    struct Case {
        std::uint32_t width;
        std::uint32_t lines;
        qz::PackedDibShape shape;
        std::uint32_t rowStride;
        std::uint32_t blockSize;
    };
    // The widths sit on the padding steps: 32 bilevel pixels fill 4 bytes and the 33rd needs 8; 3
    // and 4 colour pixels (9 and 12 bytes) both take 12. No lines or no width is still a valid
    // layout, with header and palette alone: 40 + 1024 = 1064.
    const Case cases[] = {
        {1, 1, qz::bilevelDibShape, 4, 52},    {32, 1, qz::bilevelDibShape, 4, 52},
        {33, 1, qz::bilevelDibShape, 8, 56},   {100, 10, qz::bilevelDibShape, 16, 208},
        {1, 1, qz::colourDibShape, 4, 44},     {2, 1, qz::colourDibShape, 8, 48},
        {3, 1, qz::colourDibShape, 12, 52},    {4, 1, qz::colourDibShape, 12, 52},
        {5, 1, qz::greyDibShape, 8, 1072},     {100, 10, qz::greyDibShape, 100, 2064},
        {100, 0, qz::greyDibShape, 100, 1064}, {0, 100, qz::runLengthDibShape, 0, 1064},
    };
    for (const Case& c : cases) {
        const auto layout = ComputePackedDibLayout(c.width, c.lines, c.shape);
        ASSERT_TRUE(layout) << c.width << "x" << c.lines;
        EXPECT_EQ(layout->rowStride, c.rowStride) << c.width << " pixels at " << c.shape.bitCount;
        EXPECT_EQ(layout->blockSize, c.blockSize) << c.width << "x" << c.lines;
        EXPECT_EQ(layout->imageBytes, c.rowStride * c.lines);
    }
}

// Each refusal overflows at a different step. 65536 * 65536 is exactly 2^32, one more than 32 bits
// hold. In the third case the rows take 4 * 1073741823 = 4294967292 bytes, which fits until the
// 1064 bytes of header and palette are added. The last case comes to 4294902824 and fits.
TEST(PackedDib, SizesBeyondThirtyTwoBitsHaveNoLayout) {
    EXPECT_FALSE(ComputePackedDibLayout(0x7FFFFFFF, 1, qz::colourDibShape));  // stride
    EXPECT_FALSE(ComputePackedDibLayout(65536, 65536, qz::greyDibShape));     // image size
    EXPECT_FALSE(ComputePackedDibLayout(1, 1073741823, qz::greyDibShape));    // plus palette
    EXPECT_TRUE(ComputePackedDibLayout(65536, 65535, qz::greyDibShape));      // just fits
}

// Returns a copy of the bytes, so the result outlives the block, which is local. EXPECT is used
// because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
qztest::Bytes Create(std::uint32_t width, std::uint32_t lines, qz::PackedDibShape shape) {
    qz::OwnedGlobalBlock block;
    qz::PackedDibPixels pixels{};
    EXPECT_EQ(qz::CreatePackedDib(width, lines, shape, block, pixels), S_OK);
    const std::size_t size = qz::GlobalBlockSize(block.Get());
    return qztest::Bytes(block.Address(), block.Address() + size);
}

TEST(PackedDib, HeaderPaletteAndInitialPixels) {
    struct Case {
        const char* name;
        qz::PackedDibShape shape;
        std::uint16_t bitCount;
        std::size_t paletteEntries;
        std::uint8_t pixelByte;
    };
    // Read together with the palettes, the initial byte gives the starting colour: 0 is white for
    // bilevel and black for grey, and 255 is white for run-length.
    const Case cases[] = {
        {"bilevel", qz::bilevelDibShape, 1, 2, 0},
        {"colour", qz::colourDibShape, 24, 0, 0},
        {"grey", qz::greyDibShape, 8, 256, 0},
        {"run-length", qz::runLengthDibShape, 8, 256, 255},
        {"all-zero palette", {8, qz::DibPalette::allZero, 0}, 8, 256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qztest::Bytes block = Create(5, 3, c.shape);
        const qztest::DibInfo info = qztest::ParseDib(block);
        EXPECT_EQ(info.size, 40u);
        EXPECT_EQ(info.width, 5);
        EXPECT_EQ(info.height, 3);
        EXPECT_EQ(info.planes, 1);
        EXPECT_EQ(info.bitCount, c.bitCount);
        EXPECT_EQ(info.compression, 0u);
        // Five pixels leave padding at every depth: 4 bytes a row for 1 bit, 8 for 8 bits and 16
        // for 24 bits.
        const std::uint32_t stride = (5u * c.bitCount + 31) / 32 * 4;
        EXPECT_EQ(info.sizeImage, stride * 3);
        EXPECT_EQ(info.xPelsPerMeter, 0);
        EXPECT_EQ(info.yPelsPerMeter, 0);
        // Zero in this header field stands for the full palette of the bit depth, which is why the
        // block must hold 2 or 256 entries.
        EXPECT_EQ(info.clrUsed, 0u);
        EXPECT_EQ(info.clrImportant, 0u);
        EXPECT_EQ(qztest::PaletteEntries(info), c.paletteEntries);
        // Must stop the test on failure, as the loop below takes its start from this layout.
        ASSERT_EQ(block.size(), 40 + 4 * c.paletteEntries + stride * 3);
        // Covers the padding too: at 8 bits the 3 spare bytes of each row must hold the initial
        // byte as well.
        for (std::size_t i = 40 + 4 * c.paletteEntries; i < block.size(); ++i) {
            ASSERT_EQ(block[i], c.pixelByte) << "pixel area byte " << i;
        }
    }
}

TEST(PackedDib, Palettes) {
    const qztest::Bytes bilevel = Create(1, 1, qz::bilevelDibShape);
    EXPECT_EQ(qztest::Bytes(bilevel.begin() + 40, bilevel.begin() + 48),
              (qztest::Bytes{255, 255, 255, 0, 0, 0, 0, 0}));

    const qztest::Bytes grey = Create(1, 1, qz::greyDibShape);
    const qztest::Bytes runLength = Create(1, 1, qz::runLengthDibShape);
    const qztest::Bytes allZero = Create(1, 1, {8, qz::DibPalette::allZero, 0});
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t entry = 40 + 4 * i;
        const auto g = static_cast<std::uint8_t>(i);
        EXPECT_EQ(qztest::Bytes(grey.begin() + static_cast<long>(entry),
                                grey.begin() + static_cast<long>(entry) + 4),
                  (qztest::Bytes{g, g, g, 0}))
            << "grey entry " << i;
        // The run-length palette is black throughout except for entry 255, the value its pixels
        // start with.
        const std::uint8_t w = i == 255 ? 255 : 0;
        EXPECT_EQ(qztest::Bytes(runLength.begin() + static_cast<long>(entry),
                                runLength.begin() + static_cast<long>(entry) + 4),
                  (qztest::Bytes{w, w, w, 0}))
            << "run-length entry " << i;
        // The OR is zero only when all four bytes of the entry are zero.
        EXPECT_EQ(allZero[entry] | allZero[entry + 1] | allZero[entry + 2] | allZero[entry + 3], 0);
    }
}

// Fails the first step in one pass and the second in the other. Both must report E_OUTOFMEMORY and
// leave the owner empty.
TEST(PackedDib, AllocationAndLockFailuresLeaveNoBlock) {
    for (int step = 1; step <= 2; ++step) {
        qztest::CountingMemory memory;
        memory.FailStep(step);
        // The block works through the counting memory, so it has to be declared after it and is
        // destroyed before it.
        qz::OwnedGlobalBlock block(memory.Blocks());
        qz::PackedDibPixels pixels{};
        EXPECT_EQ(qz::CreatePackedDib(10, 10, qz::greyDibShape, block, pixels), E_OUTOFMEMORY)
            << "step " << step;
        EXPECT_EQ(block.Get(), nullptr);
        // Checked while the owner is still in scope, so the release must have happened inside
        // CreatePackedDib and not in the owner's destructor.
        EXPECT_EQ(memory.Current().liveGlobalBlocks, 0);
    }
}

}  // namespace
