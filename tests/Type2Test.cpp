// Data type 2: uncompressed 8-bit rows read into a bottom-up grey bitmap.
#include <gtest/gtest.h>

#include <fstream>

#include "ReadHelpers.h"

namespace {

using qztest::Bytes;
using qztest::IngrFileBuilder;

// Checks that uncompressed 8-bit rows are copied into a bottom-up bitmap whose pixels begin at
// byte 1064, behind a 40-byte header and 256 palette entries of 4 bytes. Small images fix the row
// order, the zero padding and the white that replaces absent data, and the last test compares
// sample files with their bitmaps byte by byte. The images built here start with a device
// resolution of -300, which is reported as 300 in both directions, so a test of another resolution
// must overwrite it.
IngrFileBuilder Type2(std::uint32_t width, std::uint32_t lines, Bytes data) {
    IngrFileBuilder builder;
    builder.dataTypeCode = 2;
    builder.pixelsPerLine = width;
    builder.numberOfLines = lines;
    builder.deviceResolution = -300;
    builder.data = std::move(data);
    return builder;
}

TEST(Type2, RowsGoBottomUpWithZeroPadding) {
    const qztest::ReadOutcome outcome =
        qztest::ReadBytes(Type2(5, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}).Build());
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(outcome.xResolution, 300);
    EXPECT_EQ(outcome.yResolution, 300);
    EXPECT_EQ(outcome.description, u"Intergraph Type 2");
    const qztest::DibInfo info = qztest::ParseDib(outcome.block);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.bitCount, 8);
    // Five pixels are padded to 8 bytes, and two rows make 16.
    EXPECT_EQ(info.sizeImage, 16u);
    EXPECT_EQ(outcome.block.size(), 1064u + 16u);
    // DibRow counts in storage order, so row 0 is the second line of the file.
    EXPECT_EQ(qztest::DibRow(outcome.block, 0), (Bytes{60, 70, 80, 90, 100, 0, 0, 0}));
    EXPECT_EQ(qztest::DibRow(outcome.block, 1), (Bytes{10, 20, 30, 40, 50, 0, 0, 0}));
}

TEST(Type2, WidthOfFourHasNoPaddingAndTrailingBytesAreIgnored) {
    const qztest::ReadOutcome outcome =
        qztest::ReadBytes(Type2(4, 2, {1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99}).Build());
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(outcome.block.size(), 1064u + 8u);
    // Comparing the whole pixel area fixes the stored order and shows that none of the three 99s
    // got in.
    EXPECT_EQ(Bytes(outcome.block.begin() + 1064, outcome.block.end()),
              (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST(Type2, DataThatEndsEarlyComesOutWhite) {
    // 3 x 3 with 4 bytes: the pixels from the fifth on, in file order, are 255.
    const qztest::ReadOutcome outcome = qztest::ReadBytes(Type2(3, 3, {1, 2, 3, 4}).Build());
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(qztest::DibImageLine(outcome.block, 0), (Bytes{1, 2, 3, 0}));
    // The data ends within this line. Its padding byte stays 0 although the absent pixels become
    // 255.
    EXPECT_EQ(qztest::DibImageLine(outcome.block, 1), (Bytes{4, 255, 255, 0}));
    EXPECT_EQ(qztest::DibImageLine(outcome.block, 2), (Bytes{255, 255, 255, 0}));
}

TEST(Type2, DataOffsetPastTheEndGivesAWhiteImage) {
    IngrFileBuilder builder = Type2(6, 2, {});
    builder.wordsToFollow = 0x0AFE;  // data would start at 5632
    Bytes file = builder.Build();
    // The file now ends at 1024, before the data offset, so no pixel can come from it.
    file.resize(1024);
    const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(qztest::DibRow(outcome.block, 0), (Bytes{255, 255, 255, 255, 255, 255, 0, 0}));
    EXPECT_EQ(qztest::DibRow(outcome.block, 1), (Bytes{255, 255, 255, 255, 255, 255, 0, 0}));
}

TEST(Type2, EmptyImages) {
    // The unsigned literals give `width` and `lines` the type that the builder function takes.
    for (auto [width, lines] : {std::pair{0u, 5u}, std::pair{5u, 0u}, std::pair{0u, 0u}}) {
        const qztest::ReadOutcome outcome =
            qztest::ReadBytes(Type2(width, lines, {1, 2, 3}).Build());
        ASSERT_EQ(outcome.status, S_OK) << width << "x" << lines;
        // The product is 0 in all three cases, for example 8 * 0 for width 5 without lines, so the
        // block is just the 1064 bytes of header and palette.
        EXPECT_EQ(outcome.block.size(), 1064u + ((width + 3) / 4 * 4) * lines);
        EXPECT_EQ(qztest::ParseDib(outcome.block).sizeImage, 0u);
    }
}

TEST(Type2, ResolutionDefaultsTo200) {
    IngrFileBuilder builder = Type2(1, 1, {5});
    // Replaces the -300 set by Type2; with 0 the default has to step in.
    builder.deviceResolution = 0;
    const qztest::ReadOutcome outcome = qztest::ReadBytes(builder.Build());
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(outcome.xResolution, 200);
    EXPECT_EQ(outcome.yResolution, 200);
}

TEST(Type2, EveryAllocationFailureIsHandled) {
    // 21 bytes of value 9 are exactly 7 x 3 pixels, so the read does not run out of data.
    const int steps =
        qztest::ExpectEveryAllocationFailureHandled(Type2(7, 3, Bytes(21, 9)).Build());
    EXPECT_EQ(steps, 2) << "a type 2 read allocates and locks its block, nothing else";
}

TEST(Type2, SampleFiles) {
    const std::filesystem::path samples = qztest::SamplesDirectory();
    if (samples.empty()) GTEST_SKIP() << "no sample folder";
    struct Case {
        const char* file;
        std::int32_t width;
        std::int32_t height;
        std::size_t dataOffset;
    };
    // The expected data offsets are written out here, so they also check how the reader derives
    // them from the header.
    for (const Case& c :
         {Case{"frmt02.cot", 200, 150, 8704}, Case{"8bit_pal.cot", 20, 20, 10752}}) {
        const std::filesystem::path path = samples / c.file;
        std::ifstream in(path, std::ios::binary);
        // Without the extra brackets this would declare a function.
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const qztest::ReadOutcome outcome = qztest::ReadBytes(file);
        ASSERT_EQ(outcome.status, S_OK) << c.file;
        const qztest::DibInfo info = qztest::ParseDib(outcome.block);
        EXPECT_EQ(info.width, c.width) << c.file;
        EXPECT_EQ(info.height, c.height) << c.file;
        // Every row is the file's bytes at its bottom-up place.
        for (std::int32_t line = 0; line < c.height; ++line) {
            const Bytes row = qztest::DibImageLine(outcome.block, static_cast<std::size_t>(line));
            const std::size_t start = c.dataOffset + static_cast<std::size_t>(line * c.width);
            ASSERT_TRUE(std::equal(row.begin(), row.begin() + c.width,
                                   file.begin() + static_cast<long>(start)))
                << c.file << " line " << line;
        }
    }
}

}  // namespace
