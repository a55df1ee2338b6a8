// Files the writer makes, read by the filter module (an independent reader of types 2, 9,
// 24, 27 and of Group 4 and 8-bit tiles): its bitmap shows the picture that was written.
// The tiled pictures hold a tile of solid black, whose Group 4 code is shorter than the
// module's threshold for a blank tile unless the writer pads it. JPEG tiles, which the module
// does not read, are refused.
#include <gtest/gtest.h>

#include <string>

#include "ReadHelpers.h"
#include "WriterHelpers.h"

namespace {

using ingrtest::Bytes;

struct ModuleCase {
    const char* name;
    std::uint32_t dataType, tileType, tileSize, width, height;
    std::uint16_t bitCount;  // of the module's bitmap
};

const ModuleCase moduleCases[] = {
    {"type2", 2, 0, 0, 37, 23, 8},
    {"type9", 9, 0, 0, 301, 40, 8},
    {"type24", 24, 0, 0, 301, 40, 1},
    {"type27", 27, 0, 0, 150, 20, 24},
    {"tiledGroup4", 65, 24, 64, 150, 140, 1},
    {"tiledGroup4OddTiles", 65, 24, 20, 150, 70, 1},
    {"tiled8Bit", 65, 2, 32, 70, 50, 8},
};

// The module's pixel for what the library reads as `sample` (bytes of one pixel).
Bytes ModulePixel(const ModuleCase& c, const std::uint8_t* sample) {
    const std::uint32_t type = c.dataType == 65 ? c.tileType : c.dataType;
    switch (type) {
        case 9:
            return {static_cast<std::uint8_t>(sample[0] != 0 ? 0 : 255)};  // on runs are black
        case 27:
            return {sample[2], sample[1], sample[0]};  // blue, green, red
        default:
            return {sample[0]};
    }
}

class WrittenFilesInTheModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(WrittenFilesInTheModule, BitmapShowsThePictureWritten) {
    const ModuleCase& c = GetParam();
    const std::uint32_t type = c.dataType == 65 ? c.tileType : c.dataType;
    Bytes rows = ingrtest::TestRows(type, c.width, c.height);
    if (c.dataType == 65) {
        // The second tile of the first row solid black (or 0): a blank tile if unpadded.
        for (std::uint32_t y = 0; y < c.tileSize; ++y)
            for (std::uint32_t x = c.tileSize; x < 2 * c.tileSize && x < c.width; ++x)
                rows[std::size_t{y} * c.width + x] = type == 24 ? 1 : 0x40;
    }
    ingr_picture picture;
    ingr_default_picture(&picture);
    picture.data_type = c.dataType;
    picture.tile_type = c.tileType;
    picture.tile_size = c.tileSize;
    picture.width = c.width;
    picture.height = c.height;
    const Bytes file = ingrtest::WriteToMemory(picture, rows);
    ASSERT_FALSE(file.empty());

    EXPECT_EQ(qztest::ProbeBytes(file), 1);
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, 0) << std::hex << outcome.status;
    const qztest::DibInfo dib = qztest::ParseDib(outcome.block);
    EXPECT_EQ(dib.width, static_cast<std::int32_t>(c.width));
    EXPECT_EQ(dib.height, static_cast<std::int32_t>(c.height));
    ASSERT_EQ(dib.bitCount, c.bitCount);
    const std::size_t rowBytes = ingrtest::RowBytes(type, c.width);
    const std::size_t pixelBytes = rowBytes / c.width;
    for (std::uint32_t y = 0; y < c.height; ++y) {
        const Bytes line = qztest::DibImageLine(outcome.block, y);
        Bytes want;
        const std::uint8_t* row = rows.data() + y * rowBytes;
        if (c.bitCount == 1) {
            want = ingrtest::PackRows(Bytes(row, row + c.width), c.width, 1);
        } else {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const Bytes pixel = ModulePixel(c, row + x * pixelBytes);
                want.insert(want.end(), pixel.begin(), pixel.end());
            }
        }
        ASSERT_GE(line.size(), want.size());
        ASSERT_EQ(Bytes(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(want.size())),
                  want)
            << "image line " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, WrittenFilesInTheModule, testing::ValuesIn(moduleCases),
                         [](const testing::TestParamInfo<ModuleCase>& param) {
                             return std::string(param.param.name);
                         });

#if defined(QZ_HAVE_JPEG)
// The module reads five types and no JPEG: JPEG-tiled files the writer makes are refused,
// as real ones are, and leave every result untouched.
TEST(WrittenFilesInTheModule, JpegTilesAreRefused) {
    for (const std::uint32_t tileType : {30u, 31u}) {
        SCOPED_TRACE(tileType);
        ingr_picture picture;
        ingr_default_picture(&picture);
        picture.data_type = 65;
        picture.tile_type = tileType;
        picture.tile_size = 32;
        picture.width = 50;
        picture.height = 40;
        const Bytes file = ingrtest::WriteToMemory(picture, ingrtest::TestRows(tileType, 50, 40));
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(qztest::ProbeBytes(file), 0);
        const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
        EXPECT_EQ(outcome.status, E_FAIL);
        EXPECT_TRUE(outcome.resultsUntouched);
    }
}
#endif

}  // namespace
