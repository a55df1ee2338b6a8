// The core's transpose kernels on plain buffers: every pixel size, both reversals, sources
// across the kernels' blocks and tiles, against a pixel-by-pixel reference; and that a
// transpose writes each target row's pixels (and the padding asked for) and nothing else:
// rows placed at an odd byte of a wider buffer keep everything around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/raster/Transpose.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::size_t RowBytes(std::uint32_t pixels, std::uint32_t bits) {
    return (std::size_t{pixels} * bits + 7) / 8;
}

// Pixel x of a row as an integer: its bit, its nibble or its bytes in their order.
std::uint64_t GetPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
    if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1u;
    if (bits == 4) return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu;
    std::uint64_t value = 0;
    for (std::uint32_t b = 0; b < bits / 8; ++b) value = value << 8 | row[x * (bits / 8) + b];
    return value;
}

// Noise in every byte: pixels, the bits after a row's last pixel and the stride's padding,
// none of which but the pixels may reach the target.
Bytes Noise(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

struct Shape {
    std::uint32_t bits;
    std::uint32_t width;
    std::uint32_t height;
};

std::string Describe(const Shape& shape, bool sourceReversed, bool targetReversed,
                     std::size_t padding) {
    return std::to_string(shape.bits) + " bits, " + std::to_string(shape.width) + " x " +
           std::to_string(shape.height) + (sourceReversed ? ", source rows reversed" : "") +
           (targetReversed ? ", target rows reversed" : "") + ", padding " +
           std::to_string(padding);
}

class TransposeShapes : public testing::TestWithParam<Shape> {};

TEST_P(TransposeShapes, EveryPixelLandsInItsPlaceAndNothingElseIsWritten) {
    const Shape shape = GetParam();
    ASSERT_TRUE(qz::TransposesPixelsOf(shape.bits));
    const std::size_t sourceStride = RowBytes(shape.width, shape.bits) + 3;
    const Bytes source = Noise(sourceStride * shape.height, shape.width ^ shape.height);
    const std::size_t rowBytes = qz::TransposedRowBytes(shape.height, shape.bits);
    ASSERT_EQ(rowBytes, RowBytes(shape.height, shape.bits));
    Bytes work(qz::TransposeWorkBytes(shape.bits));
    constexpr std::uint8_t guard = 0xA5;
    constexpr std::size_t before = 3;  // the target rows start this far into each buffer row
    for (const bool sourceReversed : {false, true}) {
        for (const bool targetReversed : {false, true}) {
            for (const std::size_t padding : {std::size_t{0}, std::size_t{2}}) {
                SCOPED_TRACE(Describe(shape, sourceReversed, targetReversed, padding));
                const std::size_t stride = before + rowBytes + padding + 5;
                Bytes buffer(stride * shape.width, guard);
                qz::TransposeJob job;
                job.bitsPerPixel = shape.bits;
                job.width = shape.width;
                job.height = shape.height;
                job.source = source.data();
                job.sourceStride = sourceStride;
                job.target = buffer.data() + before;
                job.targetStride = stride;
                job.targetPadding = padding;
                job.sourceRowsReversed = sourceReversed;
                job.targetRowsReversed = targetReversed;
                qz::Transpose(job, work.data());
                for (std::uint32_t x = 0; x < shape.width; ++x) {
                    const std::uint32_t column = targetReversed ? shape.width - 1 - x : x;
                    const std::uint8_t* row = buffer.data() + x * stride;
                    const std::uint8_t* target = row + before;
                    for (std::uint32_t k = 0; k < shape.height; ++k) {
                        const std::uint32_t from = sourceReversed ? shape.height - 1 - k : k;
                        const std::uint64_t want =
                            GetPixel(source.data() + from * sourceStride, column, shape.bits);
                        const std::uint64_t have = GetPixel(target, k, shape.bits);
                        ASSERT_EQ(have, want) << "target row " << x << ", pixel " << k;
                    }
                    // The rest of the last byte of a row of 1- or 4-bit pixels is 0.
                    const std::uint32_t usedBits = shape.height * shape.bits % 8;
                    if (usedBits != 0) {
                        ASSERT_EQ(target[rowBytes - 1] & (0xFFu >> usedBits), 0u) << "row " << x;
                    }
                    for (std::size_t b = 0; b < stride; ++b) {
                        const bool pixels = b >= before && b < before + rowBytes;
                        const bool padded =
                            b >= before + rowBytes && b < before + rowBytes + padding;
                        if (pixels) continue;
                        ASSERT_EQ(row[b], padded ? 0 : guard) << "row " << x << ", byte " << b;
                    }
                }
            }
        }
    }
}

// Small odd sizes, then sizes around and across the kernels' blocks (8 x 8 bits, 128-row
// slices of 16 bytes, pairs of them; 16 x 16 and 4 x 4 pixels) and tiles (1024 x 1024 bits,
// 256 x 128 and 64 x 64 pixels, 32 x 64 at 64 bits), several tiles each way. At 1 bit, a
// last strip of 7 bytes (less than a slice) and one of 20 (more than one).
const Shape shapes[] = {
    {1, 1, 1},      {1, 13, 7},    {1, 400, 130}, {1, 1030, 600}, {1, 70, 1100}, {1, 2100, 1030},
    {1, 2208, 40},  {4, 1, 1},     {4, 13, 7},    {4, 70, 131},   {8, 1, 1},     {8, 13, 7},
    {8, 530, 150},  {8, 150, 530}, {16, 13, 7},   {16, 131, 200}, {24, 1, 1},    {24, 13, 7},
    {24, 131, 200}, {24, 70, 3},   {32, 13, 7},   {32, 131, 200}, {64, 13, 7},   {64, 70, 131},
};

INSTANTIATE_TEST_SUITE_P(Transpose, TransposeShapes, testing::ValuesIn(shapes),
                         [](const testing::TestParamInfo<Shape>& param) {
                             return std::to_string(param.param.bits) + "bits_" +
                                    std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

TEST(Transpose, SizesWithoutAKernelAreRefused) {
    for (const std::uint32_t bits : {0u, 2u, 12u, 48u, 128u}) {
        EXPECT_FALSE(qz::TransposesPixelsOf(bits)) << bits << " bits";
    }
}

TEST(Transpose, NoRowsOrNoColumnsWriteNothing) {
    Bytes buffer(64, 0xA5);
    const Bytes source(64, 0xFF);
    Bytes work(qz::TransposeWorkBytes(8));
    for (const auto& [width, height] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
        qz::TransposeJob job;
        job.bitsPerPixel = 8;
        job.width = width;
        job.height = height;
        job.source = source.data();
        job.sourceStride = 8;
        job.target = buffer.data();
        job.targetStride = 8;
        job.targetPadding = 4;
        qz::Transpose(job, work.data());
        EXPECT_EQ(buffer, Bytes(64, 0xA5)) << width << " x " << height;
    }
}

}  // namespace
