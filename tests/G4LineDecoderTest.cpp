// The two-dimensional line decoder on hand-built strips: the modes, the rules that move b1,
// the row limit, the end-of-block pattern, and damaged data.
#include <gtest/gtest.h>

#include <random>

#include "G4Bits.h"
#include "G4TestDecoder.h"

namespace {

using qztest::Bytes;
using qztest::endOfBlockBits;
using qztest::G4TestDecoder;
using qztest::PackG4Bits;
using Elements = std::vector<std::int32_t>;

// Width 16, three lines:
//   001 1011 011 1         horizontal (white 4, black 4), V0 at the terminator 16
//   011 011 1              VR1, VR1, V0
//   0001 001 1000 11 1     pass to 9, horizontal (white 3, black 2), V0
const std::string workedExample =
    std::string("001 1011 011 1  011 011 1  0001 001 1000 11 1 ") + std::string(endOfBlockBits);

// Bits taken so far, counted from the first bit of the data; right while the first fill
// lasts (tests pad their data so that it does).
int BitsTaken(const G4TestDecoder& decoder) {
    return decoder.BitsTakenFromFill();
}

Bytes Padded(Bytes data) {
    data.insert(data.end(), 4, 0xFF);
    return data;
}

TEST(G4LineDecoder, WorkedExample) {
    const Bytes data = PackG4Bits(workedExample);
    ASSERT_EQ(data, (Bytes{0x6C, 0xB7, 0x23, 0xE3, 0x00, 0x08, 0x80}));
    G4TestDecoder decoder(Padded(data));
    ASSERT_TRUE(decoder.Decode(16, 3));
    ASSERT_EQ(decoder.lines.size(), 3u);
    EXPECT_EQ(decoder.lines[0].row, (Bytes{0x0F, 0x00}));
    EXPECT_EQ(decoder.lines[1].row, (Bytes{0x07, 0x80}));
    EXPECT_EQ(decoder.lines[2].row, (Bytes{0x00, 0x0C}));
    EXPECT_EQ(decoder.lines[0].reference, (Elements{-1, 16, 16, 16}));
    EXPECT_EQ(decoder.lines[1].reference, (Elements{-1, 4, 8, 16, 16, 16, 16}));
    EXPECT_EQ(decoder.lines[2].reference, (Elements{-1, 5, 9, 16, 16, 16, 16}));
    EXPECT_EQ(decoder.lines[2].elements, (Elements{12, 14, 16}));
    EXPECT_EQ(BitsTaken(decoder), 11 + 7 + 14 + 24);
}

TEST(G4LineDecoder, RowLimit) {
    struct Case {
        std::int32_t height;
        std::size_t rows;
        int bitsTaken;  // the line after the last delivered one is still decoded
    };
    const Case cases[] = {{1, 1, 11 + 7}, {2, 2, 11 + 7 + 14}, {3, 3, 56}, {5, 3, 56}};
    for (const Case& c : cases) {
        G4TestDecoder decoder(Padded(PackG4Bits(workedExample)));
        ASSERT_TRUE(decoder.Decode(16, c.height));
        EXPECT_EQ(decoder.lines.size(), c.rows) << "height " << c.height;
        EXPECT_EQ(BitsTaken(decoder), c.bitsTaken) << "height " << c.height;
    }
}

TEST(G4LineDecoder, NoRowsToDeliverDecodeNothing) {
    for (std::int32_t height : {0, -1}) {
        G4TestDecoder decoder(PackG4Bits(workedExample));
        ASSERT_TRUE(decoder.Decode(16, height));
        EXPECT_TRUE(decoder.lines.empty()) << "height " << height;
        EXPECT_TRUE(decoder.fills.empty()) << "height " << height << ": not even a fill";
    }
}

TEST(G4LineDecoder, VL2StepsBackToTheElementBeforeB1) {
    G4TestDecoder decoder(Bytes{});
    decoder.StartLine(16, {2, 7, 8});
    const std::int32_t offsets[] = {0, -3, -2, 0, 0, 0};
    const std::int32_t bIndexAfter[] = {2, 3, 2, 3, 4, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(decoder.DecodeVertical(offsets[i])) << "mode " << i;
        EXPECT_EQ(decoder.BIndex(), bIndexAfter[i]) << "after mode " << i;
    }
    EXPECT_EQ(decoder.A0(), 16);
    EXPECT_EQ(decoder.PaintedRow(), (Bytes{0x32, 0xFF})) << "black pixels 2, 3, 6 and 8 to 15";
    EXPECT_EQ(decoder.CodingElements(), (Elements{2, 4, 6, 7, 8, 16}));
}

TEST(G4LineDecoder, VR3SkipsEveryElementUpToA0) {
    G4TestDecoder decoder(PackG4Bits("0000011 1 1"));  // VR3, V0, V0
    decoder.StartBitSource(16);
    decoder.StartLine(16, {2, 5, 9, 12});
    ASSERT_EQ(decoder.ReadMode(), qz::G4Mode::VR3);
    ASSERT_TRUE(decoder.DecodeVertical(3));
    EXPECT_EQ(decoder.A0(), 5);
    EXPECT_EQ(decoder.BIndex(), 4)
        << "from 1 to 2, and since reference[2] = 5 is not beyond a0, to 4";
    ASSERT_TRUE(decoder.DecodeVertical(static_cast<std::int32_t>(decoder.ReadMode())));
    ASSERT_TRUE(decoder.DecodeVertical(static_cast<std::int32_t>(decoder.ReadMode())));
    EXPECT_EQ(decoder.A0(), 16);
    EXPECT_EQ(decoder.PaintedRow(), (Bytes{0x07, 0xF0})) << "black pixels 5 to 11";
}

TEST(G4LineDecoder, PassAndHorizontalAgainstAReferenceLine) {
    struct Case {
        const char* name;
        std::int32_t width;
        Elements reference;
        const char* bits;
        Bytes row;
        Elements elements;
    };
    const Case cases[] = {
        // Reference black 4 to 7: pass to 8, then white 2, black 4, V0 at the terminator.
        {"pass keeps the colour and stores nothing",
         16,
         {4, 8},
         "0001 001 0111 011 1",
         {0x00, 0x3C},
         {10, 14, 16}},
        // Reference black 2, 3 and 6, 7: two passes to 8, white 3, black 8, V0.
        {"two passes",
         24,
         {2, 4, 6, 8},
         "0001 0001 001 1000 000101 1",
         {0x00, 0x1F, 0xE0},
         {11, 19, 24}},
        // After white 2 and black 5, b1 moves from 1 past 3 to the terminator: V0 ends there.
        {"horizontal moves b1 past a0",
         16,
         {1, 2, 3, 12},
         "001 0111 0011 1",
         {0x3E, 0x00},
         {2, 7, 16}},
        {"all black first line", 16, {}, "001 00110101 0000010111", {0xFF, 0xFF}, {0, 16}},
        // V0 at a reference element 0 stores 0 and paints nothing.
        {"line starting black via V0", 16, {0, 3}, "1 1 1", {0xE0, 0x00}, {0, 3, 16}},
        // White 0, black 64 + 10; white 8, black 64 + 54.
        {"make-up runs across bytes",
         200,
         {},
         "001 00110101 0000001111 0000100  001 10011 0000001111 000000111000",
         [] {
             Bytes row(25, 0xFF);
             row[9] = 0xC0;
             row[10] = 0x3F;
             return row;
         }(),
         {0, 74, 82, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G4TestDecoder decoder(PackG4Bits(c.bits));
        decoder.StartBitSource(c.width);
        decoder.StartLine(c.width, c.reference);
        EXPECT_EQ(decoder.DecodeLine(), qz::CCITTG4Dec::lineComplete);
        EXPECT_EQ(decoder.PaintedRow(), c.row);
        EXPECT_EQ(decoder.CodingElements(), c.elements);
    }
}

TEST(G4LineDecoder, EndOfBlockAndExtensionCodeEndTheDecode) {
    // Line 1 of the worked example, then VL1 and the end of block inside line 2.
    G4TestDecoder midLine(PackG4Bits("001 1011 011 1  010 " + std::string(endOfBlockBits)));
    ASSERT_TRUE(midLine.Decode(16, 5));
    EXPECT_EQ(midLine.lines.size(), 1u) << "the unfinished line is not delivered";

    // The extension code word of uncompressed mode at a mode position: 24 bits are taken
    // from its first bit on, and the decode ends.
    G4TestDecoder extension(PackG4Bits("1  0000001 111 1111111111 1111111111 1"));
    ASSERT_TRUE(extension.Decode(16, 5));
    EXPECT_EQ(extension.lines.size(), 1u);
    EXPECT_EQ(BitsTaken(extension), 1 + 24);
}

// Damaged data ends the decode at the line where it shows; the rows before stay delivered.
TEST(G4LineDecoder, DamagedDataEndsTheDecode) {
    struct Case {
        const char* name;
        const char* secondLine;  // after line 1 of the worked example
    };
    const Case cases[] = {
        {"vertical mode moves a0 backwards", "0000011 0000010"},           // VR3 to 7, VL3 to 5
        {"vertical mode beyond the width", "1 1 0000011"},                 // V0, V0, VR3 at 16
        {"horizontal run beyond the width", "001 101011 0000110111"},      // white 17
        {"second horizontal run beyond the width", "001 1011 000011000"},  // white 4, black 15
        {"eight 0 bits in a run", "001 00000000 1111"},
        {"endless make-up words", "001 000000011111 000000011111 000000011111"},
        {"zero-length runs never finish the line",
         "0001 010 010 010 010 010 010 010 010 010 010 010 "
         "010 010 010 010 010 010 010 010 010 010 010 010 "
         "010 010 010 010 010 010 010 010 010 010 010 010 "
         "010 010 010 010 010 010 010 010 010 010 010 010"},
    };
    for (const Case& c : cases) {
        G4TestDecoder decoder(PackG4Bits("001 1011 011 1 " + std::string(c.secondLine) +
                                         " 1111 1111 " + std::string(endOfBlockBits)));
        ASSERT_TRUE(decoder.Decode(16, 5)) << c.name;
        ASSERT_EQ(decoder.lines.size(), 1u) << c.name;
        EXPECT_EQ(decoder.lines[0].row, (Bytes{0x0F, 0x00})) << c.name;
    }
}

// Whatever the data, a decode ends, and it takes no more input than a small multiple of
// lines * (width + a constant) bits.
TEST(G4LineDecoder, WorkIsBoundedWhateverTheData) {
    std::mt19937 random(24);
    const std::uint8_t patterns[] = {0x00, 0xFF, 0x55, 0xAA, 0x92, 0x49, 0x24, 0x6C, 0x10, 0x08};
    for (std::int32_t width : {1, 7, 16, 100, 1000}) {
        for (int source = 0; source < 14; ++source) {
            const std::int32_t height = 50;
            G4TestDecoder decoder([&random, &patterns, source] {
                return source < 10 ? patterns[source] : static_cast<std::uint8_t>(random());
            });
            ASSERT_TRUE(decoder.Decode(width, height));
            EXPECT_LE(decoder.lines.size(), static_cast<std::size_t>(height));
            const std::size_t boundBits = static_cast<std::size_t>(height + 1) *
                                          (64u * static_cast<std::size_t>(width) + 4096u);
            EXPECT_LE(decoder.bytesDelivered, boundBits / 8 + 1024)
                << "width " << width << ", source " << source;
        }
    }
}

}  // namespace
