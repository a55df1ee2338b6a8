// Data type 24: CCITT Group 4 data read into the 1-bit white/black bitmap.
#include <gtest/gtest.h>

#include <algorithm>

#include "G4Bits.h"
#include "ReadHelpers.h"

namespace {

using qztest::Bytes;
using qztest::endOfBlockBits;
using qztest::PackG4Bits;
using qztest::Type24File;

// Three lines of 16 pixels: black 4 to 7; black 5 to 8; black 12 and 13. Then end of block.
const Bytes workedExample =
    PackG4Bits("001 1011 011 1  011 011 1  0001 001 1000 11 1 " + std::string(endOfBlockBits));

Bytes PixelArea(const Bytes& block) {
    return Bytes(block.begin() + 48, block.end());
}

TEST(Type24, WorkedExampleIsStoredBottomUp) {
    const qztest::ReadOutcome outcome = qztest::ReadBytes(Type24File(16, 3, workedExample));
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(outcome.description, u"Intergraph Type 24");
    const qztest::DibInfo info = qztest::ParseDib(outcome.block);
    EXPECT_EQ(info.bitCount, 1);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.sizeImage, 12u);
    ASSERT_EQ(outcome.block.size(), 60u);
    EXPECT_EQ(Bytes(outcome.block.begin() + 40, outcome.block.begin() + 48),
              (Bytes{255, 255, 255, 0, 0, 0, 0, 0}))
        << "entry 0 white, entry 1 black";
    EXPECT_EQ(PixelArea(outcome.block),
              (Bytes{0x00, 0x0C, 0, 0, 0x07, 0x80, 0, 0, 0x0F, 0x00, 0, 0}));
}

TEST(Type24, RowsNotDeliveredStayWhite) {
    const qztest::ReadOutcome outcome = qztest::ReadBytes(Type24File(16, 5, workedExample));
    ASSERT_EQ(outcome.status, S_OK);
    EXPECT_EQ(PixelArea(outcome.block), (Bytes{0, 0, 0,    0,    0, 0, 0,    0,    0x00, 0x0C,
                                               0, 0, 0x07, 0x80, 0, 0, 0x0F, 0x00, 0,    0}));
}

TEST(Type24, BitsAfterTheLastPixelAreZero) {
    // All black lines of 13 pixels: horizontal, white 0, black 13, three times.
    const std::string allBlack = "001 00110101 00000100 ";
    const qztest::ReadOutcome outcome = qztest::ReadBytes(Type24File(
        13, 3, PackG4Bits(allBlack + allBlack + allBlack + std::string(endOfBlockBits))));
    ASSERT_EQ(outcome.status, S_OK);
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(qztest::DibRow(outcome.block, row), (Bytes{0xFF, 0xF8, 0, 0})) << "row " << row;
    }
}

TEST(Type24, ImagesWithoutPixelsOrTooWide) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t lines;
        QzStatus status;
        std::size_t blockSize;
    };
    const Case cases[] = {
        {"no lines", 16, 0, S_OK, 48},
        // No row to store: the decoder's arrays for these lines are never asked for.
        {"no lines, wide", (1u << 30) + 1, 0, S_OK, 48},
        {"no width", 0, 1000000, S_OK, 48},
        {"wider than the decoder takes", (1u << 30) + 1, 1, E_OUTOFMEMORY, 0},
    };
    for (const Case& c : cases) {
        const qztest::ReadOutcome outcome =
            qztest::ReadBytes(Type24File(c.width, c.lines, workedExample));
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.block.size(), c.blockSize) << c.name;
        if (c.status != S_OK) {
            EXPECT_TRUE(outcome.resultsUntouched) << c.name;
        }
    }
}

TEST(Type24, NoLineIsMadeUpAfterTheData) {
    // Width 2: line 1 is horizontal, white 0, black 2 (13 bits); each further black line is
    // V0, V0 ("11") against the black line above. 1025 bytes of data: line 1, then 8187 1
    // bits, which code 4093 more lines and one bit of the next. The last fill holds the
    // single byte 0xFF, and nothing after it may be taken for more lines: the line that
    // needs a bit past the end is not delivered, and every line after it stays white.
    Bytes data = PackG4Bits("001 00110101 11 111");
    data.resize(1025, 0xFF);
    const std::uint32_t lines = 5000;
    const std::size_t linesInData = 4094;
    const qztest::ReadOutcome outcome = qztest::ReadBytes(Type24File(2, lines, data));
    ASSERT_EQ(outcome.status, S_OK);
    for (std::size_t line = 0; line < lines; ++line) {
        const Bytes want = line < linesInData ? Bytes{0xC0, 0, 0, 0} : Bytes{0, 0, 0, 0};
        ASSERT_EQ(qztest::DibImageLine(outcome.block, line), want) << "line " << line;
    }
}

TEST(Type24, EveryAllocationFailureIsHandled) {
    const int steps = qztest::ExpectEveryAllocationFailureHandled(Type24File(16, 3, workedExample));
    EXPECT_EQ(steps, 4) << "block, lock, two element arrays (lines are painted in the block)";
    EXPECT_EQ(qztest::ExpectEveryAllocationFailureHandled(
                  Type24File(5, 1, PackG4Bits("001 00110101 0011 " + std::string(endOfBlockBits)))),
              4);
}

}  // namespace
