// Upright reads of turned pictures (orientations 0 to 3) large enough to be turned in
// several bands of stored lines, for every pixel size the reads deliver, against the stored
// read placed pixel by pixel: a stored line is a column of the upright picture (counted
// from the right when the origin is on the right), its samples run down it (up it when the
// origin is at the bottom). The rows are read into a buffer with room after each row, which
// must keep what the caller left there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LibraryHelpers.h"
#include "LineEncoders.h"

namespace {

using ingrtest::Bytes;
using ingrtest::Image;
using ingrtest::Pixels;

struct TurnedCase {
    const char* name;
    std::uint16_t type;
    std::uint32_t width, height;  // stored
    unsigned flags;
};

// Bilevel lines with diagonal runs, other types a byte pattern that differs from pixel to
// pixel and line to line.
qztest::SamplePicture Picture(const TurnedCase& c) {
    qztest::SamplePicture picture{c.type, c.width, c.height, {}};
    if (c.type == 24) {
        const std::size_t lineBytes = (c.width + 7) / 8;
        picture.lines.assign(lineBytes * c.height, 0);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                if ((x + 3 * y) % 11 < 4) {
                    picture.lines[y * lineBytes + x / 8] |=
                        static_cast<std::uint8_t>(0x80u >> (x % 8));
                }
            }
        }
        return picture;
    }
    const std::size_t sampleBytes = c.type == 3 ? 2 : c.type == 4 ? 4 : c.type == 6 ? 8 : 1;
    const std::size_t bands = c.type == 28 ? 3 : 1;
    const std::size_t bytes = std::size_t{c.width} * c.height * sampleBytes * bands;
    picture.lines.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        picture.lines[i] = static_cast<std::uint8_t>((i * 37 + i / 7) % 253);
    }
    return picture;
}

Pixels ReadWithRoom(ingr_image* image, unsigned flags, std::size_t room) {
    Pixels pixels;
    EXPECT_EQ(ingr_get_layout(image, flags, &pixels.width, &pixels.height, &pixels.bands,
                              &pixels.bytesPerSample, &pixels.rowBytes),
              INGR_OK);
    const std::size_t stride = pixels.rowBytes + room;
    pixels.bytes.assign(stride * pixels.height, 0xA5);
    ingr_error error{};
    EXPECT_EQ(ingr_read_image(image, pixels.bytes.data(), stride, flags, &error), INGR_OK)
        << error.message;
    return pixels;
}

class TurnedReads : public testing::TestWithParam<TurnedCase> {};

TEST_P(TurnedReads, EveryOrientationPlacesEveryPixelAcrossTheBands) {
    const TurnedCase& c = GetParam();
    const bool packed = (c.flags & INGR_READ_PACKED_BITS) != 0;
    for (const unsigned orientation : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const Bytes file =
            qztest::MakeUntiledFile(Picture(c), false, static_cast<std::uint8_t>(orientation));
        const Image image = ingrtest::OpenBytes(file);
        ASSERT_NE(image, nullptr);
        const Pixels stored = ingrtest::ReadImage(image.get(), c.flags);
        constexpr std::size_t room = 3;
        const Pixels upright = ReadWithRoom(image.get(), c.flags | INGR_READ_UPRIGHT, room);
        ASSERT_EQ(upright.width, c.height);
        ASSERT_EQ(upright.height, c.width);
        const bool fromRight = (orientation & 1u) != 0;
        const bool fromBottom = (orientation & 2u) != 0;
        const std::size_t pixelBytes = std::size_t{stored.bands} * stored.bytesPerSample;
        const std::size_t stride = upright.rowBytes + room;
        for (std::uint32_t line = 0; line < c.height; ++line) {
            const std::uint32_t column = fromRight ? c.height - 1 - line : line;
            const std::uint8_t* storedRow = stored.bytes.data() + line * stored.rowBytes;
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const std::uint32_t row = fromBottom ? c.width - 1 - x : x;
                const std::uint8_t* uprightRow = upright.bytes.data() + row * stride;
                if (packed) {
                    const int want = (storedRow[x / 8] >> (7 - x % 8)) & 1;
                    const int have = (uprightRow[column / 8] >> (7 - column % 8)) & 1;
                    ASSERT_EQ(have, want) << "stored line " << line << ", sample " << x;
                } else {
                    ASSERT_EQ(std::memcmp(uprightRow + column * pixelBytes,
                                          storedRow + x * pixelBytes, pixelBytes),
                              0)
                        << "stored line " << line << ", sample " << x;
                }
            }
        }
        for (std::uint32_t row = 0; row < upright.height; ++row) {
            const std::uint8_t* end = upright.bytes.data() + row * stride + upright.rowBytes;
            if (packed && c.height % 8 != 0) {
                ASSERT_EQ(end[-1] & (0xFFu >> (c.height % 8)), 0u) << "row " << row;
            }
            for (std::size_t b = 0; b < room; ++b) ASSERT_EQ(end[b], 0xA5) << "row " << row;
        }
    }
}

// Heights over two or more bands of each pixel size (bands of 512 lines of packed bits,
// 128 of bytes, 64 of larger pixels), and lines so long that a band is held to a few MiB
// and has fewer lines.
const TurnedCase turnedCases[] = {
    {"bilevel_packed", 24, 37, 1100, INGR_READ_PACKED_BITS},
    {"bilevel_bytes", 24, 37, 300, 0},
    {"bilevel_packed_long_lines", 24, 70001, 500, INGR_READ_PACKED_BITS},
    {"grey8", 2, 300, 333, 0},
    {"grey16", 3, 70, 150, 0},
    {"colour24", 28, 70, 150, 0},
    {"grey32", 4, 70, 150, 0},
    {"float64", 6, 30, 150, 0},
    {"colour24_long_lines", 28, 30000, 100, 0},
};

INSTANTIATE_TEST_SUITE_P(Library, TurnedReads, testing::ValuesIn(turnedCases),
                         [](const testing::TestParamInfo<TurnedCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
