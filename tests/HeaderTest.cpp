// Values derived from the header: the data offset and the resolution in dots per inch.
#include <gtest/gtest.h>

#include "core/format/IngrHeader.h"

namespace {

TEST(IngrHeader, ResolutionFromDeviceResolution) {
    struct Case {
        std::int16_t deviceResolution;
        std::int32_t dotsPerInch;
    };
    // A negative value is the dots per inch negated, and a positive one divides 2540, rounding
    // down: 2540 / 85 = 29.88 gives 29. Zero, and values above 2540 whose quotient would be 0,
    // give 200. -32768 gives 32768, which no longer fits in 16 bits.
    const Case cases[] = {
        {-300, 300}, {0, 200},    {1, 2540},    {10, 254},       {85, 29}, {254, 10},
        {2540, 1},   {2541, 200}, {32767, 200}, {-32768, 32768}, {-1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz::ResolutionFromDevice(c.deviceResolution), c.dotsPerInch)
            << "deviceResolution " << c.deviceResolution;
    }
}

TEST(IngrHeader, DataOffsetIsTheHeaderLength) {
    // The offset is in bytes, two per word, and counts the two words up to and including the
    // length word: (0x00FE + 2) * 2 = 512.
    EXPECT_EQ(qz::DataOffset(0x00FE), 512);
    EXPECT_EQ(qz::DataOffset(0x01FE), 1024);
    EXPECT_EQ(qz::DataOffset(0x02FE), 1536);
    EXPECT_EQ(qz::DataOffset(0x10FE), 2 * (0x10FE + 2));
}

TEST(IngrHeader, HeaderWordsThatAreRead) {
    struct Case {
        std::uint16_t headerType;
        std::uint16_t wordsToFollow;
        bool readable;
    };
    // Accepted lengths make words + 2 a multiple of 256: 0x01FF + 2 = 0x0201 is not. 0x7FFE is the
    // largest that stays positive in the signed field.
    const Case cases[] = {
        {0x0908, 0x00FE, true},  {0x0908, 0x7FFE, true},  {0x0908, 0x01FF, false},
        {0x0908, 0x01FD, false}, {0x0809, 0x00FE, false}, {0x0908, 0x80FE, false},
        {0x0908, 0xFFFE, false},
    };
    for (const Case& c : cases) {
        qz::IngrHeader header;
        header.headerType = c.headerType;
        // The field is signed, so 0x80FE is stored as -32514 and 0xFFFE as -2.
        header.wordsToFollow = static_cast<std::int16_t>(c.wordsToFollow);
        EXPECT_EQ(qz::HasReadableHeaderWords(header), c.readable)
            << std::hex << c.headerType << " " << c.wordsToFollow;
    }
}

}  // namespace
